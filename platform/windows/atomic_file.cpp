// Writing a file atomically with the wide-character file API: the temporary
// beside the target is moved over it, retried while a scanner holds the old
// file.

#include "platform/atomic_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/interrupts.h"
#include "platform/windows/file_calls.h"

using platform_internal::IsReservedDeviceName;
using platform_internal::PathUtf8;
using platform_internal::SetError;
using platform_internal::SystemMessage;

namespace {

// Only touched by tests, from one thread.
std::string& ReplaceFailureForTesting() {
  // Non-empty makes every Open fail with this text; SetReplaceFileFailureForTesting sets it.
  static std::string reason;
  return reason;
}

// A name for the temporary file beside `target`: short whatever the target's
// name, so that it fits wherever the target's own name does.
std::wstring TemporaryName(const std::filesystem::path& target, unsigned attempt) {
  // Atomic, so concurrent calls mix in different counter values.
  static std::atomic<uint64_t> counter{0};
  uint64_t x = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
               ((counter.fetch_add(1) + attempt) * 0x9E3779B97F4A7C15ull);
  // These rounds spread every input bit across the word, so near-identical tick, process and
  // counter values still give unrelated names.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static constexpr wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  // Ten base-36 digits, lowest first: about 3.7e15 names, each 17 characters with the prefix.
  std::wstring suffix(10, L'x');
  for (wchar_t& c : suffix) {
    c = kChars[x % 36];
    x /= 36;
  }
  std::filesystem::path folder = target.parent_path();
  // An empty parent means the current folder, so the temporary always sits on the target's own
  // volume, where a rename can replace it.
  if (folder.empty()) folder = L".";
  return (folder / (L".tamsu-" + suffix)).wstring();
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 1 GiB per call, so the count fits in a DWORD.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      // Nothing taken and no error: it would loop for ever.
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    // A short write moves on by what was taken; the loop writes the rest.
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

struct AtomicFileWriter::State {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool replaces = true;    ///< a temporary is renamed over the target
  bool ownsHandle = true;  ///< false for the standard output
  std::wstring tempName;   ///< when replacing
  std::filesystem::path target;
  // Kept so that later writes are refused and Commit reports the first cause.
  std::string failure;  ///< the first failure of a write
  /// Held while a temporary exists: an interrupted run leaves no temporary.
  std::optional<InterruptShield> shield;
};

AtomicFileWriter::AtomicFileWriter() = default;

// Reached with state_ still set only when Commit never ran: the handle is closed first, and then
// the unfinished temporary is deleted.
AtomicFileWriter::~AtomicFileWriter() {
  if (!state_) return;
  if (state_->file != INVALID_HANDLE_VALUE && state_->ownsHandle) CloseHandle(state_->file);
  if (state_->replaces) DeleteFileW(state_->tempName.c_str());
}

bool AtomicFileWriter::Replaces() const { return state_ && state_->replaces; }

bool AtomicFileWriter::Open(const std::filesystem::path& path, std::string* error,
                            NonRegularTarget others) {
  // A writer opens once; Commit clears state_, after which it may open again.
  if (state_) {
    SetError(error, "the file is already open");
    return false;
  }
  if (!ReplaceFailureForTesting().empty()) {
    SetError(error, ReplaceFailureForTesting());
    return false;
  }
  if (!path.has_filename()) {
    SetError(error, "not a file name: " + PathUtf8(path));
    return false;
  }
  if (IsReservedDeviceName(path) && others == NonRegularTarget::Refuse) {
    SetError(error, PathUtf8(path) + " is " + NameOfFileKind(FileKind::Device));
    return false;
  }
  // Reached for device names only when `others` allows them.
  if (IsReservedDeviceName(path)) {
    // A device, not a file to replace: the answer goes into it, as cmd's >
    // would (a temporary could never be renamed over it).
    HANDLE device = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
      SetError(error, "cannot open " + PathUtf8(path) + ": " + SystemMessage(GetLastError()));
      return false;
    }
    state_ = std::make_unique<State>();
    state_->file = device;
    // No temporary: Commit only closes the handle, and the destructor deletes nothing.
    state_->replaces = false;
    state_->target = path;
    return true;
  }
  const FileKind kind = KindOfFile(path);
  if (kind != FileKind::Missing && kind != FileKind::Regular) {
    SetError(error, PathUtf8(path) + " is " + NameOfFileKind(kind));
    return false;
  }
  // Refused here, before any temporary is created or written.
  if (kind == FileKind::Regular && IsReadOnlyFile(path)) {
    SetError(error, PathUtf8(path) + " is read-only");
    return false;
  }
  // From before the temporary exists until it is renamed or removed.
  auto state = std::make_unique<State>();
  // The shield goes up before CreateFileW, so there is no moment when a temporary exists
  // unguarded.
  state->shield.emplace();
  std::wstring tempName;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD code = 0;
  // Up to 100 names. CREATE_NEW never opens an existing file; only a name clash tries again, and
  // any other error stops at once.
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    tempName = TemporaryName(path, attempt);
    // Share mode 0: no other program can open the temporary while it is written.
    file = CreateFileW(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      code = GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = L".";
    SetError(error,
             "cannot create a temporary file in " + PathUtf8(folder) + ": " + SystemMessage(code));
    return false;
  }
  state->file = file;
  state->tempName = std::move(tempName);
  state->target = path;
  // Stored only on success; on failure the local state is dropped, and its shield with it.
  state_ = std::move(state);
  return true;
}

bool AtomicFileWriter::OpenStandardOutput(std::string* error) {
  if (state_) {
    SetError(error, "the file is already open");
    return false;
  }
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || out == nullptr) {
    SetError(error, "there is no standard output");
    return false;
  }
  state_ = std::make_unique<State>();
  state_->file = out;
  state_->replaces = false;
  state_->ownsHandle = false;
  state_->target = L"standard output";
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (!state_ || state_->file == INVALID_HANDLE_VALUE) return false;
  // After one failed write every later write is refused, even one that would succeed.
  if (!state_->failure.empty()) return false;
  if (!WriteAll(state_->file, bytes)) {
    const std::string name =
        state_->replaces ? PathUtf8(state_->tempName) : PathUtf8(state_->target);
    state_->failure = "cannot write " + name + ": " + SystemMessage(GetLastError());
    return false;
  }
  return true;
}

bool AtomicFileWriter::Commit(std::string* error, const FileIdentity* unchangedSince) {
  if (!state_ || state_->file == INVALID_HANDLE_VALUE) {
    SetError(error, "the file is not open");
    return false;
  }
  State& s = *state_;
  // Commit always resets state_, so the failure is moved out first.
  std::string failure = std::move(s.failure);
  if (!s.replaces) {
    // The standard output is not closed; that handle belongs to the process.
    if (s.ownsHandle) CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
    state_.reset();
    if (!failure.empty()) {
      SetError(error, std::move(failure));
      return false;
    }
    return true;
  }
  // Flushed before the rename, so the target's name only ever points at data that has reached the
  // disk.
  if (failure.empty() && !FlushFileBuffers(s.file)) {
    failure = "cannot flush " + PathUtf8(s.tempName) + ": " + SystemMessage(GetLastError());
  }
  CloseHandle(s.file);
  s.file = INVALID_HANDLE_VALUE;
  // Only a known identity is compared; the target's current identity must equal the one given, or
  // the temporary is discarded.
  if (failure.empty() && unchangedSince != nullptr && unchangedSince->known &&
      !(IdentityOfFile(s.target) == *unchangedSince)) {
    failure = PathUtf8(s.target) + " was changed by another program while it was being converted";
  }
  if (failure.empty()) {
    // A virus scanner or indexer may hold the old file for a moment.
    bool moved = false;
    DWORD code = 0;
    // Up to 10 tries 50 ms apart, about half a second at most, and only for access-denied or
    // sharing errors; any other error stops at once.
    for (int attempt = 0; attempt < 10 && !moved; ++attempt) {
      moved = MoveFileExW(s.tempName.c_str(), s.target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      if (!moved) {
        code = GetLastError();
        if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) break;
        Sleep(50);
      }
    }
    if (!moved) failure = "cannot replace " + PathUtf8(s.target) + ": " + SystemMessage(code);
  }
  if (!failure.empty()) {
    // On any failure the temporary is removed and the target is left as it was.
    DeleteFileW(s.tempName.c_str());
    state_.reset();
    SetError(error, std::move(failure));
    return false;
  }
  // After the rename the temporary's name is gone; clearing state_ keeps the destructor from
  // deleting anything.
  state_.reset();
  return true;
}

void SetReplaceFileFailureForTesting(std::string reason) {
  // An empty reason switches the seam off.
  ReplaceFailureForTesting() = std::move(reason);
}
