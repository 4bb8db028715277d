// TForm1: the dialog's handlers in their order of steps, and the settings
// file (ten lines beside the program: left, top, divisions, five boxes, the
// way of dividing, the tolerance).
#include "app/Unit1.h"

#include <array>
#include <charconv>
#include <system_error>

#include "app/Conversion.h"
#include "app/ConvertAndWrite.h"
#include "drawing/JwwGaibu.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "util/MyFunc.h"

// Short enough that every line shows at the dialog's size: the memo shows
// seven lines of twelve characters; the guide says the rest.
const std::u16string_view kMemoLines[kMemoLineCount] = {
    u"◇レイヤグループ、レイヤ",  u"　線色は元のままです。", u"◇円環ソリッドは四角形",
    u"　ソリッドになります。",   u"◆ブロック図形の中の",    u"　ソリッドは変換しません",
    u"　詳しくは説明書を参照。",
};

const std::u16string_view kCheckBoxCaptions[5] = {
    u"全円ソリッド", u"扇形ソリッド", u"弓形ソリッド", u"円外側ソリッド", u"円環ソリッド",
};

namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// "1234567" as "1,234,567".
void AppendGroupedDigits(std::u16string& out, int64_t n) {
  if (n < 0) {
    out += u'-';
    n = -n;
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  const auto length = end - digits;
  for (auto i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % 3 == 0) out += u',';
    out += static_cast<char16_t>(digits[i]);
  }
}

// The status line is 460 pixels wide: some 70 half-width characters of the
// 13-pixel font, a full-width one taking two.
constexpr int kStatusHalfWidths = 70;

int HalfWidths(std::u16string_view text) {
  int halves = 0;
  for (const char16_t c : text) halves += c < 0x80 ? 1 : 2;
  return halves;
}

// Line 9 of the settings file: "0" divides by the count, "1" by the
// tolerance; anything else is no valid line.
bool ModeFromLine(std::u16string_view line, bool& byTolerance) {
  line = Trimmed(line);
  if (line == u"0" || line == u"1") {
    byTolerance = line == u"1";
    return true;
  }
  return false;
}

}  // namespace

double ToleranceFromText(std::u16string_view text) {
  text = Trimmed(text);
  // Full-width digits and point as the input method types them; nothing but
  // digits and one point, so that signs, exponents, "inf" and "nan" (which
  // from_chars would take) are refused.
  std::string ascii;
  bool point = false, digit = false;
  for (const char16_t c : text) {
    if (ascii.size() >= 64) return -1;
    if (c >= u'0' && c <= u'9') {
      ascii += static_cast<char>(c);
      digit = true;
    } else if (c >= u'０' && c <= u'９') {
      ascii += static_cast<char>('0' + (c - u'０'));
      digit = true;
    } else if ((c == u'.' || c == u'．') && !point) {
      ascii += '.';
      point = true;
    } else {
      return -1;
    }
  }
  if (!digit) return -1;
  double value = 0;
  const auto [end, error] =
      std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != ascii.data() + ascii.size()) return -1;
  if (!(value >= kMinTolerance && value <= kMaxTolerance)) return -1;
  return value;
}

std::u16string ToleranceText(double tolerance) {
  char buffer[400];  // room for any double in fixed notation
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, tolerance, std::chars_format::fixed).ptr;
  return std::u16string(buffer, end);
}

std::u16string NewSolidCountStatus(int32_t circleSolids, int32_t ringSolids,
                                   const NewSolidCount& count) {
  std::u16string text;
  if (!count.Huge()) {
    // What the drawing holds, as the line has always said it, then what OK
    // will make of it, short enough for the 460 pixels.
    text += u"円ソリッド：";
    AppendIntText(text, circleSolids);
    text += u" 円環ソリッド：";
    AppendIntText(text, ringSolids);
    text += u"　→ 三角 ";
    AppendGroupedDigits(text, count.triangles);
    text += u"・四角 ";
    AppendGroupedDigits(text, count.quadrilaterals);
    // Solids left as they were (no piece of theirs would have an area), when
    // the line has room for them.
    if (count.kept > 0) {
      std::u16string kept = u"・そのまま ";
      AppendGroupedDigits(kept, count.kept);
      if (HalfWidths(text) + HalfWidths(kept) <= kStatusHalfWidths) text += kept;
    }
    return text;
  }
  // Jw_cad has to read all of the answer back: the warning takes the whole
  // line and says how big the answer will be, in short words, so that it fits
  // the 460 pixels with ten-digit counts.
  constexpr int64_t kMegabyte = int64_t{1024} * 1024;
  text += u"多すぎます：三角 ";
  AppendGroupedDigits(text, count.triangles);
  text += u" 個・四角 ";
  AppendGroupedDigits(text, count.quadrilaterals);
  text += u" 個、約 ";
  AppendGroupedDigits(text, (count.answerBytes + kMegabyte / 2) / kMegabyte);
  text += u" MB";
  return text;
}

int32_t DivisionsFromText(std::u16string_view text) {
  text = Trimmed(text);
  if (text.empty()) return -1;
  int32_t value = 0;
  for (const char16_t c : text) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (c >= u'０' && c <= u'９') digit = c - u'０';
    if (digit < 0) return -1;
    value = value * 10 + digit;
    if (value > kMaxDivisions) return -1;  // also keeps a long number from overflowing
  }
  return value < kMinDivisions ? -1 : value;
}

TForm1::TForm1(TForm1View& view, std::filesystem::path programPath)
    : view_(view), programPath_(std::move(programPath)) {}

TForm1::~TForm1() = default;

std::filesystem::path TForm1::TempFilePath() const {
  return ExeFolder / PathFromText(kTempFileName);
}

void TForm1::FormShow() {
  ExeFolder = programPath_.parent_path();
  DatFile = programPath_;
  DatFile.replace_extension(".dat");
  OpenDatFile();
  view_.MoveWindow(Fmx, Fmy);
  view_.SetStatus(u"");
  OKflag = false;
  JG = std::make_unique<TJGdata>();
  // A missing file leaves an empty model, whose answer the host can take. A
  // file that is there but cannot be read is the host's selection: an answer
  // from an empty model would delete it, so nothing will be written.
  const bool read = JG->OpenTempFile(TempFilePath());
  missing_ = !read && KindOfFile(TempFilePath()) == FileKind::Missing;
  unreadable_ = !read && !missing_;
  JG->S_Init();
  view_.SetEditText(IntToText(sep));
  view_.SetToleranceText(ToleranceText(tolerance));
  view_.SetByTolerance(byTolerance);
  modeShown_ = byTolerance;
  const std::array<bool, 5> boxes = {ch1, ch2, ch3, ch4, ch5};
  for (int box = 1; box <= 5; ++box) view_.SetChecked(box, boxes[box - 1]);
  shown_ = true;
  if (missing_) {
    // Started by hand, without a file from Jw_cad: there is nothing to answer.
    view_.SetStatus(kNoExchangeFileStatus);
  } else if (unreadable_) {
    Fail(kCannotReadMessage, kReadRemedy);
  } else {
    ChoicesChange();
  }
}

bool TForm1::ChoicesFromControls(ConversionChoices& choices, std::u16string_view& problem) const {
  choices.byTolerance = view_.ByTolerance();
  if (choices.byTolerance) {
    choices.tolerance = ToleranceFromText(view_.ToleranceText());
    choices.divisions = kMaxDivisions;
    if (choices.tolerance < 0) {
      problem = kToleranceMessage;
      return false;
    }
  } else {
    choices.divisions = DivisionsFromText(view_.EditText());
    choices.tolerance = tolerance;
    if (choices.divisions < 0) {
      problem = kDivisionsMessage;
      return false;
    }
  }
  choices.fullCircles = view_.Checked(1);
  choices.sectors = view_.Checked(2);
  choices.segments = view_.Checked(3);
  choices.outsideCircles = view_.Checked(4);
  choices.rings = view_.Checked(5);
  if (!(choices.fullCircles || choices.sectors || choices.segments || choices.outsideCircles ||
        choices.rings)) {
    problem = kNoKindChosenMessage;
    return false;
  }
  return true;
}

void TForm1::ChoicesChange() {
  // Before the show ends (the view reports the boxes being filled), after an
  // unreadable file or without one, and once closing, the line says
  // something else.
  if (!shown_ || closed_ || !JG || missing_ || unreadable_) return;
  ConversionChoices choices;
  std::u16string_view problem;
  if (!ChoicesFromControls(choices, problem)) {
    counted_ = false;
    view_.SetStatus(problem);
    return;
  }
  // Typing a blank, or the same number again, changes nothing: the count
  // reads every solid of the drawing, which a huge one makes slow.
  const ConversionChoices& last = lastCounted_;
  if (counted_ && choices.byTolerance == last.byTolerance &&
      choices.fullCircles == last.fullCircles && choices.sectors == last.sectors &&
      choices.segments == last.segments && choices.outsideCircles == last.outsideCircles &&
      choices.rings == last.rings &&
      (choices.byTolerance ? choices.tolerance == last.tolerance
                           : choices.divisions == last.divisions)) {
    return;
  }
  ShowCount(choices);
}

void TForm1::ShowCount(const ConversionChoices& choices) {
  lastCounted_ = choices;
  counted_ = true;
  if (CountConvertible(*JG, choices).Nothing()) {
    view_.SetStatus(kNothingToConvertStatus);
    return;
  }
  view_.SetStatus(NewSolidCountStatus(JG->EntSldCN(), JG->EntSldON() + JG->EntSldGN(),
                                      CountNewSolids(*JG, choices)));
}

void TForm1::ChooseMode(bool byToleranceNow) {
  view_.SetByTolerance(byToleranceNow);
  modeShown_ = byToleranceNow;
  if (byToleranceNow) {
    view_.SelectToleranceText();
  } else {
    view_.SelectEditText();
  }
  ChoicesChange();
}

ConversionChoices TForm1::Choices() const {
  ConversionChoices choices;
  // By the tolerance, each solid may take up to the most divisions: the
  // division box's count is then not used.
  choices.divisions = byTolerance ? kMaxDivisions : sep;
  choices.byTolerance = byTolerance;
  choices.tolerance = tolerance;
  choices.fullCircles = ch1;
  choices.sectors = ch2;
  choices.segments = ch3;
  choices.outsideCircles = ch4;
  choices.rings = ch5;
  return choices;
}

bool TForm1::NothingToConvert() {
  if (!missing_ && !CountConvertible(*JG, Choices()).Nothing()) return false;
  // An answer would only give the selection back, after "hd" had deleted
  // it: the file stays as Jw_cad wrote it, which Jw_cad reads as "not run".
  view_.SetStatus(missing_ ? kNoExchangeFileStatus : kNothingToConvertStatus);
  return true;
}

void TForm1::Fail(std::u16string_view status, std::u16string_view remedy) {
  failed_ = true;
  view_.SetStatus(status);
  std::u16string message(status);
  message += u"\n";
  message += remedy;
  message += u"\n";
  message += kFileKeptMessage;
  view_.ShowMessage(message);
}

void TForm1::Button1Click() {
  // A division count or tolerance the box does not hold is said, not
  // silently replaced: the value is kept for next time, and a wrong one
  // would stay unnoticed. Only the chosen way's box is read.
  const bool byToleranceNow = view_.ByTolerance();
  if (byToleranceNow) {
    const double typed = ToleranceFromText(view_.ToleranceText());
    if (typed < 0) {
      view_.ShowMessage(kToleranceMessage);
      view_.SelectToleranceText();
      return;
    }
    tolerance = typed;
  } else {
    const int32_t divisions = DivisionsFromText(view_.EditText());
    if (divisions < 0) {
      view_.ShowMessage(kDivisionsMessage);
      view_.SelectEditText();
      return;
    }
    sep = divisions;
  }
  byTolerance = byToleranceNow;
  ch1 = view_.Checked(1);
  ch2 = view_.Checked(2);
  ch3 = view_.Checked(3);
  ch4 = view_.Checked(4);
  ch5 = view_.Checked(5);
  if (!(ch1 || ch2 || ch3 || ch4 || ch5)) {
    view_.ShowMessage(kNoKindChosenMessage);
    return;
  }
  // Nothing to convert: the dialog stays open, so that the status line can
  // say why and another kind can be ticked; Cancel ends it.
  if (JG && !unreadable_ && NothingToConvert()) return;
  OKflag = true;
  view_.Close();
}

void TForm1::Button2Click() {
  OKflag = false;
  view_.Close();
}

void TForm1::FormClose() {
  if (closed_) return;
  closed_ = true;
  // After an unreadable exchange file OK does what Cancel does: nothing is
  // written.
  if (OKflag && JG && !unreadable_) {
    RunGaibuProc();
    if (!failed_ && !interrupted_) {
      const auto [left, top] = view_.WindowPosition();
      Fmx = left;
      Fmy = top;
      SaveDatFile();
    }
  }
  JG.reset();
}

void TForm1::OpenDatFile() {
  Fmx = 50;
  Fmy = 50;
  sep = 24;
  ch1 = ch2 = ch3 = ch4 = ch5 = true;
  byTolerance = false;
  tolerance = kDefaultTolerance;
  if (!FileExistsSafe(DatFile)) return;
  LoadedText file;
  if (!LoadTextFile(DatFile, file)) return;
  const auto& lines = file.lines;
  const size_t n = lines.size();
  if (n > 0) Fmx = TextToInt(lines[0]);
  if (n > 1) Fmy = TextToInt(lines[1]);
  if (n > 2) sep = TextToInt(lines[2]);
  bool* const boxes[5] = {&ch1, &ch2, &ch3, &ch4, &ch5};
  for (size_t i = 0; i < 5 && 3 + i < n; ++i) *boxes[i] = TextToBool(lines[3 + i]);
  sep = ClampDivisions(sep);
  // Lines 9 and 10 came later: a file of the first versions has eight lines
  // and keeps the defaults for them. A line that holds no valid value keeps
  // its own default only.
  if (n > 8) ModeFromLine(lines[8], byTolerance);
  if (n > 9) {
    const double read = ToleranceFromText(lines[9]);
    if (read > 0) tolerance = read;
  }
}

void TForm1::SaveDatFile() {
  std::u16string text;
  const auto line = [&text](std::u16string_view s) {
    text += s;
    text += u"\r\n";
  };
  line(IntToText(Fmx));
  line(IntToText(Fmy));
  line(IntToText(sep));
  for (bool b : {ch1, ch2, ch3, ch4, ch5}) line(BoolToText(b));
  line(byTolerance ? u"1" : u"0");
  line(ToleranceText(tolerance));
  // Replaced atomically: when the new settings cannot be written (a full
  // disk, a read-only file), the old ones stay whole for the next run. Only
  // a regular file is replaced (or made): a FIFO, a device or a folder of
  // that name stays what it is, and is never opened (writing into a FIFO
  // would wait for a reader for ever); the status line says so.
  if (const FileKind kind = KindOfFile(DatFile);
      kind != FileKind::Regular && kind != FileKind::Missing) {
    view_.SetStatus(kSettingsNotSavedStatus);
    return;
  }
  ReplaceFileAtomically(DatFile, EncodeText(text, TextEncoding::Utf8), nullptr,
                        NonRegularTarget::Refuse);
}

void TForm1::RunGaibuProc() {
  RunSteps steps;
  steps.status = [this](std::u16string_view text) { view_.SetStatus(text); };
  AnswerTarget target;
  target.path = TempFilePath();
  target.unchangedSince = &JG->LoadedIdentity();
  // When the run fails, the exchange file stays as the host wrote it, which
  // the host reads as "nothing done"; what to do depends on what stood in
  // the way.
  switch (ConvertAndWrite(*JG, Choices(), target, steps).code) {
    case RunCode::Done:
    case RunCode::Stopped:
      return;
    case RunCode::NothingToConvert:
      // Nothing written: the file stays as Jw_cad wrote it, which it reads as
      // "not run" (a missing file leaves an empty model, with nothing either).
      view_.SetStatus(missing_ ? kNoExchangeFileStatus : kNothingToConvertStatus);
      return;
    case RunCode::Interrupted:
      // Escape held while writing is the user's Cancel: the file keeps its bytes.
      interrupted_ = true;
      view_.SetStatus(kInterruptedStatus);
      return;
    case RunCode::TooLarge:
    case RunCode::OutOfMemory:
      Fail(kCannotConvertMessage, kConvertRemedy);
      return;
    case RunCode::ReadOnly:
      Fail(kCannotWriteMessage, kReadOnlyRemedy);
      return;
    case RunCode::Changed:
      Fail(kCannotWriteMessage, kChangedRemedy);
      return;
    case RunCode::WriteFailed:
      Fail(kCannotWriteMessage, kWriteRemedy);
      return;
  }
}
