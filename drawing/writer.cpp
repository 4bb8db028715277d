// The output buffer of TJGdata and the writer of the answer file: S_Init,
// SendMem, the comment and area lines, SaveTempFile.
#include <string>

#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr char16_t kDefaultFont[] = u"<ＭＳ ゴシック>";
}  // namespace

// ----- Building a line in place ----------------------------------------------

void TJGdata::BeginLine() { lineStart_ = t_Mem.size(); }

void TJGdata::EndLine() {
  t_Mem.append(kLineEnd);
  ++t_MemN;
}

void TJGdata::AppendNumber(double v) {
  if (t_Mem.size() > lineStart_) t_Mem.push_back(u' ');
  AppendFloatText(t_Mem, v);
}

void TJGdata::AppendInteger(int32_t v) {
  if (t_Mem.size() > lineStart_) t_Mem.push_back(u' ');
  AppendIntText(t_Mem, v);
}

void TJGdata::AppendNumbers(std::initializer_list<double> values) {
  for (double v : values) AppendNumber(v);
}

void TJGdata::AppendHex(uint32_t v) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  char16_t digits[8];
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
  t_Mem.append(s);
  EndLine();
}

void TJGdata::S_Comment(std::u16string_view s) {
  BeginLine();
  t_Mem.append(u"h#");
  t_Mem.append(s);
  EndLine();
}

void TJGdata::S_Area() {
  BeginLine();
  t_Mem.append(u"hn");
  AppendNumbers({AreaX1, AreaY1, AreaX2, AreaY2});
  EndLine();
}

// ----- The answer file -------------------------------------------------------

std::string TJGdata::AnswerBytes() const {
  const TextEncoding encoding = MojiCode ? TextEncoding::Utf8 : TextEncoding::Ansi;
  // An empty buffer answers "hq": the host then treats the run as not executed.
  if (t_MemN == 0) return EncodeText(u"hq\r\n", encoding);
  return EncodeText(t_Mem, encoding);
}

bool TJGdata::SaveTempFile(const std::filesystem::path& fn, std::string* error) {
  const std::string bytes = AnswerBytes();
  if (ReplaceFileAtomically(fn, bytes, error)) return true;
  // No complete answer could be written: whatever file stands at `fn` (the
  // host's input) is removed rather than left for the host to read back.
  if (FileExistsSafe(fn)) DeleteFileSafe(fn);
  return false;
}

std::vector<std::u16string> TJGdata::OutputLines() const {
  std::vector<std::u16string> lines;
  lines.reserve(static_cast<size_t>(t_MemN));
  const std::u16string_view all(t_Mem);
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find(kLineEnd, start);
    if (end == std::u16string_view::npos) {
      lines.emplace_back(all.substr(start));
      break;
    }
    lines.emplace_back(all.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}
