// Files as the file system has them: what stands at a path, which file it is
// (to tell later whether it changed), where writing to it would go, whether it
// may be written, its existence and deletion, and reading it from start to end.
// One implementation per platform (posix/files.cpp, windows/files.cpp); what
// stands at a path, the kinds' names, FileExistsSafe and the count of a
// sequential read are portable (files.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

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

/// False for the empty name; otherwise whether a regular file exists there
/// (following symbolic links). A folder is not a file.
bool FileExistsSafe(const std::filesystem::path& name);

/// False for the empty name; deletes the file and returns true, or false when
/// the platform refuses (missing, a folder, access denied, in use).
bool DeleteFileSafe(const std::filesystem::path& name);
