// The ANSI code page on Linux and other POSIX systems: CP932 as Windows has
// it, decoded by iconv and five single bytes of Windows' own, encoded by the
// table every build shares.
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ascii_runs.h"
#include "platform/cp932_encoding.h"
#include "platform/cp932_single_bytes.h"
#include "platform/text_codec.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr const char* kAnsiCharset = "CP932";
constexpr const char* kUtf16Charset =
    std::endian::native == std::endian::big ? "UTF-16BE" : "UTF-16LE";

using cp932::WindowsSingleByteUnit;

bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsCp932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// How many bytes one undecodable CP932 character at `p` spans: a lead byte
// with a valid trail byte is one (unmapped) character, anything else one byte.
size_t UndecodableLength(const unsigned char* p, size_t left) {
  return (left >= 2 && IsCp932Lead(p[0]) && IsCp932Trail(p[1])) ? 2 : 1;
}

// One iconv conversion, opened on first use and closed with the object.
class Converter {
 public:
  Converter(const char* to, const char* from) : to_(to), from_(from) {}
  ~Converter() {
    if (opened_ && cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The descriptor; throws ConverterUnavailable when the system cannot set
  // the conversion up.
  iconv_t Get() {
    if (!opened_) {
      cd_ = iconv_open(to_, from_);
      if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        throw ConverterUnavailable(std::string("cannot set up the conversion from ") + from_ +
                                   " to " + to_ + ": " + std::strerror(errno));
      }
      opened_ = true;
    }
    return cd_;
  }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  const char* to_;
  const char* from_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  bool opened_ = false;
};

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace

void AppendAnsiDecoded(std::string_view bytes, std::u16string& out) {
  Converter converter(kUtf16Charset, kAnsiCharset);
  const auto* const b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // CP932 never yields more code units than bytes; `w` is the write index.
  size_t w = out.size();
  out.resize(w + n);
  size_t i = 0;
  while (i < n) {
    // ASCII: widened directly.
    const size_t ascii = ascii_runs::WidenAscii(b + i, n - i, out.data() + w);
    i += ascii;
    w += ascii;
    if (i == n) break;

    // A run of non-ASCII characters. A trail byte may lie below 0x80 ("ソ" is
    // 83 5C), so a lead byte takes the next byte into the run whatever it is.
    size_t runEnd = i;
    while (runEnd < n && b[runEnd] >= 0x80) runEnd += IsCp932Lead(b[runEnd]) ? 2 : 1;
    if (runEnd > n) runEnd = n;

    iconv_t cd = converter.Get();
    char* in = const_cast<char*>(bytes.data()) + i;
    size_t inLeft = runEnd - i;
    while (inLeft > 0) {
      char* outBytes = reinterpret_cast<char*>(out.data() + w);
      size_t outLeft = (out.size() - w) * sizeof(char16_t);
      const size_t result = iconv(cd, &in, &inLeft, &outBytes, &outLeft);
      w = static_cast<size_t>(reinterpret_cast<char16_t*>(outBytes) - out.data());
      if (result != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() + inLeft + 8);
        continue;
      }
      converter.Reset();
      // EILSEQ or EINVAL (a lead byte at the very end): one character is
      // undecodable, unless it is one of Windows' single bytes.
      if (w == out.size()) out.resize(out.size() + inLeft + 8);
      const auto* bad = reinterpret_cast<unsigned char*>(in);
      const size_t skip = UndecodableLength(bad, inLeft);
      const char16_t windowsUnit = skip == 1 ? WindowsSingleByteUnit(*bad) : 0;
      out[w++] = windowsUnit != 0 ? windowsUnit : kReplacement;
      in += skip;
      inLeft -= skip;
    }
    i = runEnd;
  }
  out.resize(w);
}

// Encoding goes by the table every build shares, not by iconv, whose CP932
// differs from Windows' in a few characters: one drawing, one answer.
void AppendAnsiEncoded(std::u16string_view text, std::string& out) {
  cp932::AppendEncoded(text, out);
}

void AppendAnsiEncodedFromUtf8(std::string_view text, std::string& out) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // ASCII is the same byte in both; it is found eight bytes at a time.
    const size_t asciiEnd = i + ascii_runs::AsciiPrefix(text.data() + i, n - i);
    out.append(text.data() + i, asciiEnd - i);
    if (asciiEnd == n) break;
    // A run of non-ASCII characters: every byte of a multi-byte sequence is
    // non-ASCII, so the run holds whole characters.
    size_t runEnd = asciiEnd;
    while (runEnd < n && !IsAscii(text[runEnd])) ++runEnd;
    cp932::AppendEncoded(TextFromUtf8(text.substr(asciiEnd, runEnd - asciiEnd)), out);
    i = runEnd;
  }
}

std::string AnsiCodePageName() { return "cp932"; }
