// Platform services on Linux and other POSIX systems: the ANSI code page is
// CP932 as Windows has it (decoded by iconv and five single bytes of Windows'
// own, encoded by the table every build shares),
// files are read and replaced with POSIX calls, the program's path comes from
// /proc/self/exe, and the Escape key is whatever the front end's probe says.
#include <fcntl.h>
#include <iconv.h>
#include <linux/fs.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/Platform.h"
#include "platform/ascii_runs.h"
#include "platform/cp932_encoding.h"
#include "platform/cp932_single_bytes.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr const char* kAnsiCharset = "CP932";
constexpr const char* kUtf16Charset =
    std::endian::native == std::endian::big ? "UTF-16BE" : "UTF-16LE";

std::atomic<EscapeProbe> escapeProbe{nullptr};

// Only touched by tests, from one thread.
std::string& ReplaceFailureForTesting() {
  static std::string reason;
  return reason;
}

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

std::string ErrnoText(int code) { return std::generic_category().message(code); }

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// A few hard-to-guess characters for temporary names; never throws.
std::string RandomSuffix() {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
               (static_cast<uint64_t>(getpid()) << 20) ^
               (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  // splitmix64 finaliser
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(10, 'x');
  for (char& c : suffix) {
    c = kChars[x % 62];
    x /= 62;
  }
  return suffix;
}

// Writes everything or fails with errno set. A write that takes nothing and
// reports no error would loop for ever: it counts as an I/O error.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

int OpenRetrying(const char* name, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = open(name, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int SyncRetrying(int fd) {
  for (;;) {
    const int result = fsync(fd);
    if (result == 0 || errno != EINTR) return result;
  }
}

// Closes `fd`. On Linux the descriptor is gone even when close reports EINTR,
// so it is not closed again (that could close another file); after a
// successful fsync an interrupted close loses nothing.
int CloseOnce(int fd) {
  const int result = close(fd);
  if (result != 0 && errno == EINTR) return 0;
  return result;
}

FileIdentity IdentityFromStat(const struct stat& st) {
  FileIdentity id;
  id.known = true;
  id.volume = static_cast<uint64_t>(st.st_dev);
  id.file = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<uint64_t>(st.st_size);
  id.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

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

namespace {

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace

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

struct AtomicFileWriter::State {
  int fd = -1;
  bool replaces = true;        ///< a temporary is renamed over the target
  bool ownsDescriptor = true;  ///< false for the standard output
  /// When replacing: the target's folder, opened once. The temporary is made,
  /// renamed and removed relative to it, so that a folder renamed or moved
  /// meanwhile still finds its temporary.
  int folderFd = -1;
  std::string tempName;          ///< when replacing: the temporary's name in the folder
  std::string targetName;        ///< when replacing: the target's name in the folder
  std::filesystem::path folder;  ///< the folder as it was named, for messages
  std::filesystem::path target;
  std::string failure;  ///< the first failure of a write
  off_t written = 0;    ///< bytes written so far
  off_t handedOn = 0;   ///< bytes whose writing to the disk has been started
  /// Held while a temporary exists (from before it is made until it is
  /// renamed or removed): an interrupted run leaves no temporary. Writing
  /// into a device or a FIFO, whose opening may wait for a reader, is not
  /// held.
  std::optional<InterruptShield> shield;

  ~State() {
    if (folderFd >= 0) CloseOnce(folderFd);
  }
  std::string TempPath() const { return (folder / tempName).string(); }
};

namespace {

// Once this much more of a replacing file has been written, the disk is set
// to work on it while the rest is made, so that the flush before the rename
// waits for little more than the last piece.
constexpr off_t kStartWritingEvery = off_t{8} << 20;

void StartWritingOut(int fd, off_t from, off_t length) {
#if defined(SYNC_FILE_RANGE_WRITE)
  // Only a hint: a failure here shows in the flush.
  sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd, (void)from, (void)length;
#endif
}

// How a path names an open descriptor: /proc/<pid>/fd/N (and a thread's
// /proc/<pid>/task/<tid>/fd/N), which /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N come to. Such a path stands for a file opened by someone
// (the shell's redirection, most often): replacing the file it leads to would
// throw away what the opener meant, so it is written into.
struct NamedDescriptor {
  bool named = false;  ///< the path is a descriptor's
  int own = -1;        ///< the descriptor, when it is one of this program's
};

NamedDescriptor DescriptorNamedBy(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name.size() > 9 ||
      name.find_first_not_of("0123456789") != std::string::npos) {
    return {};
  }
  std::error_code ec;
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  folder = std::filesystem::canonical(folder, ec);
  if (ec || folder.filename() != "fd") return {};
  std::filesystem::path process = folder.parent_path();
  if (process.parent_path().filename() == "task") process = process.parent_path().parent_path();
  if (process.parent_path() != "/proc") return {};
  const std::string pid = process.filename().string();
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return {};
  NamedDescriptor found;
  found.named = true;
  if (pid == std::to_string(getpid())) found.own = std::stoi(name);
  return found;
}

// Where writing to `path` goes: the file at the end of its symbolic links (a
// dangling link's target is the file to create; the link itself is never
// replaced), or the descriptor it names. False, with a reason, for a loop of
// links.
bool ResolveTarget(const std::filesystem::path& path, std::filesystem::path& target,
                   NamedDescriptor& descriptor, std::string* error) {
  constexpr int kMaxLinks = 40;  // as the system's own lookup allows
  target = path;
  for (int hops = 0;; ++hops) {
    descriptor = DescriptorNamedBy(target);
    if (descriptor.named) return true;
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (hops == kMaxLinks) {
      SetError(error, "cannot write " + path.string() + ": " + ErrnoText(ELOOP));
      return false;
    }
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
    if (ec) return true;  // the opening says why
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
}

// Opens a folder to work relative to; read access is not needed for that.
int OpenFolder(const std::filesystem::path& folder) {
  int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  if (fd < 0 && errno == EACCES)
    fd = OpenRetrying(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  return fd;
}

int OpenAtRetrying(int folderFd, const char* name, int flags, mode_t mode) {
  for (;;) {
    const int fd = openat(folderFd, name, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter() = default;

AtomicFileWriter::~AtomicFileWriter() {
  if (!state_) return;
  if (state_->fd >= 0 && state_->ownsDescriptor) CloseOnce(state_->fd);
  if (state_->replaces) unlinkat(state_->folderFd, state_->tempName.c_str(), 0);
}

bool AtomicFileWriter::Replaces() const { return state_ && state_->replaces; }

bool AtomicFileWriter::Open(const std::filesystem::path& path, std::string* error,
                            NonRegularTarget others) {
  if (state_) {
    SetError(error, "the file is already open");
    return false;
  }
  if (!ReplaceFailureForTesting().empty()) {
    SetError(error, ReplaceFailureForTesting());
    return false;
  }
  // Written through symbolic links rather than replacing the link itself.
  std::filesystem::path target;
  NamedDescriptor descriptor;
  if (!ResolveTarget(path, target, descriptor, error)) return false;
  if (descriptor.named && others == NonRegularTarget::Refuse) {
    SetError(error, path.string() + " names a descriptor, not a file");
    return false;
  }
  if (descriptor.named) {
    // This program's own descriptor is written where it stands, sharing the
    // opener's position and appending as it appends; another program's is
    // opened to append.
    const int fd = descriptor.own >= 0
                       ? fcntl(descriptor.own, F_DUPFD_CLOEXEC, 0)
                       : OpenRetrying(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
      SetError(error, "cannot open " + path.string() + ": " + ErrnoText(errno));
      return false;
    }
    state_ = std::make_unique<State>();
    state_->fd = fd;
    state_->replaces = false;
    state_->target = path;
    return true;
  }
  if (!target.has_filename()) {
    SetError(error, "not a file name: " + path.string());
    return false;
  }
  const FileKind kind = KindOfFile(target);
  if ((kind == FileKind::Fifo || kind == FileKind::Device) && others == NonRegularTarget::Refuse) {
    SetError(error, path.string() + " is " + NameOfFileKind(kind));
    return false;
  }
  if (kind == FileKind::Fifo || kind == FileKind::Device) {
    // Not a file to replace: the answer goes into it, as a shell's > would.
    // A FIFO's opening waits for a reader; nothing is held back meanwhile, so
    // Ctrl+C and termination requests end the wait.
    const int fd = OpenRetrying(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      SetError(error, "cannot open " + path.string() + ": " + ErrnoText(errno));
      return false;
    }
    state_ = std::make_unique<State>();
    state_->fd = fd;
    state_->replaces = false;
    state_->target = std::move(target);
    return true;
  }
  if (kind != FileKind::Missing && kind != FileKind::Regular) {
    SetError(error, path.string() + " is " + NameOfFileKind(kind));
    return false;
  }
  if (kind == FileKind::Regular && IsReadOnlyFile(target)) {
    SetError(error, path.string() + " is read-only");
    return false;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  auto state = std::make_unique<State>();
  state->folderFd = OpenFolder(folder);
  if (state->folderFd < 0) {
    SetError(error,
             "cannot create a temporary file in " + folder.string() + ": " + ErrnoText(errno));
    return false;
  }
  state->targetName = target.filename().string();
  // From before the temporary exists until it is renamed or removed.
  state->shield.emplace();
  // Created with O_EXCL under a fresh name, so nothing else is ever opened.
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    state->tempName = ".tamsu-" + RandomSuffix();
    fd = OpenAtRetrying(state->folderFd, state->tempName.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetError(error,
             "cannot create a temporary file in " + folder.string() + ": " + ErrnoText(errno));
    return false;
  }

  // The answer keeps the owner and permissions of the file it replaces.
  struct stat old {};
  if (fstatat(state->folderFd, state->targetName.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; the file stays ours.
    }
    fchmod(fd, old.st_mode & 07777);
  }
  state->fd = fd;
  state->target = std::move(target);
  state->folder = std::move(folder);
  state_ = std::move(state);
  return true;
}

bool AtomicFileWriter::OpenStandardOutput(std::string* error) {
  if (state_) {
    SetError(error, "the file is already open");
    return false;
  }
  state_ = std::make_unique<State>();
  state_->fd = STDOUT_FILENO;
  state_->replaces = false;
  state_->ownsDescriptor = false;
  state_->target = "standard output";
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (!state_ || state_->fd < 0) return false;
  if (!state_->failure.empty()) return false;
  if (!WriteAll(state_->fd, bytes)) {
    const int code = errno;
    const std::string name = state_->replaces ? state_->TempPath() : state_->target.string();
    state_->failure = "cannot write " + name + ": " + ErrnoText(code);
    return false;
  }
  state_->written += static_cast<off_t>(bytes.size());
  if (state_->replaces && state_->written - state_->handedOn >= kStartWritingEvery) {
    StartWritingOut(state_->fd, state_->handedOn, state_->written - state_->handedOn);
    state_->handedOn = state_->written;
  }
  return true;
}

bool AtomicFileWriter::Commit(std::string* error, const FileIdentity* unchangedSince) {
  if (!state_ || state_->fd < 0) {
    SetError(error, "the file is not open");
    return false;
  }
  State& s = *state_;
  std::string failure = std::move(s.failure);
  if (!s.replaces) {
    // A device or a pipe: nothing to flush or rename.
    const int fd = s.fd;
    s.fd = -1;
    if (s.ownsDescriptor && CloseOnce(fd) != 0 && failure.empty()) {
      failure = "cannot write " + s.target.string() + ": " + ErrnoText(errno);
    }
    state_.reset();
    if (!failure.empty()) {
      SetError(error, std::move(failure));
      return false;
    }
    return true;
  }
  if (failure.empty() && SyncRetrying(s.fd) != 0) {
    failure = "cannot flush " + s.TempPath() + ": " + ErrnoText(errno);
  }
  const int fd = s.fd;
  s.fd = -1;
  if (CloseOnce(fd) != 0 && failure.empty()) {
    failure = "cannot write " + s.TempPath() + ": " + ErrnoText(errno);
  }
  if (failure.empty() && unchangedSince != nullptr && unchangedSince->known) {
    struct stat now {};
    if (fstatat(s.folderFd, s.targetName.c_str(), &now, 0) != 0 ||
        !(IdentityFromStat(now) == *unchangedSince)) {
      failure = s.target.string() + " was changed by another program while it was being converted";
    }
  }
  if (failure.empty() &&
      renameat(s.folderFd, s.tempName.c_str(), s.folderFd, s.targetName.c_str()) != 0) {
    failure = "cannot replace " + s.target.string() + ": " + ErrnoText(errno);
  }
  if (!failure.empty()) {
    unlinkat(s.folderFd, s.tempName.c_str(), 0);
    state_.reset();
    SetError(error, std::move(failure));
    return false;
  }
  // Makes the rename durable; failure only costs durability, not data.
  SyncRetrying(s.folderFd);
  state_.reset();
  return true;
}

void SetReplaceFileFailureForTesting(std::string reason) {
  ReplaceFailureForTesting() = std::move(reason);
}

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

bool FileExistsSafe(const std::filesystem::path& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

bool DeleteFileSafe(const std::filesystem::path& name) {
  if (name.empty()) return false;
  return unlink(name.c_str()) == 0;
}

std::filesystem::path ProgramPath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self;
}

std::filesystem::path PathFromText(std::u16string_view text) {
  return std::filesystem::path(Utf8FromText(text));
}

std::u16string TextFromPath(const std::filesystem::path& path) {
  return TextFromUtf8(path.native());
}

bool EscapePressed() {
  const EscapeProbe probe = escapeProbe.load(std::memory_order_relaxed);
  return probe != nullptr && probe();
}

void SetEscapeProbe(EscapeProbe probe) { escapeProbe.store(probe, std::memory_order_relaxed); }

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

void AdviseLargeBlock(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Advice is given for whole pages: those the block touches. A large block has its
  // own mapping, so the first page, shared with the allocator's header, is ours too; the
  // system then backs every aligned huge page of the mapping, the first one included.
  const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = start & ~(pageSize - 1);
  const uintptr_t last = (start + bytes + pageSize - 1) & ~(pageSize - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

void* AllocateLargeBlock(size_t bytes) {
  // Whole huge pages: a part of one at the end would be backed by small pages, each
  // costing a fault. Untouched memory costs nothing.
  constexpr size_t kHugePage = size_t{1} << 21;
  const size_t used = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  if (used < bytes || used > static_cast<size_t>(-1) - kHugePage) return nullptr;
  // Map a huge page more than needed, then give back what lies outside the aligned part.
  const size_t span = used + kHugePage;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t tail = aligned + used;
  if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), used, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, size_t bytes) {
  if (block == nullptr) return;
  constexpr size_t kHugePage = size_t{1} << 21;
  munmap(block, (bytes + kHugePage - 1) & ~(kHugePage - 1));
}

// ----- Holding back interruptions ----------------------------------------------

namespace {

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGQUIT);
  return set;
}

}  // namespace

static_assert(sizeof(sigset_t) <= 16 * sizeof(unsigned long long), "sigset_t must fit");

InterruptShield::InterruptShield() {
  const sigset_t block = InterruptSignals();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &block, &old);
  std::memcpy(saved_, &old, sizeof old);
}

InterruptShield::~InterruptShield() {
  // Restoring the mask delivers a signal that arrived meanwhile; its default
  // action then ends the program, after the file is complete.
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
