// A preloaded library that makes one chosen file-system call of a program fail,
// for the tests of what the program then leaves on disk. Linux only.
//
//   LD_PRELOAD=libtamsu_fault_shim.so TAMSU_FAULT=OP:N:ACTION[:PREFIX] program ...
//
// OP is open (openat too), read, write, fsync, close, rename (renameat too),
// new or iconv_open; the rule
// fires on the Nth such call (counted from 1) on a file whose name begins with
// PREFIX (any file when PREFIX is empty); for rename the new name counts, and
// iconv_open (setting up a conversion of texts) has no file. For new (the
// C++ allocation) the fourth field is a size instead: only allocations of at
// least that many bytes count, and the one that fires throws std::bad_alloc.
// ACTION is:
//   an errno name (EIO, ENOSPC, EINTR, EACCES, ENOMEM, EFBIG): the call fails
//     with it and does nothing; close is the exception: on Linux a close
//     interrupted by a signal has closed the file all the same, so the file
//     is closed and EINTR or the error returned;
//   short: read or write takes half the bytes asked for (at least one);
//   zero: read or write returns 0 and does nothing;
//   append: the line "x" is first appended to the file named by
//     TAMSU_FAULT_FILE, as another program would, and then the call runs;
//   shrink: the file named by TAMSU_FAULT_FILE is first cut short by its
//     last byte, as another program truncating it would, and then the call
//     runs;
//   rewrite: the first byte of the file named by TAMSU_FAULT_FILE is first
//     overwritten with "x" and its modification time put back, as a program
//     would that hides its change (same size, same time), and then the call
//     runs;
//   movefolder: the current folder is first renamed to its name with ".moved"
//     after it, as a user would while the program runs, and then the call
//     runs;
//   sigterm: SIGTERM is sent to the process first, as another program would
//     send it (whichever thread makes the call), and then the call runs;
//   sigkill: the process is killed (SIGKILL) before the call runs, at a point
//     chosen exactly, whatever the machine's speed;
//   sigkill-after: the call runs, and then the process is killed;
//   always: the call fails with ENOMEM, and so does every later one that
//     counts (memory that has run out for good, in every thread).
// Only the one call is touched (with always, the ones from it on); all others
// go through unchanged.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <new>

namespace {

enum Op { kOpen, kRead, kWrite, kFsync, kClose, kRename, kNew, kIconvOpen, kOpCount, kNoOp = -1 };
constexpr const char* kOpNames[kOpCount] = {"open",  "read",   "write", "fsync",
                                            "close", "rename", "new",   "iconv_open"};

enum Action {
  kErrno,
  kShort,
  kZero,
  kAppend,
  kShrink,
  kRewrite,
  kMoveFolder,
  kSignal,
  kKill,
  kKillAfter,
  kAlways
};

struct Rule {
  Op op = kNoOp;
  long nth = 0;
  Action action = kErrno;
  int error = 0;
  char prefix[256] = {};
};

Rule rule;
std::atomic<long> counts[kOpCount] = {};
size_t minimumBytes = 0;  // for new: the smallest allocation that counts
constexpr int kMaxFds = 65536;
bool watched[kMaxFds];  // descriptors of files whose name matches the prefix

int ErrnoByName(const char* name) {
  static const struct {
    const char* name;
    int value;
  } kErrnos[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EINTR", EINTR},  {"EACCES", EACCES},
                 {"ENOMEM", ENOMEM}, {"EFBIG", EFBIG},   {"EINVAL", EINVAL}};
  for (const auto& e : kErrnos) {
    if (strcmp(e.name, name) == 0) return e.value;
  }
  return 0;
}

__attribute__((constructor)) void ReadRule() {
  const char* spec = getenv("TAMSU_FAULT");
  if (spec == nullptr) return;
  char copy[512];
  snprintf(copy, sizeof copy, "%s", spec);
  char* fields[4] = {};
  int n = 0;
  for (char* p = copy; n < 4; ++n) {
    fields[n] = p;
    p = strchr(p, ':');
    if (p == nullptr) {
      ++n;
      break;
    }
    *p++ = '\0';
  }
  if (n < 3) return;
  for (int op = 0; op < kOpCount; ++op) {
    if (strcmp(fields[0], kOpNames[op]) == 0) rule.op = static_cast<Op>(op);
  }
  rule.nth = strtol(fields[1], nullptr, 10);
  if (strcmp(fields[2], "short") == 0) {
    rule.action = kShort;
  } else if (strcmp(fields[2], "zero") == 0) {
    rule.action = kZero;
  } else if (strcmp(fields[2], "append") == 0) {
    rule.action = kAppend;
  } else if (strcmp(fields[2], "shrink") == 0) {
    rule.action = kShrink;
  } else if (strcmp(fields[2], "rewrite") == 0) {
    rule.action = kRewrite;
  } else if (strcmp(fields[2], "movefolder") == 0) {
    rule.action = kMoveFolder;
  } else if (strcmp(fields[2], "sigterm") == 0) {
    rule.action = kSignal;
  } else if (strcmp(fields[2], "sigkill") == 0) {
    rule.action = kKill;
  } else if (strcmp(fields[2], "sigkill-after") == 0) {
    rule.action = kKillAfter;
  } else if (strcmp(fields[2], "always") == 0) {
    rule.action = kAlways;
    rule.error = ENOMEM;
  } else {
    rule.action = kErrno;
    rule.error = ErrnoByName(fields[2]);
    if (rule.error == 0) rule.op = kNoOp;
  }
  if (n > 3) snprintf(rule.prefix, sizeof rule.prefix, "%s", fields[3]);
  if (rule.op == kNew) minimumBytes = strtoul(rule.prefix, nullptr, 10);
}

bool NameMatches(const char* path) {
  if (path == nullptr) return false;
  const char* slash = strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  return strncmp(base, rule.prefix, strlen(rule.prefix)) == 0;
}

bool FdMatches(int fd) { return fd >= 0 && fd < kMaxFds && watched[fd]; }

// True when this call is the one the rule names.
bool Fires(Op op, bool matches) {
  if (rule.op != op || !matches) return false;
  const long count = ++counts[op];
  return rule.action == kAlways ? count >= rule.nth : count == rule.nth;
}

void AppendToWatchedFile() {
  const char* name = getenv("TAMSU_FAULT_FILE");
  if (name == nullptr) return;
  using OpenFn = int (*)(const char*, int, ...);
  static auto realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  using WriteFn = ssize_t (*)(int, const void*, size_t);
  static auto realWrite = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  const int fd = realOpen(name, O_WRONLY | O_APPEND);
  if (fd < 0) return;
  if (realWrite(fd, "x\r\n", 3) != 3) {
    // nothing more to do: the test sees the file unchanged
  }
  close(fd);
}

void ShrinkWatchedFile() {
  const char* name = getenv("TAMSU_FAULT_FILE");
  struct stat st {};
  if (name == nullptr || stat(name, &st) != 0 || st.st_size == 0) return;
  if (truncate(name, st.st_size - 1) != 0) {
    // nothing more to do: the test sees the file whole
  }
}

void RewriteWatchedFile() {
  const char* name = getenv("TAMSU_FAULT_FILE");
  if (name == nullptr) return;
  using OpenFn = int (*)(const char*, int, ...);
  static auto realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  using WriteFn = ssize_t (*)(int, const void*, size_t);
  static auto realWrite = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  struct stat before {};
  if (stat(name, &before) != 0) return;
  const int fd = realOpen(name, O_WRONLY);
  if (fd < 0) return;
  if (realWrite(fd, "x", 1) == 1) {
    const timespec times[2] = {before.st_atim, before.st_mtim};
    futimens(fd, times);
  }
  close(fd);
}

void MoveCurrentFolder() {
  char here[4096];
  if (getcwd(here, sizeof here - 8) == nullptr) return;
  char moved[4096 + 8];
  snprintf(moved, sizeof moved, "%s.moved", here);
  using RenameFn = int (*)(const char*, const char*);
  static auto realRename = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
  realRename(here, moved);
}

// Set when the call that runs now must be followed by SIGKILL.
thread_local bool killAfterCall = false;

// Runs the side effects of `append`, `shrink`, `rewrite`, `movefolder`,
// `sigterm` and `sigkill`; true when the call must then fail or be cut as the
// rule says.
bool Apply() {
  switch (rule.action) {
    case kAppend:
      AppendToWatchedFile();
      return false;
    case kShrink:
      ShrinkWatchedFile();
      return false;
    case kRewrite:
      RewriteWatchedFile();
      return false;
    case kMoveFolder:
      MoveCurrentFolder();
      return false;
    case kSignal:
      kill(getpid(), SIGTERM);
      return false;
    case kKill:
      kill(getpid(), SIGKILL);
      return false;
    case kKillAfter:
      killAfterCall = true;
      return false;
    default:
      return true;
  }
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Passes a call's result through, killing the process first when the rule
// said so for this call.
template <typename T>
T Done(T result) {
  if (killAfterCall) kill(getpid(), SIGKILL);
  return result;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  const bool matches = NameMatches(path);
  if (Fires(kOpen, matches) && Apply()) {
    errno = rule.error;
    return -1;
  }
  const int fd = real(path, flags, mode);
  if (fd >= 0 && fd < kMaxFds) watched[fd] = matches;
  return Done(fd);
}

ssize_t read(int fd, void* buffer, size_t size) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (Fires(kRead, FdMatches(fd)) && Apply()) {
    if (rule.action == kZero) return 0;
    if (rule.action == kShort) return real(fd, buffer, size > 1 ? size / 2 : size);
    errno = rule.error;
    return -1;
  }
  return Done(real(fd, buffer, size));
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (Fires(kWrite, FdMatches(fd)) && Apply()) {
    if (rule.action == kZero) return 0;
    if (rule.action == kShort) return real(fd, buffer, size > 1 ? size / 2 : size);
    errno = rule.error;
    return -1;
  }
  return Done(real(fd, buffer, size));
}

int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  if (Fires(kFsync, FdMatches(fd)) && Apply()) {
    errno = rule.error;
    return -1;
  }
  return Done(real(fd));
}

int close(int fd) {
  static auto real = Next<int (*)(int)>("close");
  const bool matches = FdMatches(fd);
  if (fd >= 0 && fd < kMaxFds) watched[fd] = false;
  if (Fires(kClose, matches) && Apply()) {
    real(fd);
    errno = rule.error;
    return -1;
  }
  return Done(real(fd));
}

int openat(int folder, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  const bool matches = NameMatches(path);
  if (Fires(kOpen, matches) && Apply()) {
    errno = rule.error;
    return -1;
  }
  const int fd = real(folder, path, flags, mode);
  if (fd >= 0 && fd < kMaxFds) watched[fd] = matches;
  return Done(fd);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (Fires(kRename, NameMatches(to)) && Apply()) {
    errno = rule.error;
    return -1;
  }
  return Done(real(fromFolder, from, toFolder, to));
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (Fires(kRename, NameMatches(to)) && Apply()) {
    errno = rule.error;
    return -1;
  }
  return Done(real(from, to));
}

iconv_t iconv_open(const char* to, const char* from) {
  static auto real = Next<iconv_t (*)(const char*, const char*)>("iconv_open");
  if (Fires(kIconvOpen, true) && Apply()) {
    errno = rule.error;
    return reinterpret_cast<iconv_t>(-1);
  }
  return real(to, from);
}

}  // extern "C"

// The program's allocations: the C++ runtime's own is found behind this one.
void* operator new(size_t size) {
  static auto real = Next<void* (*)(size_t)>("_Znwm");
  if (Fires(kNew, size >= minimumBytes) && Apply()) throw std::bad_alloc();
  return real(size);
}
