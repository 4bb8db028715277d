// Platform services the core needs: loading and saving whole text files in
// the system's ANSI code page, UTF-8 or UTF-16, file existence, deletion and
// atomic replacement, the program's own path, and the Escape key state.
// One implementation per platform (platform_posix.cpp, platform_windows.cpp),
// chosen by the build; the UTF codecs and line splitting are portable
// (text_codec.cpp). Nothing here throws, apart from std::bad_alloc and
// ConverterUnavailable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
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

/// Which file a path named at one moment, to tell later whether it still names
/// the same, unchanged file: the file system's identity of the file, its size,
/// its modification time and its change time (which no program can set back,
/// as it can the modification time). Two identities are equal only when both
/// are known and every field agrees.
struct FileIdentity {
  bool known = false;    ///< false: nothing was opened
  uint64_t volume = 0;   ///< device (POSIX) or volume serial number (Windows)
  uint64_t file = 0;     ///< inode (POSIX) or file index (Windows)
  uint64_t size = 0;     ///< bytes
  int64_t modified = 0;  ///< modification time, in the platform's finest unit
  int64_t changed = 0;   ///< change time (POSIX ctime; Windows ChangeTime), 0 where unknown

  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.volume == b.volume && a.file == b.file && a.size == b.size &&
           a.modified == b.modified && a.changed == b.changed;
  }
};

/// The identity of the file at `path` now (symbolic links followed); not
/// `known` when nothing can be opened there.
FileIdentity IdentityOfFile(const std::filesystem::path& path);

/// What stands at a path, symbolic links followed.
enum class FileKind {
  Missing,  ///< nothing (a dangling symbolic link included)
  Regular,
  Folder,
  Fifo,
  Device,  ///< a character or block device
  Socket,
  Other,
};

FileKind KindOfFile(const std::filesystem::path& path);

/// How a message names a kind that is not a regular file, after "X is":
/// "a folder", "a FIFO (named pipe), not a file", "a device, not a file", ...
const char* NameOfFileKind(FileKind kind);

/// Where writing to a path would put the bytes, as the file system resolves the
/// path now: symbolic links followed to their end, and the name of a file not
/// there yet taken in the folder that would hold it. Two paths that lead to
/// one place (SamePlace) must not both be written by one run, nor one be
/// written while the other is read.
struct FilePlace {
  bool known = false;   ///< false: where the path leads cannot be told (a missing folder)
  bool exists = false;  ///< something stands there: `volume` and `file` are its identity
  uint64_t volume = 0;  ///< of what stands there or, when nothing does, of the folder
  uint64_t file = 0;    ///< (the file system's own identity: device and inode, or volume and index)
  FileKind kind = FileKind::Missing;  ///< what stands there
  /// When nothing stands there: the name the file would be made under, and
  /// whether that folder finds names without regard to case (always on
  /// Windows; on Linux a case-insensitive folder or file system).
  std::filesystem::path name;
  bool ignoresCase = false;
  /// The descriptor of this program that the path names (/dev/stdout,
  /// /proc/self/fd/N; the standard output: 1), or -1.
  int descriptor = -1;
};

/// Where `path` leads for writing (see FilePlace).
FilePlace PlaceOfPath(const std::filesystem::path& path);

/// Where the standard output leads: what it was opened on, descriptor 1.
FilePlace PlaceOfStandardOutput();

/// Whether writing to `a` and to `b` writes one file or one stream: the same
/// file (however its names are spelled or linked), the same name not yet made
/// in the same folder (without case where the folder ignores it), or the
/// same pipe or FIFO. A device (the null device, a terminal) is one stream
/// only when both reach it through descriptors of one open file (the standard
/// output and /dev/stdout, or stderr joined to stdout by 2>&1); opened apart,
/// each writes on its own. Places not known never match.
bool SamePlace(const FilePlace& a, const FilePlace& b);

/// Whether two names are one in a folder that finds names without regard to
/// case: the same text once each letter is folded to one case, as the file
/// system folds them (Windows' own comparison there; elsewhere the simple
/// case folding of Unicode letters).
bool NamesEqualIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b);

/// True when `path` is a regular file that must not be written: without write
/// permission (POSIX; for root too: no write bit at all) or with the
/// read-only attribute (Windows).
bool IsReadOnlyFile(const std::filesystem::path& path);

/// The size of the pieces ReadTextFileLines reads.
inline constexpr size_t kTextPieceBytes = 256 * 1024;

/// Reads `path` piece by piece and hands the lines to `onLines`, decoded and
/// split exactly as LoadTextFile does, without ever holding the whole file:
/// `onLines` is called with the lines each piece completes (the views are
/// valid during the call only). Reading stops at a NUL. `encoding`, when
/// given, receives the encoding found. Returns false (and a reason in
/// `error`) when the file cannot be opened or a read fails; lines handed over
/// before a failed read stay handed over, so a caller that must not keep half
/// a file discards them.
/// `identity`, when given, receives the identity of the file that was opened.
bool ReadTextFileLines(const std::filesystem::path& path,
                       const std::function<void(const std::vector<std::u16string_view>&)>& onLines,
                       TextEncoding* encoding = nullptr, std::string* error = nullptr,
                       size_t pieceBytes = kTextPieceBytes, FileIdentity* identity = nullptr);

/// Test seam: when `reason` is not empty, ReadTextFileLines reads the first
/// `afterBytes` bytes of a file and then fails with this reason. Empty to
/// switch it off.
void SetReadFailureForTesting(std::string reason, size_t afterBytes = 0);

/// A file read from start to end, one piece after the other (the platform
/// files implement it; ReadTextFileLines is built on it).
class SequentialFile {
 public:
  SequentialFile() = default;
  ~SequentialFile();
  SequentialFile(const SequentialFile&) = delete;
  SequentialFile& operator=(const SequentialFile&) = delete;

  /// False (and a reason in `error`) when the file cannot be opened.
  bool Open(const std::filesystem::path& path, std::string* error = nullptr);
  /// Reads up to `size` bytes into `buffer`: the count read, 0 at the end of
  /// the file, or -1 (and a reason in `error`) when reading fails. An end
  /// before the size the file had when it was opened (a network or FUSE file
  /// system that cuts reads short, another program truncating the file) is a
  /// failure too: part of a file is not the file.
  std::ptrdiff_t Read(char* buffer, size_t size, std::string* error = nullptr);
  /// The identity of the open file, taken when it was opened.
  const FileIdentity& Identity() const { return identity_; }

 private:
  std::intptr_t handle_ = -1;  ///< file descriptor or HANDLE; -1 when closed
  std::filesystem::path path_;
  FileIdentity identity_;
  uint64_t bytesRead_ = 0;  ///< since it was opened

  /// The outcome of a read that returned `got` (>= 0): -1 with a reason when
  /// it ends the file before its size at opening.
  std::ptrdiff_t Counted(std::ptrdiff_t got, std::string* error);
};

/// A hint that the `bytes` at `block` (part of a large allocation) are about
/// to be filled: where the system has huge pages, the block is asked to be
/// backed by them, which makes touching fresh memory several times cheaper.
/// Only a hint: nothing changes in the block's content.
void AdviseLargeBlock(void* block, size_t bytes);

/// Memory for a large array straight from the system, where that is cheaper
/// to fill than memory from the heap: on Linux aligned to huge pages and
/// advised as AdviseLargeBlock does, so that every page of it can be a huge
/// one. Null when there is no memory. Freed only by FreeLargeBlock with the
/// same size.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block, size_t bytes);

/// The allocator of the drawing's large arrays: blocks of a megabyte or more
/// come from AllocateLargeBlock, smaller ones from the heap. Stateless; all
/// instances are equal.
template <class T>
struct LargeBlockAllocator {
  using value_type = T;
  static constexpr size_t kLargeBytes = size_t{1} << 20;

  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes) return static_cast<T*>(::operator new(bytes));
    void* block = AllocateLargeBlock(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes) {
      ::operator delete(p);
    } else {
      FreeLargeBlock(p, bytes);
    }
  }
  template <class U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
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
/// U+FFFD as in DecodeTextBytes and EncodeText.
std::u16string TextFromUtf8(std::string_view bytes);
std::string Utf8FromText(std::u16string_view text);
/// Appends Utf8FromText(text) to `out` without a temporary.
void AppendUtf8FromText(std::u16string_view text, std::string& out);

/// The name of the ANSI code page for messages: "cp932" on Linux, "cp" and the
/// number of the active code page on Windows.
std::string AnsiCodePageName();

/// What AtomicFileWriter::Open does with a device, a FIFO or a named
/// descriptor at its path.
enum class NonRegularTarget {
  WriteInto,  ///< writes into it, as a shell's > would
  /// Refuses it without opening it (so never waits for a FIFO's reader): only
  /// a regular file is replaced, or one made where there is nothing. What
  /// takes the path's place after Open is replaced by the file at Commit.
  Refuse,
};

/// Replaces the file at `path` by `bytes` atomically: a temporary file in the
/// same folder is written, flushed and renamed over `path` (over the target of
/// `path` when it is a symbolic link, created when the link dangles; the link
/// is never replaced). An existing file's permissions are kept.
/// On failure the temporary is removed, `path` is untouched and `error` (when
/// given) says why. A process killed while writing leaves at most the hidden
/// temporary (".tamsu-" and random letters) beside an untouched `path`.
/// Devices and FIFOs are written into directly, never replaced, and so is a
/// path that names an open descriptor (/dev/stdout, /proc/self/fd/N), unless
/// `others` is NonRegularTarget::Refuse.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::string* error = nullptr,
                           NonRegularTarget others = NonRegularTarget::WriteInto);

/// Writes a file piece by piece and puts it in place atomically, with the
/// guarantees of ReplaceFileAtomically (which is built on it): Open creates
/// the hidden temporary beside `path`, Write appends to it, Commit flushes it
/// and renames it over `path`. Until Commit succeeds `path` is untouched; a
/// writer destroyed without a successful Commit removes its temporary. After
/// a failed Write, further writes do nothing and Commit reports the failure.
///
/// What is not a regular file is never replaced: a device or a FIFO at `path`
/// is opened and written directly (Commit then only closes it), a path that
/// names an open descriptor (/dev/stdout, /proc/self/fd/N) is written into
/// that descriptor, and OpenStandardOutput writes to the standard output. A
/// folder, a socket, a read-only file and a loop of symbolic links are refused
/// by Open.
///
/// While a temporary exists the writer holds an InterruptShield, so callers
/// need none: an interrupted run leaves the old file or the whole new one.
/// Opening a device or a FIFO (which waits for a reader) is not shielded.
/// Open, Commit and the destructor must run on one thread.
class AtomicFileWriter {
 public:
  AtomicFileWriter();
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  /// False (and a reason in `error`) when the temporary cannot be made or
  /// `path` may not be written.
  bool Open(const std::filesystem::path& path, std::string* error = nullptr,
            NonRegularTarget others = NonRegularTarget::WriteInto);
  /// Writes to the standard output instead of a file (which stays open).
  bool OpenStandardOutput(std::string* error = nullptr);
  /// False once any write has failed, or when the writer is not open.
  bool Write(std::string_view bytes);
  /// False (and a reason in `error`) when writing, flushing or renaming
  /// failed; the temporary is then gone and `path` untouched. With
  /// `unchangedSince`, the file at `path` must still be that file (same
  /// identity, size and modification time) or nothing is replaced.
  bool Commit(std::string* error = nullptr, const FileIdentity* unchangedSince = nullptr);
  /// True when the writer replaces a file (a temporary was made), false when
  /// it writes into a device, a FIFO or the standard output.
  bool Replaces() const;

 private:
  struct State;  ///< the platform's handle, names and first failure
  std::unique_ptr<State> state_;
};

/// Test seam: when set, ReplaceFileAtomically and AtomicFileWriter::Open fail
/// with this reason before touching anything. Empty to switch it off.
void SetReplaceFileFailureForTesting(std::string reason);

/// While one lives, Ctrl+C and termination requests (SIGINT, SIGTERM, SIGHUP,
/// SIGQUIT on POSIX; the console's control events on Windows) are held back;
/// when the last one ends, a held request ends the program as it would have at
/// once. AtomicFileWriter holds one while its temporary exists, so that an
/// interrupted run leaves the old file or the complete new one, and no
/// temporary file. On POSIX the request is held back for the calling thread
/// and for threads it starts meanwhile (they inherit the held signals).
class InterruptShield {
 public:
  InterruptShield();
  ~InterruptShield();
  InterruptShield(const InterruptShield&) = delete;
  InterruptShield& operator=(const InterruptShield&) = delete;

 private:
  unsigned long long saved_[16];  ///< the platform's saved state (a POSIX sigset_t fits)
};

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
