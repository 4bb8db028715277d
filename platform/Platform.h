// Platform services the core needs: loading and saving whole text files in
// the system's ANSI code page, UTF-8 or UTF-16, file existence, deletion and
// atomic replacement, the program's own path, and the Escape key state.
// One implementation per platform (platform_posix.cpp, platform_windows.cpp),
// chosen by the build; the UTF codecs and line splitting are portable
// (text_codec.cpp). Nothing here throws, apart from std::bad_alloc.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// How a text file's bytes are (or are to be) encoded.
enum class TextEncoding {
  Ansi,     ///< the system's ANSI code page: CP932 on Linux, the active code page on Windows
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

/// Loads `path` whole. The byte-order mark selects UTF-8, UTF-16 LE or
/// UTF-16 BE; otherwise the ANSI code page. Undecodable bytes become U+FFFD.
/// Lines break at CR LF, lone LF and lone CR; a NUL ends the text; a break at
/// the very end adds no empty line. Returns false (and a reason in `error`,
/// when given) if the file cannot be opened or read; `out` is then empty.
bool LoadTextFile(const std::filesystem::path& path, LoadedText& out, std::string* error = nullptr);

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

/// UTF-8 (no byte-order mark) to UTF-16 and back; ill-formed input becomes
/// U+FFFD as in DecodeTextBytes and EncodeText.
std::u16string TextFromUtf8(std::string_view bytes);
std::string Utf8FromText(std::u16string_view text);

/// The name of the ANSI code page for messages: "cp932" on Linux, "cp" and the
/// number of the active code page on Windows.
std::string AnsiCodePageName();

/// Replaces the file at `path` by `bytes` atomically: a temporary file in the
/// same folder is written, flushed and renamed over `path` (over the target of
/// `path` when it is a symbolic link). An existing file's permissions are kept.
/// On failure the temporary is removed, `path` is untouched and `error` (when
/// given) says why. A process killed while writing leaves at most the hidden
/// temporary (".<name>.tamsu-XXXXXX") beside an untouched `path`.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::string* error = nullptr);

/// Test seam: when set, ReplaceFileAtomically fails with this reason before
/// touching anything. Empty to switch it off.
void SetReplaceFileFailureForTesting(std::string reason);

/// False for the empty name; otherwise whether a regular file exists there
/// (following symbolic links). A folder is not a file.
bool FileExistsSafe(const std::filesystem::path& name);

/// False for the empty name; deletes the file and returns true, or false when
/// the platform refuses (missing, a folder, access denied, in use).
bool DeleteFileSafe(const std::filesystem::path& name);

/// Full path of the running program; empty when the platform cannot tell.
std::filesystem::path ProgramPath();

/// A path built from UTF-16 text, and back (UTF-8 bytes on Linux, wide
/// characters on Windows).
std::filesystem::path PathFromText(std::u16string_view text);
std::u16string TextFromPath(const std::filesystem::path& path);

/// True when the Escape key is held down right now, as told by the installed
/// probe. Front ends that can read the keyboard install one; without one the
/// answer is false. On Windows the keyboard state (GetAsyncKeyState) is the
/// probe installed at start; SetEscapeProbe(nullptr) switches it off.
bool EscapePressed();
using EscapeProbe = bool (*)();
void SetEscapeProbe(EscapeProbe probe);
