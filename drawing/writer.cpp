// The output buffer of TJGdata and the writer of the answer file: S_Init,
// SendMem, the comment and area lines, SaveTempFile.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <system_error>

#include "drawing/JwwGaibu.h"
#include "platform/ascii_runs.h"
#include "platform/paths.h"
#include "util/MyFunc.h"

namespace {
constexpr char kLineEnd[] = "\r\n";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kEmptyAnswer[] = "hq\r\n";
constexpr char16_t kDefaultFont[] = u"<ＭＳ ゴシック>";
// An answer in the ANSI code page is converted and written this many bytes
// at a time, through one small buffer.
constexpr size_t kAnsiPiece = size_t{1} << 20;
// An int32_t takes at most 11 chars.
constexpr size_t kIntegerRoom = 11;

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Calls `write` with the ANSI code page bytes of the UTF-8 `text`, piece by
// piece; stops and returns false as soon as `write` does.
template <typename Write>
bool ForEachAnsiPiece(std::string_view text, std::string& piece, size_t pieceBytes, Write&& write) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.size(), start + pieceBytes);
    // Cut before an ASCII byte, never inside a character.
    while (end < text.size() && !IsAscii(text[end])) ++end;
    const std::string_view slice = text.substr(start, end - start);
    // Most pieces of an answer hold no text, and ASCII reads the same in the
    // code page: written as they stand, without a copy.
    if (ascii_runs::AsciiPrefix(slice.data(), slice.size()) == slice.size()) {
      if (!write(slice)) return false;
    } else {
      piece.clear();
      AppendAnsiEncodedFromUtf8(slice, piece);
      if (!write(std::string_view(piece))) return false;
    }
    start = end;
  }
  return true;
}
}  // namespace

// ----- Building a line in place ----------------------------------------------

void TJGdata::BeginLine() { lineStart_ = t_Mem.size(); }

void TJGdata::EndLine() {
  t_Mem.append(kLineEnd, 2);
  ++t_MemN;
  if (answerStream_ != nullptr && t_Mem.size() >= AnswerPieceBytes) HandOnPiece(*answerStream_);
}

void TJGdata::AppendText(std::u16string_view s) {
  // Keywords and numbers are ASCII: copied byte by byte without the encoder.
  size_t ascii = 0;
  while (ascii < s.size() && s[ascii] < 0x80) ++ascii;
  const size_t at = t_Mem.size();
  t_Mem.resize(at + ascii);
  for (size_t k = 0; k < ascii; ++k) t_Mem[at + k] = static_cast<char>(s[k]);
  if (ascii < s.size()) AppendUtf8FromText(s.substr(ascii), t_Mem);
}

void TJGdata::AppendDigits(int32_t v) {
  const size_t at = t_Mem.size();
  t_Mem.resize(at + kIntegerRoom);
  char* const start = t_Mem.data() + at;
  const char* end = std::to_chars(start, start + kIntegerRoom, v).ptr;
  t_Mem.resize(at + static_cast<size_t>(end - start));
}

void TJGdata::AppendNumber(double v) { AppendNumbers({v}); }

void TJGdata::AppendInteger(int32_t v) {
  if (t_Mem.size() > lineStart_) t_Mem.push_back(' ');
  AppendDigits(v);
}

void TJGdata::AppendNumbers(std::initializer_list<double> values) {
  const size_t at = t_Mem.size();
  const bool blank = at > lineStart_;
  // Room for all of them at once: each number goes straight into the line,
  // and what room is left over goes at the end.
  t_Mem.resize(at + values.size() * NumberTexts::kNumberRoom + NumberTexts::kSlack);
  char* const start = t_Mem.data() + at;
  const char* end = numberTexts_.Write(start, values.begin(), values.size(), blank);
  t_Mem.resize(at + static_cast<size_t>(end - start));
}

void TJGdata::AppendHex(uint32_t v) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[8];
  int n = 0;
  do {
    digits[n++] = kDigits[v & 0xF];
    v >>= 4;
  } while (v != 0);
  while (n > 0) t_Mem.push_back(digits[--n]);
}

// ----- Buffer operations -----------------------------------------------------

void TJGdata::S_Init() {
  w_FlgLGrp = w_FlgLay = w_FlgCol = w_FlgLtp = w_FlgWid = true;
  w_FlgMjs = w_FlgMbs = w_FlgFont = w_FlgPCol = w_FlgSCol = true;
  w_LGrp = 0;
  w_Lay = 0;
  w_Col = 1;
  w_Ltp = 1;
  w_Wid = 0;
  w_Mjs = 1;
  w_MjsW = 2.0;
  w_MjsH = 2.0;
  w_MjsD = 0.0;
  w_MjsC = 1;
  w_Mbs = 0;
  w_Font = kDefaultFont;
  w_PtCol = 1;
  w_SlCol = 0;
}

void TJGdata::SendMem(std::u16string_view s) {
  BeginLine();
  AppendText(s);
  EndLine();
}

void TJGdata::S_Comment(std::u16string_view s) {
  BeginLine();
  t_Mem.append("h#");
  AppendText(s);
  EndLine();
}

void TJGdata::S_Area() {
  BeginLine();
  t_Mem.append("hn");
  AppendNumbers({AreaX1, AreaY1, AreaX2, AreaY2});
  EndLine();
}

// ----- The answer file -------------------------------------------------------

std::string TJGdata::AnswerBytes() const {
  // An empty buffer answers "hq": the host then treats the run as not executed.
  const std::string_view text = t_MemN == 0 ? std::string_view(kEmptyAnswer) : t_Mem;
  std::string bytes;
  if (MojiCode) {
    bytes.reserve(text.size() + 3);
    bytes.append(kByteOrderMark);
    bytes.append(text);
  } else {
    bytes.reserve(text.size());  // no character takes more bytes in CP932 than in UTF-8
    std::string piece;
    ForEachAnsiPiece(text, piece, kAnsiPiece, [&bytes](std::string_view converted) {
      bytes.append(converted);
      return true;
    });
  }
  return bytes;
}

void TJGdata::WriteOutAnswer(AnswerStream& stream, std::string_view text, size_t pieceBytes) {
  // A file that could not be opened again after a restart fails at the end,
  // and so does a stream whose writing has already failed.
  if (!stream.file || stream.failure) return;
  AtomicFileWriter& file = *stream.file;
  if (MojiCode) {
    if (!stream.started) file.Write(kByteOrderMark);
    if (!text.empty()) file.Write(text);
  } else {
    ForEachAnsiPiece(text, stream.piece, pieceBytes,
                     [&file](std::string_view converted) { return file.Write(converted); });
  }
  stream.started = true;
}

void TJGdata::MakeRoomForPiece() {
  // Room for a piece and the line that ends it, so that the buffer is
  // allocated once.
  try {
    t_Mem.reserve(t_Mem.size() + AnswerPieceBytes + AnswerPieceBytes / 8);
  } catch (const std::bad_alloc&) {
    // Only the room is missing: the buffer grows as the lines come.
  }
}

void TJGdata::HandOnPiece(AnswerStream& stream) {
  if (!stream.writer.joinable()) {
    // The first piece starts the writing thread.
    try {
      stream.writer = std::thread([this, &stream] { WritePieces(stream); });
    } catch (const std::system_error&) {
      // No thread to be had: this piece is written here and now.
      try {
        WriteOutAnswer(stream, t_Mem, t_Mem.size());
      } catch (...) {
        if (!stream.failure) stream.failure = std::current_exception();
      }
      stream.failed = stream.failure != nullptr;
      t_Mem.clear();
      return;
    }
  }
  std::unique_lock<std::mutex> held(stream.lock);
  stream.changed.wait(held, [&stream] { return stream.waiting < stream.ring.size(); });
  if (stream.failed) {
    // The answer is given up: what is built from here on goes nowhere.
    t_Mem.clear();
    return;
  }
  // The buffer of the slot taken was written out before: it is emptied and
  // built on next, so that no piece is allocated again.
  const size_t slot = (stream.first + stream.waiting) % stream.ring.size();
  stream.ring[slot].swap(t_Mem);
  ++stream.waiting;
  held.unlock();
  stream.changed.notify_all();
  t_Mem.clear();
  MakeRoomForPiece();
}

void TJGdata::WritePieces(AnswerStream& stream) {
  std::unique_lock<std::mutex> held(stream.lock);
  for (;;) {
    stream.changed.wait(held, [&stream] { return stream.waiting > 0 || stream.closing; });
    if (stream.waiting == 0 || stream.abandoned) return;
    // The building thread fills other slots while this one is written.
    const std::string& text = stream.ring[stream.first];
    held.unlock();
    try {
      WriteOutAnswer(stream, text, text.size());
    } catch (...) {
      if (!stream.failure) stream.failure = std::current_exception();
    }
    held.lock();
    stream.failed = stream.failure != nullptr;
    stream.first = (stream.first + 1) % stream.ring.size();
    --stream.waiting;
    stream.changed.notify_all();
  }
}

void TJGdata::DrainPieces(AnswerStream& stream) noexcept {
  std::unique_lock<std::mutex> held(stream.lock);
  stream.changed.wait(held, [&stream] { return stream.waiting == 0; });
}

void TJGdata::StopWriter(AnswerStream& stream, bool abandon) noexcept {
  if (!stream.writer.joinable()) return;
  {
    const std::lock_guard<std::mutex> held(stream.lock);
    stream.closing = true;
    stream.abandoned = abandon;
  }
  stream.changed.notify_all();
  stream.writer.join();
}

void TJGdata::RestartAnswerFile() {
  AnswerStream& stream = *answerStream_;
  stream.started = false;
  // The old writer removes its temporary, and with it what failed in writing
  // it; the new one makes an empty one.
  stream.file.reset();
  stream.failure = nullptr;
  try {
    stream.file.emplace();
    if (!stream.file->Open(stream.path, &stream.openError)) stream.file.reset();
  } catch (...) {
    // Called while a failure is handled: nothing may be thrown, and keeping
    // the exception needs no memory.
    stream.file.reset();
    stream.failure = std::current_exception();
  }
  const std::lock_guard<std::mutex> held(stream.lock);
  stream.failed = stream.failure != nullptr;
}

namespace {
// Why writing the answer failed, from what was thrown while it was converted
// and written.
std::string ReasonOfFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "not enough memory to write the answer";
  } catch (const std::length_error&) {
    return "not enough memory to write the answer";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "the answer could not be written";
}

// Writes the rest of the answer on the calling thread; what is thrown while
// it is converted becomes the stream's failure.
void WriteRest(const std::function<void()>& write, std::exception_ptr& failure) noexcept {
  try {
    write();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
}

// Appends to a failed answer's reason that the file at `fn`, the host's
// input, is exactly as it was: the answer went to a temporary that is gone.
void SayUnchanged(const std::filesystem::path& fn, FileKind before, std::string* error) {
  if (error != nullptr && before == FileKind::Regular) {
    *error += " (" + Utf8FromText(TextFromPath(fn.filename())) + " is unchanged)";
  }
}
}  // namespace

bool TJGdata::SaveTempFile(const std::filesystem::path& fn, std::string* error,
                           const FileIdentity* unchangedSince) {
  // An empty buffer answers "hq": the host then treats the run as not executed.
  const std::string_view text = t_MemN == 0 ? std::string_view(kEmptyAnswer) : t_Mem;
  const FileKind before = KindOfFile(fn);
  AnswerStream stream;
  stream.file.emplace();
  bool written = stream.file->Open(fn, error);
  if (written) {
    // Converted piece by piece: no second whole copy of the answer.
    WriteRest([&] { WriteOutAnswer(stream, text, kAnsiPiece); }, stream.failure);
    if (stream.failure) {
      if (error != nullptr) *error = ReasonOfFailure(stream.failure);
      stream.file.reset();  // the temporary goes
      written = false;
    } else {
      written = stream.file->Commit(error, unchangedSince);
    }
  }
  if (written) return true;
  SayUnchanged(fn, before, error);
  return false;
}

bool TJGdata::SaveTempFileAsBuilt(const std::filesystem::path& fn,
                                  const std::function<bool()>& build, std::string* error,
                                  const FileIdentity* unchangedSince) {
  const FileKind before = KindOfFile(fn);
  AnswerStream stream;
  stream.path = fn;
  stream.file.emplace();
  if (!stream.file->Open(fn, error)) {
    SayUnchanged(fn, before, error);
    return false;
  }
  // Only a file that is replaced can be started again after StopJwwGaibu;
  // a device or a FIFO gets the answer once it is complete.
  const bool streams = stream.file->Replaces();
  if (streams) {
    MakeRoomForPiece();
    answerStream_ = &stream;
  }
  struct Detach {
    TJGdata& jg;
    AnswerStream& stream;
    ~Detach() {
      jg.answerStream_ = nullptr;
      StopWriter(stream, true);  // what it would still write no longer matters
    }
  } detach{*this, stream};
  // Given up: the writer removes its temporary and `fn` keeps its bytes.
  if (!build()) return false;
  answerStream_ = nullptr;
  StopWriter(stream, false);
  if (stream.file && !stream.failure) {
    // An empty answer, or one emptied by StopJwwGaibu with nothing after it,
    // answers "hq": nothing has gone to the file since it was (re)opened.
    const std::string_view rest = t_MemN == 0 ? std::string_view(kEmptyAnswer) : t_Mem;
    WriteRest([&] { WriteOutAnswer(stream, rest, kAnsiPiece); }, stream.failure);
  }
  if (stream.failure) {  // bad_alloc, length_error: no room for a piece
    if (error != nullptr) *error = ReasonOfFailure(stream.failure);
    stream.file.reset();  // the temporary goes
    SayUnchanged(fn, before, error);
    return false;
  }

  bool written = false;
  if (!stream.file) {
    if (error != nullptr) *error = stream.openError;
  } else {
    written = stream.file->Commit(error, unchangedSince);
  }
  if (written) return true;
  SayUnchanged(fn, before, error);
  return false;
}

std::vector<std::u16string> TJGdata::OutputLines() const {
  std::vector<std::u16string> lines;
  lines.reserve(static_cast<size_t>(t_MemN));
  const std::string_view all(t_Mem);
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find(kLineEnd, start);
    if (end == std::string_view::npos) {
      lines.push_back(TextFromUtf8(all.substr(start)));
      break;
    }
    lines.push_back(TextFromUtf8(all.substr(start, end - start)));
    start = end + 2;
  }
  return lines;
}
