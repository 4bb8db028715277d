// The text codecs: the byte-order marks, UTF-8, UTF-16 and the ANSI code page
// (CP932 as Windows has it on Linux, the active code page on Windows), decoding
// whole or piece by piece, line splitting and encoding for writing. The UTF
// codecs and the line splitting are portable (text_codec.cpp); the ANSI code
// page has one implementation per platform (posix/, windows/ ansi_code_page.cpp).
// Nothing here throws, apart from std::bad_alloc and ConverterUnavailable.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// Thrown by the conversions to and from the ANSI code page when the system
/// cannot set up the converter they need (on Linux iconv_open failing, for want
/// of memory or of the system's conversion modules). what() names the
/// conversion and the reason. Texts are never decoded or encoded as "?" for
/// want of a converter: the caller gives the file up instead.
class ConverterUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The byte-order mark that begins a UTF-8 file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/// How a text file's bytes are (or are to be) encoded.
enum class TextEncoding {
  Ansi,     ///< the ANSI code page: CP932 (as Windows has it) on Linux, the active one on Windows
  Utf8,     ///< UTF-8; chosen on loading by the byte-order mark EF BB BF
  Utf16LE,  ///< UTF-16 little-endian; byte-order mark FF FE
  Utf16BE,  ///< UTF-16 big-endian; byte-order mark FE FF
};

/// A whole text file decoded into UTF-16 and split into lines.
/// Copying or moving keeps `lines` pointing into the object's own `text`.
struct LoadedText {
  std::u16string text;                     ///< the decoded text, byte-order mark removed
  std::vector<std::u16string_view> lines;  ///< views into `text`, line breaks excluded
  TextEncoding encoding = TextEncoding::Ansi;

  LoadedText() = default;
  LoadedText(const LoadedText& other);
  LoadedText(LoadedText&& other) noexcept;
  LoadedText& operator=(const LoadedText& other);
  LoadedText& operator=(LoadedText&& other) noexcept;
  ~LoadedText() = default;
};

/// Splits decoded text into lines by the rules of LoadTextFile (used by it,
/// and by callers that decode bytes themselves): the first U+0000 ends the
/// text. Replaces the contents of `lines`; the views point into `text`.
void SplitTextLines(std::u16string_view text, std::vector<std::u16string_view>& lines);

/// Decodes raw file bytes as LoadTextFile would (byte-order mark detection
/// included) into `out.text`, `out.lines` and `out.encoding`. `out.text` ends
/// before the first NUL. UTF-8: every ill-formed sequence (each maximal
/// subpart) becomes one U+FFFD. UTF-16: a lone last byte becomes U+FFFD;
/// unpaired surrogates are kept as they are.
void DecodeTextBytes(std::string_view bytes, LoadedText& out);

/// Decodes a text that arrives in pieces of any size and splits it into
/// lines, giving exactly the lines DecodeTextBytes gives for the whole text:
/// the byte-order mark is looked for in the first three bytes, a character cut
/// by a piece's end waits for the next piece, a CR ending one piece pairs with
/// an LF starting the next, and the first NUL ends the text. Only the partial
/// last line and a few undecoded bytes are kept between pieces.
class TextLineDecoder {
 public:
  /// Decodes the next piece. `lines` is replaced by the lines the piece
  /// completes; the views stay valid until the next Feed or Finish.
  void Feed(std::string_view bytes, std::vector<std::u16string_view>& lines);
  /// The end of the text: `lines` is replaced by what is left (the last line
  /// when no break follows it, with any undecodable tail).
  void Finish(std::vector<std::u16string_view>& lines);
  /// The encoding chosen by the byte-order mark (Ansi until it is known).
  TextEncoding Encoding() const { return encoding_; }
  /// True once a NUL has ended the text: later bytes are ignored.
  bool Ended() const { return ended_; }

 private:
  void Take(std::string_view bytes, bool last);
  size_t DecodePiece(std::string_view data, size_t checked, bool last);
  void Split(std::vector<std::u16string_view>& lines, bool last);

  std::string carry_;     ///< bytes not decoded yet, from a character boundary on
  std::u16string text_;   ///< decoded text: the partial line from lineStart_ on
  size_t lineStart_ = 0;  ///< start of the line not yet complete
  size_t scanned_ = 0;    ///< text_ before this holds no break after lineStart_
  TextEncoding encoding_ = TextEncoding::Ansi;
  bool markKnown_ = false;  ///< the byte-order mark has been looked for
  bool ended_ = false;      ///< a NUL ended the text
  bool pendingLf_ = false;  ///< a CR ended the last line; a following LF belongs to it
};

/// Encodes `text` for writing. Utf8 gets the byte-order mark EF BB BF; Ansi
/// writes characters the code page cannot represent as "?"; UTF-16 gets its
/// mark. An unpaired surrogate is written as "?" (Ansi) or U+FFFD (Utf8).
std::string EncodeText(std::u16string_view text, TextEncoding encoding);

/// Appends the decoding of `bytes` in the ANSI code page to `out`. A byte
/// sequence the code page does not map becomes U+FFFD (a lead byte and a
/// trail byte together make one U+FFFD). NUL bytes are decoded like others.
void AppendAnsiDecoded(std::string_view bytes, std::u16string& out);

/// Appends `text` encoded in the ANSI code page, without a byte-order mark;
/// each character the code page cannot represent becomes "?".
void AppendAnsiEncoded(std::u16string_view text, std::string& out);

/// Appends well-formed UTF-8 `text` (no byte-order mark) encoded in the ANSI
/// code page, exactly as AppendAnsiEncoded would encode the same characters:
/// each one the code page cannot represent becomes "?". ASCII is copied as it
/// stands; a caller converting a long text in pieces may cut it anywhere
/// before an ASCII byte.
void AppendAnsiEncodedFromUtf8(std::string_view text, std::string& out);

/// UTF-8 (no byte-order mark) to UTF-16 and back; ill-formed input becomes
/// U+FFFD as in DecodeTextBytes and EncodeText. Utf8FromText gives the bytes
/// EncodeText(text, TextEncoding::Utf8) writes after its byte-order mark: the
/// UTF-8 of a dialog's labels and of path names.
std::u16string TextFromUtf8(std::string_view bytes);
std::string Utf8FromText(std::u16string_view text);
/// Appends Utf8FromText(text) to `out` without a temporary.
void AppendUtf8FromText(std::u16string_view text, std::string& out);

/// The name of the ANSI code page for messages: "cp932" on Linux, "cp" and the
/// number of the active code page on Windows.
std::string AnsiCodePageName();
