// The system calls the POSIX file services share, retried where a signal
// interrupts them, and where writing to a path goes. Internal to platform/.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/files.h"

namespace platform_internal {

/// The system's text for an errno value.
std::string ErrnoText(int code);

/// Stores `text` in `error` when given.
void SetError(std::string* error, std::string text);

/// open(), retried when a signal interrupts it.
int OpenRetrying(const char* name, int flags, mode_t mode = 0);

/// Closes `fd`. On Linux the descriptor is gone even when close reports EINTR,
/// so it is not closed again (that could close another file); after a
/// successful fsync an interrupted close loses nothing.
int CloseOnce(int fd);

/// The identity of the file `st` describes.
FileIdentity IdentityFromStat(const struct stat& st);

/// How a path names an open descriptor: /proc/<pid>/fd/N (and a thread's
/// /proc/<pid>/task/<tid>/fd/N), which /dev/stdout, /dev/stderr, /dev/fd/N and
/// /proc/self/fd/N come to. Such a path stands for a file opened by someone
/// (the shell's redirection, most often): replacing the file it leads to would
/// throw away what the opener meant, so it is written into.
struct NamedDescriptor {
  bool named = false;  ///< the path is a descriptor's
  int own = -1;        ///< the descriptor, when it is one of this program's
};

/// Where writing to `path` goes: the file at the end of its symbolic links (a
/// dangling link's target is the file to create; the link itself is never
/// replaced), or the descriptor it names. False, with a reason, for a loop of
/// links.
bool ResolveTarget(const std::filesystem::path& path, std::filesystem::path& target,
                   NamedDescriptor& descriptor, std::string* error);

}  // namespace platform_internal
