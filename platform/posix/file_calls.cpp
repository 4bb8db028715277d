// The system calls the POSIX file services share, and where writing to a path
// goes (symbolic links and named descriptors followed).
#include "platform/posix/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace platform_internal {

std::string ErrnoText(int code) { return std::generic_category().message(code); }

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

int OpenRetrying(const char* name, int flags, mode_t mode) {
  for (;;) {
    const int fd = open(name, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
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

namespace {

// Whether `path` names an open descriptor, and which of ours it is.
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

}  // namespace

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

}  // namespace platform_internal
