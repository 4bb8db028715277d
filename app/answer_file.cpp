// AnswerFile: the answer's bytes to a file as they are built, on a thread of
// their own, replaced atomically at the end.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "app/AnswerFile.h"
#include "drawing/JwwGaibu.h"
#include "platform/paths.h"

namespace {
// Why writing the answer failed, from what was thrown while it was converted
// and written.
std::string ReasonOfFailure(const std::exception_ptr& failure, AnswerFault& fault) {
  fault = AnswerFault::Failed;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    fault = AnswerFault::Memory;
    return "not enough memory to write the answer";
  } catch (const std::length_error&) {
    fault = AnswerFault::Memory;
    return "not enough memory to write the answer";
  } catch (const ConverterUnavailable& e) {
    fault = AnswerFault::Encoding;
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "the answer could not be written";
}
}  // namespace

AnswerFile::AnswerFile(bool utf8) : encoder_(utf8) {}

AnswerFile::~AnswerFile() {
  StopWriter(true);  // what it would still write no longer matters
}

bool AnswerFile::Open(const std::filesystem::path& path, const FileIdentity* unchangedSince) {
  path_ = path;
  unchangedSince_ = unchangedSince;
  before_ = KindOfFile(path);
  std::string error;
  file_.emplace();
  open_ = file_->Open(path, &error);
  if (!open_) Failed(std::move(error), AnswerFault::Failed);
  return open_;
}

bool AnswerFile::OpenStandardOutput() {
  // After whatever stdio holds for it.
  std::string error = "cannot write to standard output";
  if (std::fflush(stdout) == 0) {
    file_.emplace();
    open_ = file_->OpenStandardOutput(&error);
  }
  if (!open_) Failed(std::move(error), AnswerFault::Failed);
  return open_;
}

void AnswerFile::Failed(std::string reason, AnswerFault fault) {
  open_ = false;
  file_.reset();  // the temporary goes
  // Read-only first: making a file read-only changes its change time too.
  if (!path_.empty() && IsReadOnlyFile(path_)) {
    fault = AnswerFault::ReadOnly;
  } else if (!path_.empty() && unchangedSince_ != nullptr && unchangedSince_->known &&
             !(IdentityOfFile(path_) == *unchangedSince_)) {
    fault = AnswerFault::Changed;
  }
  fault_ = fault;
  error_ = std::move(reason);
  // The file at the path, the host's input, is exactly as it was: the
  // answer went to a temporary that is gone.
  if (before_ == FileKind::Regular) {
    error_ += " (" + Utf8FromText(TextFromPath(path_.filename())) + " is unchanged)";
  }
}

void AnswerFile::WriteNow(std::string_view lines) {
  if (failure_ || !file_) return;
  try {
    AtomicFileWriter& file = *file_;
    encoder_.Encode(lines, [&file](std::string_view bytes) { return file.Write(bytes); });
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void AnswerFile::Write(std::string_view lines) {
  if (!open_) return;
  if (!Replaces() || lines.size() > 2 * AnswerEncoder::kPieceBytes) {
    // A device, a FIFO or the standard output gets the whole answer at the
    // end; an answer built whole is written as it stands, not copied into
    // the ring. Either goes after what waits.
    Drain();
    WriteNow(lines);
    return;
  }
  if (!writer_.joinable()) {
    // The first piece starts the writing thread.
    try {
      writer_ = std::thread([this] { WritePieces(); });
    } catch (const std::system_error&) {
      // No thread to be had: the pieces are written here and now.
      WriteNow(lines);
      return;
    }
  }
  std::unique_lock<std::mutex> held(lock_);
  changed_.wait(held, [this] { return waiting_ < ring_.size(); });
  // The answer is given up: what is built from here on goes nowhere.
  if (failed_) return;
  // The slot taken was written out before: its buffer is reused.
  const size_t slot = (first_ + waiting_) % ring_.size();
  held.unlock();
  // Pieces differ by the length of the line that ends them: room for one a
  // little longer, so that a slot is allocated once, not again for each
  // piece longer than all before.
  std::string& buffer = ring_[slot];
  if (buffer.capacity() < lines.size()) buffer.reserve(lines.size() + lines.size() / 8);
  buffer.assign(lines);
  held.lock();
  ++waiting_;
  held.unlock();
  changed_.notify_all();
}

void AnswerFile::WritePieces() {
  std::unique_lock<std::mutex> held(lock_);
  for (;;) {
    changed_.wait(held, [this] { return waiting_ > 0 || closing_; });
    if (waiting_ == 0 || abandoned_) return;
    // The building thread fills other slots while this one is written.
    const std::string& text = ring_[first_];
    held.unlock();
    WriteNow(text);
    held.lock();
    failed_ = failure_ != nullptr;
    first_ = (first_ + 1) % ring_.size();
    --waiting_;
    changed_.notify_all();
  }
}

void AnswerFile::Drain() noexcept {
  std::unique_lock<std::mutex> held(lock_);
  changed_.wait(held, [this] { return waiting_ == 0; });
}

void AnswerFile::StopWriter(bool abandon) noexcept {
  if (!writer_.joinable()) return;
  {
    const std::lock_guard<std::mutex> held(lock_);
    closing_ = true;
    abandoned_ = abandon;
  }
  changed_.notify_all();
  writer_.join();
}

void AnswerFile::Fail(std::exception_ptr why) noexcept {
  StopWriter(true);
  if (!failure_) failure_ = std::move(why);
}

bool AnswerFile::Commit() {
  if (!open_) {
    if (error_.empty()) Failed("the file is not open", AnswerFault::Failed);
    return false;
  }
  StopWriter(false);
  if (failure_) {  // bad_alloc, length_error: no room for a piece; no converter
    AnswerFault fault = AnswerFault::Failed;
    std::string reason = ReasonOfFailure(failure_, fault);
    Failed(std::move(reason), fault);
    return false;
  }
  std::string error;
  if (!file_->Commit(&error, unchangedSince_)) {
    Failed(std::move(error), AnswerFault::Failed);
    return false;
  }
  open_ = false;
  file_.reset();
  return true;
}

bool WriteAnswer(TJGdata& jg, AnswerFile& file, const std::function<bool()>& build) {
  // Only a file that is replaced takes the answer as it is built.
  if (file.Replaces()) jg.StreamAnswerTo(&file);
  struct Detach {
    TJGdata& jg;
    ~Detach() { jg.StreamAnswerTo(nullptr); }
  } detach{jg};
  // Given up: the file's temporary goes with it, and the path keeps its bytes.
  if (!build()) return false;
  jg.StreamAnswerTo(nullptr);
  bool finished = false;
  try {
    finished = jg.FinishAnswer(file);
  } catch (...) {
    file.Fail(std::current_exception());
    finished = true;  // Commit says why
  }
  return finished && file.Commit();
}

bool WriteAnswerFile(TJGdata& jg, const std::filesystem::path& path,
                     const std::function<bool()>& build, std::string* error,
                     const FileIdentity* unchangedSince) {
  AnswerFile file(jg.MojiCode);
  if (!file.Open(path, unchangedSince)) {
    if (error != nullptr) *error = file.Error();
    return false;
  }
  if (WriteAnswer(jg, file, build)) return true;
  if (error != nullptr && file.Fault() != AnswerFault::None) *error = file.Error();
  return false;
}

bool SaveAnswerFile(TJGdata& jg, const std::filesystem::path& path, std::string* error,
                    const FileIdentity* unchangedSince) {
  return WriteAnswerFile(
      jg, path, [] { return true; }, error, unchangedSince);
}
