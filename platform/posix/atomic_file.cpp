// Writing a file atomically with POSIX calls: the temporary is made, renamed
// and removed relative to its folder, opened once.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "platform/interrupts.h"
#include "platform/posix/file_calls.h"

using platform_internal::CloseOnce;
using platform_internal::ErrnoText;
using platform_internal::IdentityFromStat;
using platform_internal::NamedDescriptor;
using platform_internal::OpenRetrying;
using platform_internal::ResolveTarget;
using platform_internal::SetError;

namespace {

// Only touched by tests, from one thread.
std::string& ReplaceFailureForTesting() {
  static std::string reason;
  return reason;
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

int SyncRetrying(int fd) {
  for (;;) {
    const int result = fsync(fd);
    if (result == 0 || errno != EINTR) return result;
  }
}

}  // namespace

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
