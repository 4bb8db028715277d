// TForm1: the dialog's handlers in their order of steps, and the settings
// file (eight lines beside the program: left, top, divisions, five boxes).
#include "app/Unit1.h"

#include <array>

#include "app/Conversion.h"
#include "drawing/JwwGaibu.h"
#include "platform/Platform.h"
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

int32_t ClampDivisions(int32_t n) {
  if (n < kMinDivisions) n = kMinDivisions;
  if (n > kMaxDivisions) n = kMaxDivisions;
  return n;
}

}  // namespace

int32_t DivisionsFromText(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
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
  const std::array<bool, 5> boxes = {ch1, ch2, ch3, ch4, ch5};
  for (int box = 1; box <= 5; ++box) view_.SetChecked(box, boxes[box - 1]);
  std::u16string status = u"円ソリッド：";
  AppendIntText(status, JG->EntSldCN());
  status += u" 円環ソリッド：";
  AppendIntText(status, JG->EntSldON() + JG->EntSldGN());
  // Started by hand, without a file from Jw_cad: there is nothing to answer.
  view_.SetStatus(missing_ ? kNoExchangeFileStatus : std::u16string_view(status));
  if (unreadable_) Fail(kCannotReadMessage, kReadRemedy);
}

ConversionChoices TForm1::Choices() const {
  ConversionChoices choices;
  choices.sep = sep;
  choices.ch1 = ch1;
  choices.ch2 = ch2;
  choices.ch3 = ch3;
  choices.ch4 = ch4;
  choices.ch5 = ch5;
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
  // A division count the box does not hold is said, not silently replaced:
  // the count is kept for next time, and a wrong one would stay unnoticed.
  const int32_t divisions = DivisionsFromText(view_.EditText());
  if (divisions < 0) {
    view_.ShowMessage(kDivisionsMessage);
    view_.SelectEditText();
    return;
  }
  sep = divisions;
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
  // Replaced atomically: when the new settings cannot be written (a full
  // disk, a read-only file), the old ones stay whole for the next run.
  ReplaceFileAtomically(DatFile, EncodeText(text, TextEncoding::Utf8));
}

void TForm1::RunGaibuProc() {
  if (NothingToConvert()) return;
  const ConversionChoices choices = Choices();
  const StatusCallback status = [this](std::u16string_view text) { view_.SetStatus(text); };
  ConversionResult result = ConvertSolidsInModel(*JG, choices, status);
  // When the conversion could not be completed, the exchange file stays as the host
  // wrote it, which the host reads as "nothing done".
  if (!result.ok) {
    Fail(kCannotConvertMessage, kConvertRemedy);
    return;
  }
  std::string error;
  bool saved = false;
  // The answer goes to the file as it is made. Ctrl+C or a termination
  // request waits (the writer holds it back) until the file is in place, so
  // that no temporary file is left beside it.
  saved = JG->SaveTempFileAsBuilt(
      TempFilePath(),
      [this, &result, &status] {
        if (!BuildAnswer(*JG, result)) return false;
        status(kStatusWriting);
        return true;
      },
      &error, &JG->LoadedIdentity());
  if (result.interrupted) {
    // Escape held while writing is the user's Cancel: the file keeps its bytes.
    interrupted_ = true;
    view_.SetStatus(kInterruptedStatus);
    return;
  }
  if (!result.ok) {
    Fail(kCannotConvertMessage, kConvertRemedy);
    return;
  }
  if (saved) return;
  // What to do depends on what stands in the way now.
  const std::filesystem::path file = TempFilePath();
  // Read-only first: making a file read-only changes its change time too.
  if (IsReadOnlyFile(file)) {
    Fail(kCannotWriteMessage, kReadOnlyRemedy);
  } else if (JG->LoadedIdentity().known && !(IdentityOfFile(file) == JG->LoadedIdentity())) {
    Fail(kCannotWriteMessage, kChangedRemedy);
  } else {
    Fail(kCannotWriteMessage, kWriteRemedy);
  }
}
