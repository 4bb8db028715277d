// The output buffer of TJGdata: S_Init, SendMem, the comment and area lines,
// and the handing on of the answer's lines to its sink.
#include <charconv>
#include <cstdint>
#include <new>
#include <string>

#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {
constexpr char kLineEnd[] = "\r\n";
constexpr char kEmptyAnswer[] = "hq\r\n";
constexpr char16_t kDefaultFont[] = u"<ＭＳ ゴシック>";
// An int32_t takes at most 11 chars.
constexpr size_t kIntegerRoom = 11;
}  // namespace

// ----- Building a line in place ----------------------------------------------

void TJGdata::BeginLine() { lineStart_ = t_Mem.size(); }

void TJGdata::EndLine() {
  t_Mem.append(kLineEnd, 2);
  ++t_MemN;
  if (t_Mem.size() >= handOnAt_) HandOnPiece();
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

// ----- Handing the answer on ------------------------------------------------

void TJGdata::StreamAnswerTo(AnswerSink* sink) {
  answerSink_ = sink;
  handOnAt_ = sink != nullptr ? AnswerPieceBytes : static_cast<size_t>(-1);
  if (sink == nullptr) return;
  handedOn_ = false;
  answerDropped_ = false;
  MakeRoomForPiece();
}

void TJGdata::MakeRoomForPiece() {
  // Room for a piece and the line that ends it, so that the buffer is
  // allocated once.
  try {
    t_Mem.reserve(AnswerPieceBytes + AnswerPieceBytes / 8);
  } catch (const std::bad_alloc&) {
    // Only the room is missing: the buffer grows as the lines come.
  }
}

void TJGdata::HandOnPiece() {
  // After StopJwwGaibu the answer is given up: what is built from here on
  // goes nowhere.
  if (!answerDropped_) {
    answerSink_->Write(t_Mem);
    handedOn_ = true;
  }
  t_Mem.clear();
}

bool TJGdata::FinishAnswer(AnswerSink& sink) const {
  if (answerDropped_) return false;
  // An answer with no line answers "hq": nothing has gone to the sink.
  sink.Write(t_MemN == 0 ? std::string_view(kEmptyAnswer) : std::string_view(t_Mem));
  return true;
}

std::string TJGdata::AnswerBytes() const {
  MemoryAnswer answer(MojiCode);
  answer.Reserve(t_Mem.size());
  FinishAnswer(answer);
  return std::move(answer.Bytes());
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
