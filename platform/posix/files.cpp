// Files on POSIX systems: identities and places from stat, the case folding
// of folders that ignore case, and reading a file from start to end.
#include "platform/files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cwctype>
#include <string>

#include "platform/posix/file_calls.h"
#include "platform/text_codec.h"

using platform_internal::CloseOnce;
using platform_internal::ErrnoText;
using platform_internal::IdentityFromStat;
using platform_internal::NamedDescriptor;
using platform_internal::OpenRetrying;
using platform_internal::ResolveTarget;
using platform_internal::SetError;

namespace {

FileKind KindFromMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Other;
}

FilePlace PlaceFromStat(const struct stat& st, int descriptor) {
  FilePlace place;
  place.known = true;
  place.exists = true;
  place.volume = static_cast<uint64_t>(st.st_dev);
  place.file = static_cast<uint64_t>(st.st_ino);
  place.kind = KindFromMode(st.st_mode);
  place.descriptor = descriptor;
  return place;
}

// Whether the folder finds names without regard to case: a folder of ext4 or
// tmpfs with the casefold flag (chattr +F), or a file system that always does
// (FAT, exFAT, SMB shares). Asked of the open folder, once per path.
bool FolderIgnoresCase(const std::filesystem::path& folder) {
  const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool ignores = false;
#ifdef FS_CASEFOLD_FL
  long flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0) ignores = true;
#endif
  struct statfs fs {};
  if (!ignores && fstatfs(fd, &fs) == 0) {
    constexpr unsigned long kCaseInsensitiveFileSystems[] = {
        0x4d44,      // FAT (msdos, vfat)
        0x2011BAB0,  // exFAT
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x517B,      // SMB
    };
    for (const unsigned long type : kCaseInsensitiveFileSystems) {
      if (static_cast<unsigned long>(fs.f_type) == type) ignores = true;
    }
  }
  CloseOnce(fd);
  return ignores;
}

// Whether two of this program's descriptors are one open file (one made from
// the other by dup, as 2>&1 does). Where the system cannot tell, the same file
// or device counts as one.
bool SameOpenFile(int a, int b) {
  if (a == b) return true;
#ifdef SYS_kcmp
  constexpr int kCompareFiles = 0;  // KCMP_FILE
  const long same = syscall(SYS_kcmp, getpid(), getpid(), kCompareFiles, a, b);
  if (same >= 0) return same == 0;
#endif
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The simple case folding of one character: its lower case, by the tables of
// the C.UTF-8 locale where the system has it, else for ASCII letters only.
wint_t FoldCase(wint_t c) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8 != locale_t{}) return towlower_l(c, utf8);
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

std::u32string FoldedName(const std::filesystem::path& name) {
  const std::u16string text = TextFromUtf8(name.native());
  std::u32string folded;
  folded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    folded += static_cast<char32_t>(FoldCase(static_cast<wint_t>(c)));
  }
  return folded;
}

}  // namespace

FilePlace PlaceOfPath(const std::filesystem::path& path) {
  std::filesystem::path target;
  NamedDescriptor descriptor;
  if (path.empty() || !ResolveTarget(path, target, descriptor, nullptr)) return {};
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) return PlaceFromStat(st, descriptor.own);
  if (errno != ENOENT || descriptor.named) return {};
  // Nothing there yet: the file would be made under its name in the folder.
  const std::filesystem::path name = target.filename();
  if (name.empty() || name == "." || name == "..") return {};
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  struct stat folderStat {};
  if (stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) return {};
  FilePlace place;
  place.known = true;
  place.volume = static_cast<uint64_t>(folderStat.st_dev);
  place.file = static_cast<uint64_t>(folderStat.st_ino);
  place.name = name;
  place.ignoresCase = FolderIgnoresCase(folder);
  return place;
}

FilePlace PlaceOfStandardOutput() {
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0) return {};
  return PlaceFromStat(st, STDOUT_FILENO);
}

bool NamesEqualIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b) {
  return FoldedName(a) == FoldedName(b);
}

bool SamePlace(const FilePlace& a, const FilePlace& b) {
  if (!a.known || !b.known || a.exists != b.exists) return false;
  if (a.volume != b.volume || a.file != b.file) return false;
  if (!a.exists) {
    return a.ignoresCase || b.ignoresCase ? NamesEqualIgnoringCase(a.name, b.name)
                                          : a.name == b.name;
  }
  if (a.kind == FileKind::Device) {
    return a.descriptor >= 0 && b.descriptor >= 0 && SameOpenFile(a.descriptor, b.descriptor);
  }
  return true;
}

FileIdentity IdentityOfFile(const std::filesystem::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return IdentityFromStat(st);
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Root may write anything; a file without a single write bit is still
  // meant to be left alone.
  if ((st.st_mode & 0222) == 0) return true;
  return access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM);
}

bool DeleteFileSafe(const std::filesystem::path& name) {
  if (name.empty()) return false;
  return unlink(name.c_str()) == 0;
}

SequentialFile::~SequentialFile() {
  if (handle_ >= 0) CloseOnce(static_cast<int>(handle_));
}

bool SequentialFile::Open(const std::filesystem::path& path, std::string* error) {
  // Non-blocking: a FIFO without a writer must not hold the program up.
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    SetError(error, "cannot open " + path.string() + ": " + ErrnoText(errno));
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const FileKind kind = S_ISDIR(st.st_mode)                          ? FileKind::Folder
                          : S_ISFIFO(st.st_mode)                       ? FileKind::Fifo
                          : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? FileKind::Device
                                                                       : FileKind::Other;
    CloseOnce(fd);
    SetError(error, path.string() + " is " + NameOfFileKind(kind));
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (handle_ >= 0) CloseOnce(static_cast<int>(handle_));
  handle_ = fd;
  path_ = path;
  identity_ = IdentityFromStat(st);
  bytesRead_ = 0;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

std::ptrdiff_t SequentialFile::Read(char* buffer, size_t size, std::string* error) {
  if (handle_ < 0) {
    SetError(error, "cannot read a file that is not open");
    return -1;
  }
  for (;;) {
    const ssize_t got = read(static_cast<int>(handle_), buffer, size);
    if (got >= 0) return Counted(got, error);
    if (errno == EINTR) continue;
    SetError(error, "cannot read " + path_.string() + ": " + ErrnoText(errno));
    return -1;
  }
}
