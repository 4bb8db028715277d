// The portable text codecs: byte-order marks, the UTF-8 and UTF-16 codecs,
// line splitting, decoding piece by piece, and the LoadedText bookkeeping. The
// ANSI code page lives in the platform files (posix/, windows/
// ansi_code_page.cpp).
#include "platform/text_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/ascii_runs.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Points every view of `lines` from `from` (the old text's buffer) into `to`
// at the same offset.
void RebaseViews(std::vector<std::u16string_view>& lines, const char16_t* from,
                 const char16_t* to) {
  if (from == to) return;
  for (auto& line : lines) {
    line = std::u16string_view(to + (line.data() - from), line.size());
  }
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
}

// Strips a known byte-order mark from `bytes` and says which encoding it chose.
TextEncoding TakeByteOrderMark(std::string_view& bytes) {
  if (StartsWith(bytes, kUtf8ByteOrderMark)) {
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
    return TextEncoding::Utf8;
  }
  if (StartsWith(bytes, "\xFF\xFE")) {
    bytes.remove_prefix(2);
    return TextEncoding::Utf16LE;
  }
  if (StartsWith(bytes, "\xFE\xFF")) {
    bytes.remove_prefix(2);
    return TextEncoding::Utf16BE;
  }
  return TextEncoding::Ansi;
}

// The bytes before the first NUL byte.
std::string_view UpToNul(std::string_view bytes) {
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  if (nul == nullptr) return bytes;
  return bytes.substr(0, static_cast<const char*>(nul) - bytes.data());
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes UTF-8 and appends it to `out`. Each maximal subpart of an
// ill-formed sequence becomes one U+FFFD: a byte that cannot start a sequence,
// or a valid start followed by too few or wrong continuation bytes (overlong
// forms, surrogates and values above U+10FFFF are wrong from the second byte).
void AppendUtf8Decoded(std::string_view bytes, std::u16string& out) {
  const size_t start = out.size();
  // Every byte yields at most one code unit, a four-byte sequence two.
  out.resize(start + bytes.size());
  char16_t* dst = out.data() + start;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    // ASCII runs, eight bytes at a time where possible.
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      for (int i = 0; i < 8; ++i) dst[i] = p[i];
      dst += 8;
      p += 8;
    }
    while (p < end && *p < 0x80) *dst++ = *p++;
    if (p == end) break;

    const unsigned char lead = *p;
    int needed;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    uint32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      *dst++ = kReplacement;
      ++p;
      continue;
    }
    ++p;
    bool complete = true;
    for (int i = 0; i < needed; ++i) {
      const bool ok = p < end && (i == 0 ? (*p >= low && *p <= high) : IsContinuation(*p));
      if (!ok) {
        complete = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    if (!complete) {
      *dst++ = kReplacement;
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      *dst++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *dst++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *dst++ = static_cast<char16_t>(cp);
    }
  }
  out.resize(dst - out.data());
}

// Encodes UTF-16 as UTF-8 and appends it; an unpaired surrogate becomes U+FFFD.
void AppendUtf8Encoded(std::u16string_view text, std::string& out) {
  const size_t start = out.size();
  out.resize(start + text.size() * 3);  // a unit yields at most three bytes, a pair four
  char* dst = out.data() + start;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = text[i];
    if (c < 0x80) {
      *dst++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    }
    if (c < 0x800) {
      *dst++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *dst++ = static_cast<char>(0xE0 | (c >> 12));
      *dst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      *dst++ = static_cast<char>(0xF0 | (c >> 18));
      *dst++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *dst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *dst++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  out.resize(dst - out.data());
}

// Decodes UTF-16 up to the first U+0000 and appends it. A lone last byte
// becomes U+FFFD; surrogates pass through unchecked.
void AppendUtf16Decoded(std::string_view bytes, bool bigEndian, std::u16string& out) {
  const size_t units = bytes.size() / 2;
  const size_t start = out.size();
  out.resize(start + units + 1);
  char16_t* dst = out.data() + start;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const int hi = bigEndian ? 0 : 1;
  const int lo = 1 - hi;
  bool endedByNul = false;
  for (size_t i = 0; i < units; ++i, p += 2) {
    const auto unit = static_cast<char16_t>((p[hi] << 8) | p[lo]);
    if (unit == 0) {
      endedByNul = true;
      break;
    }
    *dst++ = unit;
  }
  if (!endedByNul && bytes.size() % 2 != 0) *dst++ = kReplacement;
  out.resize(dst - out.data());
}

void AppendUtf16Encoded(std::u16string_view text, bool bigEndian, std::string& out) {
  const size_t start = out.size();
  out.resize(start + text.size() * 2);
  char* dst = out.data() + start;
  for (const char16_t unit : text) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    *dst++ = bigEndian ? high : low;
    *dst++ = bigEndian ? low : high;
  }
}

}  // namespace

LoadedText::LoadedText(const LoadedText& other)
    : text(other.text), lines(other.lines), encoding(other.encoding) {
  RebaseViews(lines, other.text.data(), text.data());
}

LoadedText::LoadedText(LoadedText&& other) noexcept : encoding(other.encoding) {
  *this = std::move(other);
}

LoadedText& LoadedText::operator=(const LoadedText& other) {
  if (this == &other) return *this;
  text = other.text;
  lines = other.lines;
  encoding = other.encoding;
  RebaseViews(lines, other.text.data(), text.data());
  return *this;
}

LoadedText& LoadedText::operator=(LoadedText&& other) noexcept {
  if (this == &other) return *this;
  // A short text lives inside the string object and is copied, not moved:
  // the views must follow it.
  const char16_t* oldBase = other.text.data();
  text = std::move(other.text);
  lines = std::move(other.lines);
  encoding = other.encoding;
  RebaseViews(lines, oldBase, text.data());
  other.text.clear();
  other.lines.clear();
  return *this;
}

void SplitTextLines(std::u16string_view text, std::vector<std::u16string_view>& lines) {
  lines.clear();
  // One counting pass costs less than regrowing a large vector of views.
  size_t breaks = 0;
  for (const char16_t c : text) breaks += (c == u'\n') | (c == u'\r');
  lines.reserve(breaks + 1);
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  const char16_t* lineStart = p;
  while (p < end) {
    const char16_t c = *p;
    if (c > u'\r') {
      ++p;
      continue;
    }
    if (c == 0) break;
    if (c == u'\n' || c == u'\r') {
      lines.emplace_back(lineStart, p - lineStart);
      ++p;
      if (c == u'\r' && p < end && *p == u'\n') ++p;
      lineStart = p;
      continue;
    }
    ++p;
  }
  if (p > lineStart) lines.emplace_back(lineStart, p - lineStart);
}

void DecodeTextBytes(std::string_view bytes, LoadedText& out) {
  out.text.clear();
  out.lines.clear();
  out.encoding = TakeByteOrderMark(bytes);
  switch (out.encoding) {
    case TextEncoding::Ansi:
      AppendAnsiDecoded(UpToNul(bytes), out.text);
      break;
    case TextEncoding::Utf8:
      AppendUtf8Decoded(UpToNul(bytes), out.text);
      break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
      AppendUtf16Decoded(bytes, out.encoding == TextEncoding::Utf16BE, out.text);
      break;
  }
  SplitTextLines(out.text, out.lines);
}

std::string EncodeText(std::u16string_view text, TextEncoding encoding) {
  std::string out;
  switch (encoding) {
    case TextEncoding::Ansi:
      AppendAnsiEncoded(text, out);
      break;
    case TextEncoding::Utf8:
      out = kUtf8ByteOrderMark;
      AppendUtf8Encoded(text, out);
      break;
    case TextEncoding::Utf16LE:
      out = "\xFF\xFE";
      AppendUtf16Encoded(text, false, out);
      break;
    case TextEncoding::Utf16BE:
      out = "\xFE\xFF";
      AppendUtf16Encoded(text, true, out);
      break;
  }
  return out;
}

std::u16string TextFromUtf8(std::string_view bytes) {
  std::u16string text;
  AppendUtf8Decoded(bytes, text);
  return text;
}

void AppendUtf8FromText(std::u16string_view text, std::string& out) {
  AppendUtf8Encoded(text, out);
}

std::string Utf8FromText(std::u16string_view text) {
  std::string bytes;
  AppendUtf8Encoded(text, bytes);
  return bytes;
}

// ---------------------------------------------------------------------------
// Decoding a text piece by piece

namespace {

// Where the bytes decoded so far may be cut without changing the decoding:
// the end of the last character boundary the decoder can prove in
// data[from, size), or 0. The bytes before `from` hold no such boundary.
//
// UTF-8: an ASCII byte is a character of its own and never part of another.
// The ANSI code page: a byte below 0x80 may be the trail byte of a double-byte
// character, but two of them in a row cannot both be, so the second is a
// character of its own; so is a first byte of the data below 0x80, as the
// data always starts at a boundary.
size_t CutPoint(std::string_view data, size_t from, TextEncoding encoding) {
  const auto* b = reinterpret_cast<const unsigned char*>(data.data());
  for (size_t j = data.size(); j > from;) {
    --j;
    if (b[j] >= 0x80) continue;
    if (encoding == TextEncoding::Utf8 || j == 0 || b[j - 1] < 0x80) return j + 1;
  }
  return 0;
}

}  // namespace

void TextLineDecoder::Feed(std::string_view bytes, std::vector<std::u16string_view>& lines) {
  lines.clear();
  Take(bytes, false);
  Split(lines, false);
}

void TextLineDecoder::Finish(std::vector<std::u16string_view>& lines) {
  lines.clear();
  Take({}, true);
  Split(lines, true);
}

void TextLineDecoder::Take(std::string_view bytes, bool last) {
  // The lines handed out by the previous call are done with: keep only the
  // partial line. It moves once; then it stays at the start while it grows.
  if (lineStart_ > 0) {
    text_.erase(0, lineStart_);
    scanned_ -= lineStart_;
    lineStart_ = 0;
  }
  if (ended_) return;
  std::string_view data = bytes;
  size_t checked = 0;  // bytes at the start of `data` already searched for a cut
  if (!markKnown_ || !carry_.empty()) {
    checked = carry_.size();
    carry_.append(bytes);
    if (!markKnown_) {
      if (carry_.size() < 3 && !last) return;
      std::string_view rest = carry_;
      encoding_ = TakeByteOrderMark(rest);
      carry_.erase(0, carry_.size() - rest.size());
      markKnown_ = true;
      checked = 0;
    }
    data = carry_;
  }
  const size_t used = DecodePiece(data, checked, last);
  if (!carry_.empty()) {
    carry_.erase(0, used);
  } else {
    carry_.assign(data.substr(used));
  }
  if (ended_ || last) carry_.clear();
}

size_t TextLineDecoder::DecodePiece(std::string_view data, size_t checked, bool last) {
  if (encoding_ == TextEncoding::Utf16LE || encoding_ == TextEncoding::Utf16BE) {
    // Any even cut falls between code units; surrogates are not paired.
    const size_t cut = last ? data.size() : data.size() & ~size_t{1};
    const size_t before = text_.size();
    AppendUtf16Decoded(data.substr(0, cut), encoding_ == TextEncoding::Utf16BE, text_);
    if (text_.size() - before < cut / 2) ended_ = true;  // stopped at a U+0000
    return cut;
  }
  if (const void* nul = data.size() > checked
                            ? std::memchr(data.data() + checked, 0, data.size() - checked)
                            : nullptr) {
    data = data.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - data.data()));
    ended_ = true;
    last = true;
  }
  const size_t cut = last ? data.size() : CutPoint(data, checked, encoding_);
  if (encoding_ == TextEncoding::Utf8) {
    AppendUtf8Decoded(data.substr(0, cut), text_);
  } else {
    AppendAnsiDecoded(data.substr(0, cut), text_);
  }
  return cut;
}

void TextLineDecoder::Split(std::vector<std::u16string_view>& lines, bool last) {
  const char16_t* const base = text_.data();
  const char16_t* p = base + scanned_;
  const char16_t* const end = base + text_.size();
  if (pendingLf_ && p < end) {
    pendingLf_ = false;
    if (*p == u'\n') lineStart_ = static_cast<size_t>(++p - base);
  }
  const char16_t* lineStart = base + lineStart_;
  while (p < end) {
    p = ascii_runs::FindLowControl(p, end);
    if (p == end) break;
    const char16_t c = *p;
    if (c == 0) {  // never decoded from text before a NUL, but the rule holds anyway
      ended_ = true;
      text_.resize(static_cast<size_t>(p - base));
      break;
    }
    if (c == u'\n' || c == u'\r') {
      lines.emplace_back(lineStart, p - lineStart);
      ++p;
      if (c == u'\r') {
        if (p == end) {
          pendingLf_ = true;
        } else if (*p == u'\n') {
          ++p;
        }
      }
      lineStart = p;
      continue;
    }
    ++p;
  }
  lineStart_ = static_cast<size_t>(lineStart - base);
  scanned_ = static_cast<size_t>(p - base);
  if (last && text_.size() > lineStart_) {
    lines.emplace_back(base + lineStart_, text_.size() - lineStart_);
    lineStart_ = text_.size();
  }
}
