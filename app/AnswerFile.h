// The answer file: a sink (drawing/AnswerSink.h) that writes the answer's
// bytes over a file, or into a device, a FIFO or the standard output, as the
// model builds it. It owns the encoding, the writing thread, the holding back
// of interrupts while its temporary exists, and the atomic replacement.
#pragma once

#include <array>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "drawing/AnswerSink.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

class TJGdata;

/// Why an answer file was not written.
enum class AnswerFault {
  None,
  ReadOnly,  ///< the file at the path is read-only
  Changed,   ///< the file was no longer the one that was read (`unchangedSince`)
  Memory,    ///< no memory for a piece of the answer
  Encoding,  ///< no converter to the ANSI code page
  Failed,    ///< anything else: opening, writing, flushing or renaming failed
};

/// Writes one answer. Open, then Write the lines as they come (pieces go out
/// on a thread of their own while the next are built, through a ring of two
/// reused buffers), then Commit; destroyed without a successful Commit, it
/// leaves whatever stood at the path as it was and no temporary. A failure
/// while writing is kept and said by Commit; what comes after it goes
/// nowhere. Open, Commit and the destructor run on the building thread.
class AnswerFile final : public AnswerSink {
 public:
  explicit AnswerFile(bool utf8);
  ~AnswerFile() override;
  AnswerFile(const AnswerFile&) = delete;
  AnswerFile& operator=(const AnswerFile&) = delete;

  /// Opens `path`. With `unchangedSince` (the identity of the file read),
  /// the answer is given up at Commit when the file is no longer that one.
  bool Open(const std::filesystem::path& path, const FileIdentity* unchangedSince = nullptr);
  /// Writes to the standard output (after what stdio holds for it).
  bool OpenStandardOutput();
  /// True when a file is replaced: its answer may go out as it is built. A
  /// device, a FIFO or the standard output gets the answer once it is whole,
  /// so that an answer given up half-way never reaches a reader.
  bool Replaces() const { return file_ && file_->Replaces(); }
  void Write(std::string_view lines) override;
  /// Writes what waits, then puts the file in place. False, with Fault()
  /// and Error(), when anything failed since Open.
  bool Commit();
  /// Gives the answer up for `why` (what was thrown while a piece was
  /// handed on): Commit then fails with it.
  void Fail(std::exception_ptr why) noexcept;

  AnswerFault Fault() const { return fault_; }
  /// Why, in English, ending with "(NAME is unchanged)" when a regular file
  /// stood at the path.
  const std::string& Error() const { return error_; }

 private:
  /// Records why the answer was not written: the reason, the fault found
  /// at the path, and that the file there keeps its bytes.
  void Failed(std::string reason, AnswerFault fault);
  void WriteNow(std::string_view lines);  ///< encodes and writes on the calling thread
  void WritePieces();                     ///< the writing thread's loop
  void StopWriter(bool abandon) noexcept;
  /// Waits until every piece handed on is written; afterwards the building
  /// thread may touch the writing thread's members until it hands on more.
  void Drain() noexcept;

  AnswerEncoder encoder_;
  std::optional<AtomicFileWriter> file_;  ///< empty once given up: the temporary is gone
  std::filesystem::path path_;
  FileKind before_ = FileKind::Missing;  ///< what stood at the path when it was opened
  const FileIdentity* unchangedSince_ = nullptr;
  bool open_ = false;
  AnswerFault fault_ = AnswerFault::None;
  std::string error_;
  /// What stopped the writing, kept as the exception itself: recording it
  /// must not need memory. Once set, what is written goes nowhere.
  std::exception_ptr failure_;

  // The pieces wait in a small ring whose buffers are reused, so that the
  // answer never takes more than kRingPieces pieces beside the one being
  // built. While pieces wait or are written, encoder_, file_ and failure_
  // are the writing thread's; the building thread touches them only once
  // the ring is drained.
  static constexpr size_t kRingPieces = 2;
  std::array<std::string, kRingPieces> ring_;
  size_t first_ = 0;     ///< the ring's oldest piece, the one being written
  size_t waiting_ = 0;   ///< pieces handed on and not yet written
  bool failed_ = false;  ///< failure_ is set
  bool closing_ = false;
  bool abandoned_ = false;  ///< closing without writing what waits
  std::mutex lock_;         ///< guards first_, waiting_, failed_, closing_, abandoned_
  std::condition_variable changed_;
  std::thread writer_;
};

/// Builds the answer with `build` and writes it to `file` as it is made
/// (all at once to a device, a FIFO or the standard output). False when
/// `build` returns false (it could not make the answer; nothing is written
/// and the file says no fault), when StopJwwGaibu gave the answer up, or
/// when the file fails (its Fault() and Error() say why).
bool WriteAnswer(TJGdata& jg, AnswerFile& file, const std::function<bool()>& build);

/// WriteAnswer to the file at `path`: false with the reason in `error` when
/// it cannot be opened or written (`error` is left alone when `build` gives
/// up). For tests and tools.
bool WriteAnswerFile(TJGdata& jg, const std::filesystem::path& path,
                     const std::function<bool()>& build, std::string* error = nullptr,
                     const FileIdentity* unchangedSince = nullptr);

/// WriteAnswerFile of the answer the buffer holds: the whole answer built
/// before, or "hq" when it has no line.
bool SaveAnswerFile(TJGdata& jg, const std::filesystem::path& path, std::string* error = nullptr,
                    const FileIdentity* unchangedSince = nullptr);
