// Writing a file atomically: a temporary beside it, flushed and renamed over
// it, so that a failed or interrupted run leaves the old file or the whole new
// one. One implementation per platform (posix/atomic_file.cpp,
// windows/atomic_file.cpp); ReplaceFileAtomically is portable (atomic_file.cpp).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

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
