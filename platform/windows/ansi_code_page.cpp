// The ANSI code page on Windows: the active code page (MultiByteToWideChar /
// WideCharToMultiByte); code page 932 is encoded by the table every build
// shares.

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/ascii_runs.h"
#include "platform/cp932_encoding.h"
#include "platform/cp932_single_bytes.h"
#include "platform/text_codec.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Byte classes of the active code page: which bytes start a two-byte character,
// and which can follow such a byte as its second: from 0x40 on, never 0x7F or
// 0xFF, and in code page 932 never beyond 0xFC (the Linux build's rule).
struct LeadBytes {
  bool lead[256] = {};
  bool trail[256] = {};
  LeadBytes() {
    const UINT codePage = GetACP();
    for (int b = 0x80; b < 256; ++b) lead[b] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b));
    for (int b = 0x40; b < 0xFF; ++b) trail[b] = b != 0x7F && (codePage != 932 || b <= 0xFC);
  }
};

const LeadBytes& AnsiLeadBytes() {
  static const LeadBytes table;
  return table;
}

// In code page 932 (whose five single bytes some systems' tables lack), the character of a byte the
// table maps; else 0.
char16_t WindowsSingleByteUnit(unsigned char b) {
  return GetACP() == 932 ? cp932::WindowsSingleByteUnit(b) : 0;
}

// Decodes a piece of a run without the table's single bytes; on undecodable
// input it goes character by character and writes U+FFFD for each one that
// fails. A lead byte followed by a byte that cannot trail fails alone.
void DecodeSegment(const char* run, int length, const LeadBytes& leads, std::u16string& out,
                   size_t& w) {
  auto* dst = reinterpret_cast<wchar_t*>(out.data() + w);
  int made = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, run, length, dst,
                                 static_cast<int>(out.size() - w));
  if (made > 0) {
    w += static_cast<size_t>(made);
    return;
  }
  int i = 0;
  while (i < length) {
    const auto b = static_cast<unsigned char>(run[i]);
    int size = 1;
    if (leads.lead[b] && i + 1 < length && leads.trail[static_cast<unsigned char>(run[i + 1])]) {
      size = 2;
    }
    wchar_t pair[2];
    made = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, run + i, size, pair, 2);
    if (made > 0) {
      for (int k = 0; k < made; ++k) out[w++] = static_cast<char16_t>(pair[k]);
    } else {
      out[w++] = kReplacement;
    }
    i += size;
  }
}

// Decodes one run of non-ASCII characters. Where a character starts, the
// table's single bytes are decoded by its rule (a system may map them to "?"
// or refuse them); the system decodes what lies between them.
void DecodeRun(const char* run, int length, const LeadBytes& leads, std::u16string& out,
               size_t& w) {
  const auto* b = reinterpret_cast<const unsigned char*>(run);
  int start = 0;
  int i = 0;
  while (i < length) {
    const char16_t single = WindowsSingleByteUnit(b[i]);
    if (single == 0) {
      i += leads.lead[b[i]] && i + 1 < length && leads.trail[b[i + 1]] ? 2 : 1;
      continue;
    }
    if (i > start) DecodeSegment(run + start, i - start, leads, out, w);
    out[w++] = single;
    start = ++i;
  }
  if (length > start) DecodeSegment(run + start, length - start, leads, out, w);
}

// Encodes `length` UTF-16 units into the code page (not 932, which has its
// own table) and appends them to `out`. A character the code page cannot
// represent becomes "?", never a look-alike ("é" is not "e"): what the
// system gives is decoded back, and a character that does not come back as
// itself is written as "?" (Wine's 32-bit conversion best-fits even when
// asked not to).
void EncodeSegment(const wchar_t* src, int length, std::string& out) {
  const int needed =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, src, length, nullptr, 0, "?", nullptr);
  if (needed > 0) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(needed));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, src, length, out.data() + at, needed, "?",
                        nullptr);
    std::wstring back(static_cast<size_t>(length) + 1, L'\0');
    const int made = MultiByteToWideChar(CP_ACP, 0, out.data() + at, needed, back.data(),
                                         static_cast<int>(back.size()));
    if (made == length &&
        back.compare(0, static_cast<size_t>(length), src, static_cast<size_t>(length)) == 0) {
      return;
    }
    out.resize(at);
  }
  // Character by character (a surrogate pair is one), each checked alone.
  int i = 0;
  while (i < length) {
    int size = 1;
    if (src[i] >= 0xD800 && src[i] <= 0xDBFF && i + 1 < length && src[i + 1] >= 0xDC00 &&
        src[i + 1] <= 0xDFFF) {
      size = 2;
    }
    char bytes[8];
    const int got = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, src + i, size, bytes,
                                        sizeof bytes, "?", nullptr);
    wchar_t back[4];
    const int made = got > 0 ? MultiByteToWideChar(CP_ACP, 0, bytes, got, back, 4) : 0;
    if (made == size && std::equal(back, back + size, src + i)) {
      out.append(bytes, static_cast<size_t>(got));
    } else {
      out.push_back('?');
    }
    i += size;
  }
}

}  // namespace

void AppendAnsiDecoded(std::string_view bytes, std::u16string& out) {
  if (GetACP() == CP_UTF8) {
    out += TextFromUtf8(bytes);
    return;
  }
  const LeadBytes& leads = AnsiLeadBytes();
  const auto* const b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // A double-byte code page never yields more code units than bytes.
  size_t w = out.size();
  out.resize(w + n);
  size_t i = 0;
  while (i < n) {
    const size_t ascii = ascii_runs::WidenAscii(b + i, n - i, out.data() + w);
    i += ascii;
    w += ascii;
    if (i == n) break;
    size_t runEnd = i;
    while (runEnd < n && b[runEnd] >= 0x80) runEnd += leads.lead[b[runEnd]] ? 2 : 1;
    if (runEnd > n) runEnd = n;
    // Runs are split well below INT_MAX bytes for the API.
    while (i < runEnd) {
      size_t piece = std::min<size_t>(runEnd - i, 1u << 28);
      if (i + piece < runEnd) {
        // Do not cut a two-byte character in half.
        size_t k = i;
        while (k + (leads.lead[b[k]] ? 2 : 1) <= i + piece) k += leads.lead[b[k]] ? 2 : 1;
        piece = k - i;
      }
      DecodeRun(bytes.data() + i, static_cast<int>(piece), leads, out, w);
      i += piece;
    }
  }
  out.resize(w);
}

void AppendAnsiEncoded(std::u16string_view text, std::string& out) {
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8) {
    out += Utf8FromText(text);
    return;
  }
  // Code page 932 goes by the table every build shares: the system's own
  // writes "?" for characters (WAVE DASH, MINUS SIGN, ...) that the Linux
  // build writes as their look-alikes; one drawing, one answer.
  if (codePage == 932) {
    cp932::AppendEncoded(text, out);
    return;
  }
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    while (i < n && text[i] < 0x80) out.push_back(static_cast<char>(text[i++]));
    if (i == n) break;
    size_t runEnd = i;
    while (runEnd < n && text[runEnd] >= 0x80) ++runEnd;
    // Other code pages: the system converts, in pieces well below INT_MAX.
    while (i < runEnd) {
      size_t piece = std::min<size_t>(runEnd - i, 1u << 26);
      // Keep a surrogate pair together.
      if (i + piece < runEnd && text[i + piece - 1] >= 0xD800 && text[i + piece - 1] <= 0xDBFF)
        --piece;
      EncodeSegment(reinterpret_cast<const wchar_t*>(text.data() + i), static_cast<int>(piece),
                    out);
      i += piece;
    }
  }
}

void AppendAnsiEncodedFromUtf8(std::string_view text, std::string& out) {
  if (GetACP() == CP_UTF8) {
    out.append(text);
    return;
  }
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const size_t asciiEnd = i + ascii_runs::AsciiPrefix(text.data() + i, n - i);
    out.append(text.data() + i, asciiEnd - i);
    if (asciiEnd == n) break;
    // Every byte of a multi-byte sequence is non-ASCII: the run holds whole characters.
    size_t runEnd = asciiEnd;
    while (runEnd < n && static_cast<unsigned char>(text[runEnd]) >= 0x80) ++runEnd;
    AppendAnsiEncoded(TextFromUtf8(text.substr(asciiEnd, runEnd - asciiEnd)), out);
    i = runEnd;
  }
}

std::string AnsiCodePageName() { return "cp" + std::to_string(GetACP()); }
