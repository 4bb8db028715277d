// TForm1 driven through a fake view: the settings file, the handlers' order of
// steps, and what a confirmed or cancelled run leaves in the program's folder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Conversion.h"
#include "app/Unit1.h"
#include "drawing/JwwGaibu.h"
#include "platform/atomic_file.h"
#include "platform/escape_key.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf8(std::u16string_view s) {
  std::string bytes = EncodeText(s, TextEncoding::Utf8);
  return bytes.substr(3);  // without the byte-order mark
}

// Records what the controller does to the window. Close() behaves like a
// toolkit: it runs the form's close handler while the window still exists.
class FakeView : public TForm1View {
 public:
  void MoveWindow(int32_t left, int32_t top) override {
    position = {left, top};
    moves.push_back(position);
  }
  std::pair<int32_t, int32_t> WindowPosition() const override { return position; }
  std::u16string EditText() const override { return edit; }
  void SetEditText(std::u16string_view text) override { edit = text; }
  bool Checked(int box) const override { return boxes.at(box - 1); }
  void SetChecked(int box, bool checked) override { boxes.at(box - 1) = checked; }
  void SetStatus(std::u16string_view text) override { statuses.emplace_back(text); }
  void Close() override {
    ++closeCount;
    form->FormClose();
  }
  void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }
  void SelectEditText() override { ++editSelections; }
  bool ByTolerance() const override { return byTolerance; }
  void SetByTolerance(bool on) override { byTolerance = on; }
  std::u16string ToleranceText() const override { return tolerance; }
  void SetToleranceText(std::u16string_view text) override { tolerance = text; }
  void SelectToleranceText() override { ++toleranceSelections; }
  void FocusControl(ControlId control) override { focused.push_back(control); }

  TForm1* form = nullptr;
  std::pair<int32_t, int32_t> position{0, 0};
  std::vector<std::pair<int32_t, int32_t>> moves;
  std::u16string edit = u"24";  // the edit box's design text
  std::array<bool, 5> boxes{};
  std::vector<std::u16string> statuses;
  std::vector<std::u16string> messages;
  bool byTolerance = false;
  std::u16string tolerance;  // the tolerance box starts empty
  int closeCount = 0;
  int editSelections = 0;
  int toleranceSelections = 0;
  std::vector<ControlId> focused;  // FocusControl's controls, in order
};

// One run of the dialog in a private folder that stands for the program's.
class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::path(::testing::TempDir()) / ("tamsu_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    SetReplaceFileFailureForTesting("");
    form_.reset();
    fs::remove_all(dir_);
  }

  fs::path Settings() const { return dir_ / "tamsu.dat"; }
  fs::path Exchange() const { return dir_ / "JWC_TEMP.TXT"; }

  // Creates the form for a program "tamsu" in the folder and shows it.
  void Show() {
    form_ = std::make_unique<TForm1>(view_, dir_ / "tamsu");
    view_.form = form_.get();
    form_->FormShow();
  }

  fs::path dir_;
  FakeView view_;
  std::unique_ptr<TForm1> form_;
};

// "1234567" as "1,234,567".
std::string Grouped(int64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// The status line's count, written out here.
std::u16string MakesStatus(int64_t circleSolids, int64_t ringSolids, int64_t triangles,
                           int64_t quadrilaterals) {
  const std::string text = "円ソリッド：" + std::to_string(circleSolids) + " 円環ソリッド：" +
                           std::to_string(ringSolids) + "　→ 三角 " + Grouped(triangles) +
                           "・四角 " + Grouped(quadrilaterals);
  LoadedText decoded;
  DecodeTextBytes("\xEF\xBB\xBF" + text, decoded);
  return decoded.text;
}

// Four circle solids (one of each handled kind), two ring solids and a line.
constexpr std::string_view kExchangeWithSolids =
    "hq\r\n"
    "lg0\r\nly0\r\nlc2\r\nlt1\r\n#\r\n"
    " 0 0 100 0\r\n"
    "sc 0 0 10 1 0 0 6.28318530717959 100\r\n"
    "sc 50 0 10 1 0 0 1.5707963267949 0\r\n"
    "sc 100 0 10 1 0 0 3.14159265358979 5\r\n"
    "sc 150 0 10 1 0 0 1.5707963267949 -1\r\n"
    "so 0 100 10 1 0 0 6.28318530717959 5\r\n"
    "sg 50 100 10 0.5 0 0 3.14159265358979 8\r\n";

TEST(DialogTexts, EveryMemoLineShowsAtTheDialogsSize) {
  // The memo is 193 x 129 pixels: with its frame and scroll bar, the 13-pixel
  // font shows 7 lines (one every 16 pixels) of 12 full-width characters (an
  // ASCII character takes half the room). A line beyond would need scrolling,
  // which nobody does in a dialog that opens for a moment.
  EXPECT_LE(kMemoLineCount, 7);
  for (const std::u16string_view line : kMemoLines) {
    int halves = 0;
    for (const char16_t c : line) halves += c < 0x80 ? 1 : 2;
    EXPECT_LE(halves, 24) << Utf8(line);
    EXPECT_FALSE(line.empty());
  }
}

TEST_F(ControllerTest, FirstRunUsesDefaults) {
  Show();
  EXPECT_EQ((std::pair<int32_t, int32_t>{50, 50}), view_.position);
  EXPECT_EQ(u"24", view_.edit);
  EXPECT_EQ((std::array<bool, 5>{true, true, true, true, true}), view_.boxes);
  EXPECT_FALSE(form_->OKflag);
  EXPECT_EQ(dir_ / "tamsu.dat", form_->DatFile);
  EXPECT_EQ(dir_, form_->ExeFolder);
  // The status line is cleared first, then says that there is no exchange file.
  EXPECT_EQ((std::vector<std::u16string>{u"", std::u16string(kNoExchangeFileStatus)}),
            view_.statuses);
}

TEST_F(ControllerTest, SettingsFileIsNamedAfterTheProgram) {
  struct Case {
    const char* program;
    const char* settings;
  };
  const Case kCases[] = {
      {"tamsu.exe", "tamsu.dat"},
      {"tamsu", "tamsu.dat"},  // a Linux program has no extension
      {"my.tool.exe", "my.tool.dat"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    TForm1 form(view_, dir_ / c.program);
    view_.form = &form;
    form.FormShow();
    EXPECT_EQ(dir_ / c.settings, form.DatFile);
    EXPECT_EQ(dir_ / "JWC_TEMP.TXT", form.TempFilePath());
    form.Button2Click();
  }
}

TEST_F(ControllerTest, ReadsSettingsFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::pair<int32_t, int32_t> position;
    std::u16string edit;
    std::array<bool, 5> boxes;
  };
  const Case kCases[] = {
      {"three lines", "120\r\n80\r\n12\r\n", {120, 80}, u"12", {true, true, true, true, true}},
      {"nine lines",
       "10\r\n20\r\n30\r\n0\r\n1\r\n0\r\n1\r\n0\r\nextra\r\n",
       {10, 20},
       u"30",
       {false, true, false, true, false}},
      {"divisions 2", "1\r\n2\r\n2\r\n", {1, 2}, u"3", {true, true, true, true, true}},
      {"divisions 5000", "1\r\n2\r\n5000\r\n", {1, 2}, u"999", {true, true, true, true, true}},
      {"divisions abc", "1\r\n2\r\nabc\r\n", {1, 2}, u"3", {true, true, true, true, true}},
      {"divisions -7", "1\r\n2\r\n-7\r\n", {1, 2}, u"3", {true, true, true, true, true}},
      {"off-screen position kept",
       "-3000\r\n99999\r\n24\r\n",
       {-3000, 99999},
       u"24",
       {true, true, true, true, true}},
      {"position not a number",
       "left\r\n\r\n24\r\n",
       {0, 0},
       u"24",
       {true, true, true, true, true}},
      {"true words",
       EncodeText(u"5\r\n6\r\n7\r\nt\r\nON\r\n真\r\nno\r\n\r\n", TextEncoding::Utf8),
       {5, 6},
       u"7",
       {true, true, true, false, false}},
      {"LF only, no final break", "7\n8\n9\n0\n1", {7, 8}, u"9", {false, true, true, true, true}},
      {"UTF-8 with BOM",
       EncodeText(u"11\r\n12\r\n13\r\n1\r\n0\r\n1\r\n0\r\n1\r\n", TextEncoding::Utf8),
       {11, 12},
       u"13",
       {true, false, true, false, true}},
      {"UTF-16 with BOM",
       EncodeText(u"21\r\n22\r\n23\r\n0\r\n0\r\n1\r\n1\r\n0\r\n", TextEncoding::Utf16LE),
       {21, 22},
       u"23",
       {false, false, true, true, false}},
      {"empty file", "", {50, 50}, u"24", {true, true, true, true, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Settings(), c.bytes);
    view_ = FakeView();
    Show();
    EXPECT_EQ(c.position, view_.position);
    EXPECT_EQ(1u, view_.moves.size());
    EXPECT_EQ(c.edit, view_.edit);
    EXPECT_EQ(c.boxes, view_.boxes);
  }
}

TEST_F(ControllerTest, ConfirmedRunWritesTenSettingsLines) {
  // An eleventh line in the old file does not survive; the position is the
  // one at closing; the way of dividing and the tolerance follow the eight
  // lines of the first versions.
  WriteBytes(Settings(), "10\r\n20\r\n30\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n0.5\r\nextra\r\n");
  WriteBytes(Exchange(), kExchangeWithSolids);
  Show();
  view_.position = {321, -5};  // the user moved the window
  view_.edit = u"12";
  view_.boxes = {true, false, true, false, true};
  form_->Button1Click();

  EXPECT_EQ(1, view_.closeCount);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_EQ(
      "\xEF\xBB\xBF"
      "321\r\n-5\r\n12\r\n1\r\n0\r\n1\r\n0\r\n1\r\n0\r\n0.5\r\n",
      ReadBytes(Settings()));
  EXPECT_EQ(nullptr, form_->JG);
}

TEST_F(ControllerTest, DivisionBoxTakesWholeNumbersFromThreeTo999) {
  // Blanks around the number and the full-width digits of the Japanese input
  // method are the same number; anything else is said, never replaced.
  struct Case {
    std::u16string typed;
    int32_t divisions;  // -1: refused with the message, the dialog stays open
  };
  const Case kCases[] = {
      {u"3", 3},    {u"17", 17},   {u"999", 999},   {u"007", 7},       {u" 42", 42},
      {u"24 ", 24}, {u"\t5\t", 5}, {u"２４", 24},   {u"　２４　", 24}, {u"9９9", 999},
      {u"0", -1},   {u"2", -1},    {u"", -1},       {u"   ", -1},      {u"abc", -1},
      {u"-5", -1},  {u"+5", -1},   {u"1000", -1},   {u"1234", -1},     {u"99999999999", -1},
      {u"4.5", -1}, {u"2 4", -1},  {u"２．４", -1}, {u"24x", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Utf8(c.typed));
    EXPECT_EQ(c.divisions, DivisionsFromText(c.typed));
    fs::remove(Settings());
    WriteBytes(Exchange(), kExchangeWithSolids);
    view_ = FakeView();
    Show();
    view_.edit = c.typed;
    form_->Button1Click();
    EXPECT_EQ(c.typed, view_.edit);  // the edit box keeps what was typed
    if (c.divisions < 0) {
      EXPECT_EQ(std::vector<std::u16string>{std::u16string(kDivisionsMessage)}, view_.messages);
      EXPECT_EQ(1, view_.editSelections) << "the box is selected for the correction";
      EXPECT_EQ(0, view_.closeCount);
      EXPECT_FALSE(fs::exists(Settings()));
      EXPECT_EQ(std::string(kExchangeWithSolids), ReadBytes(Exchange()));
      view_.edit = u"５";  // corrected, OK goes ahead
      form_->Button1Click();
      EXPECT_EQ(1, view_.closeCount);
      EXPECT_EQ(5, form_->sep);
    } else {
      EXPECT_TRUE(view_.messages.empty());
      EXPECT_EQ(0, view_.editSelections);
      EXPECT_EQ(1, view_.closeCount);
      EXPECT_EQ(
          "\xEF\xBB\xBF"
          "50\r\n50\r\n" +
              std::to_string(c.divisions) + "\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n0.05\r\n",
          ReadBytes(Settings()));
    }
  }
}

TEST_F(ControllerTest, OkWithNothingTickedAsksAndStaysOpen) {
  WriteBytes(Exchange(), kExchangeWithSolids);
  WriteBytes(Settings(), "60\r\n70\r\n24\r\n");
  Show();
  view_.boxes = {false, false, false, false, false};
  view_.edit = u"7";
  form_->Button1Click();

  EXPECT_EQ(std::vector<std::u16string>{u"対象図形を指示して下さい"}, view_.messages);
  EXPECT_EQ(0, view_.closeCount);
  EXPECT_FALSE(form_->OKflag);
  ASSERT_NE(nullptr, form_->JG);  // still open and usable
  EXPECT_EQ(7, form_->sep);       // the values just taken stay
  EXPECT_FALSE(form_->ch1 || form_->ch2 || form_->ch3 || form_->ch4 || form_->ch5);
  EXPECT_EQ(std::string(kExchangeWithSolids), ReadBytes(Exchange()));
  EXPECT_EQ("60\r\n70\r\n24\r\n", ReadBytes(Settings()));

  view_.boxes[2] = true;  // tick the segment solids and try again
  form_->Button1Click();
  EXPECT_EQ(1u, view_.messages.size());
  EXPECT_EQ(1, view_.closeCount);
  EXPECT_TRUE(form_->OKflag);
  EXPECT_EQ(
      "\xEF\xBB\xBF"
      "60\r\n70\r\n7\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0.05\r\n",
      ReadBytes(Settings()));
  EXPECT_EQ("hd\r\n", ReadBytes(Exchange()).substr(0, 4));
}

TEST_F(ControllerTest, CancellingKeepsEveryByte) {
  struct Case {
    const char* name;
    void (*close)(TForm1& form, FakeView& view);
  };
  const Case kCases[] = {
      {"Cancel button", [](TForm1& form, FakeView&) { form.Button2Click(); }},
      // The close button, Alt+F4 and Escape all reach the close handler without OK.
      {"close button", [](TForm1&, FakeView& view) { view.Close(); }},
      {"OK with nothing ticked, then Cancel",
       [](TForm1& form, FakeView& view) {
         view.boxes = {false, false, false, false, false};
         form.Button1Click();
         form.Button2Click();
       }},
  };
  const std::string settings =
      "\xEF\xBB\xBF"
      "200\r\n300\r\n5\r\n1\r\n0\r\n1\r\n0\r\n1\r\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Exchange(), kExchangeWithSolids);
    WriteBytes(Settings(), settings);
    view_ = FakeView();
    Show();
    view_.position = {10, 10};
    view_.edit = u"99";
    c.close(*form_, view_);
    EXPECT_FALSE(form_->OKflag);
    EXPECT_EQ(nullptr, form_->JG);
    EXPECT_EQ(std::string(kExchangeWithSolids), ReadBytes(Exchange()));
    EXPECT_EQ(settings, ReadBytes(Settings()));
    EXPECT_EQ((std::vector<fs::path>{Exchange(), Settings()}), [&] {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      return files;
    }());
  }
}

TEST_F(ControllerTest, StatusLineCountsWhatOkWouldMake) {
  struct Case {
    const char* name;
    std::string exchange;
    std::u16string status;
  };
  const Case kCases[] = {
      {"no exchange file", "", std::u16string(kNoExchangeFileStatus)},
      {"nothing to convert", "hq\r\n 0 0 1 1\r\n", std::u16string(kNothingToConvertStatus)},
      // 24 divisions: four fans of 24 triangles, two bands of 24 quadrilaterals.
      {"four circle, two ring solids", std::string(kExchangeWithSolids),
       u"円ソリッド：4 円環ソリッド：2　→ 三角 96・四角 48"},
      // "se" solids are neither circle solids nor ring solids for the dialog.
      // A segment of a whole turn at 24 divisions keeps 22 triangles, a ring
      // of inner radius 0 has triangles for quadrilaterals, and a sector of
      // span 0 is left as it was.
      {"pieces the answer does not hold",
       "hq\r\nsc 0 0 10 1 0 0 6.28318530717959 5\r\nsc 0 0 10 1 0 0 0 0\r\n"
       "so 0 0 10 1 0 0 6.28318530717959 0\r\nso 0 0 10 1 0 0 1 5\r\n",
       u"円ソリッド：2 円環ソリッド：2　→ 三角 46・四角 24・そのまま 1"},
      {"se solids not counted",
       "hq\r\nsc 0 0 10 1 0 0 1 100\r\nse 0 0 10 1 0 0 1 100\r\nse 0 0 10 1 0 0 1 0\r\n"
       "sg 0 0 10 1 0 0 1 5\r\nsg 0 0 10 1 0 0 1 5\r\nsg 0 0 10 1 0 0 1 5\r\n",
       u"円ソリッド：1 円環ソリッド：3　→ 三角 24・四角 72"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(Exchange());
    if (!c.exchange.empty()) WriteBytes(Exchange(), c.exchange);
    view_ = FakeView();
    Show();
    ASSERT_FALSE(view_.statuses.empty());
    EXPECT_EQ(c.status, view_.statuses.back());
  }
}

TEST_F(ControllerTest, ConfirmedRunWritesTheConvertedAnswer) {
  // The answer must be what the conversion gives for the choices the dialog
  // took from its controls: the way of dividing, the division count or the
  // tolerance, and the ticked boxes. By the tolerance a solid may take up to
  // 999 divisions, whatever the division box holds.
  struct Case {
    const char* name;
    std::u16string typed;
    std::array<bool, 5> boxes;
    ConversionChoices expected;
    bool byTolerance = false;
    std::u16string toleranceTyped = u"";
  };
  const Case kCases[] = {
      {"by the tolerance 0.05, 3 in the division box",
       u"3",
       {true, true, true, true, true},
       {999, true, true, true, true, true, true, 0.05},
       true,
       u"0.05"},
      {"by the tolerance ０．５ in full-width, nothing valid in the division box",
       u"abc",
       {true, false, false, false, true},
       {999, true, false, false, false, true, true, 0.5},
       true,
       u"０．５"},
      {"all kinds, 3 typed",
       u"3",
       {true, true, true, true, true},
       {3, true, true, true, true, true}},
      {"sectors and rings, 999 typed in full-width digits",
       u"９９９",
       {false, true, false, false, true},
       {999, false, true, false, false, true}},
      {"rings only",
       u"5",
       {false, false, false, false, true},
       {5, false, false, false, false, true}},
      {"full circles only",
       u"3",
       {true, false, false, false, false},
       {3, true, false, false, false, false}},
      {"sectors only",
       u"4",
       {false, true, false, false, false},
       {4, false, true, false, false, false}},
      {"segments only",
       u"24",
       {false, false, true, false, false},
       {24, false, false, true, false, false}},
      {"outside of circles only",
       u"6",
       {false, false, false, true, false},
       {6, false, false, false, true, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Exchange(), kExchangeWithSolids);
    fs::remove(Settings());

    TJGdata reference;
    ASSERT_TRUE(reference.OpenTempFile(Exchange()));
    reference.S_Init();
    const ConversionResult referenceResult = ConvertSolids(reference, c.expected);
    ASSERT_TRUE(referenceResult.ok);
    const std::string expectedAnswer = reference.AnswerBytes();

    view_ = FakeView();
    Show();
    view_.edit = c.typed;
    view_.boxes = c.boxes;
    view_.byTolerance = c.byTolerance;
    view_.tolerance = c.toleranceTyped;
    form_->ChoicesChange();  // as the window reports every change of the controls
    form_->Button1Click();

    const std::string answer = ReadBytes(Exchange());
    EXPECT_EQ("hd\r\n", answer.substr(0, 4));
    EXPECT_EQ(expectedAnswer, answer);
    // The status line follows the work: what the defaults would make, what
    // the choices would make (which is what the conversion made), then the
    // conversion's three stages.
    EXPECT_EQ((std::vector<std::u16string>{
                  u"", u"円ソリッド：4 円環ソリッド：2　→ 三角 96・四角 48",
                  MakesStatus(4, 2, referenceResult.triangles, referenceResult.quadrilaterals),
                  std::u16string(kStatusCircleSolids), std::u16string(kStatusRingSolids),
                  std::u16string(kStatusWriting)}),
              view_.statuses);
  }
}

TEST_F(ControllerTest, ToleranceBoxTakesNumbersFromAThousandthTo100) {
  // Paper millimetres, as the division box: blanks around the number, the
  // full-width digits and point of the Japanese input method are the same
  // number; anything else is said, never replaced. The division box is not
  // read when the tolerance is chosen.
  struct Case {
    std::u16string typed;
    double tolerance;    // -1: refused with the message, the dialog stays open
    const char* stored;  // line 10 of the settings file after OK
  };
  const Case kCases[] = {
      {u"0.05", 0.05, "0.05"},
      {u"０．０５", 0.05, "0.05"},
      {u" 0.5 ", 0.5, "0.5"},
      {u"　１　", 1, "1"},
      {u"100", 100, "100"},
      {u"0.001", 0.001, "0.001"},
      {u".25", 0.25, "0.25"},
      {u"5.", 5, "5"},
      {u"1０.２5", 10.25, "10.25"},
      {u"0.10", 0.1, "0.1"},
      {u"0", -1, nullptr},
      {u"0.0009", -1, nullptr},
      {u"100.01", -1, nullptr},
      {u"-0.05", -1, nullptr},
      {u"+1", -1, nullptr},
      {u"1e-2", -1, nullptr},
      {u"abc", -1, nullptr},
      {u"", -1, nullptr},
      {u"   ", -1, nullptr},
      {u".", -1, nullptr},
      {u"０．", -1, nullptr},
      {u"0,05", -1, nullptr},
      {u"1.2.3", -1, nullptr},
      {u"inf", -1, nullptr},
      {u"nan", -1, nullptr},
      {u"0x1p-4", -1, nullptr},
      {u"1 2", -1, nullptr},
      {u"５。５", -1, nullptr},
      {u"99999999999999999999", -1, nullptr},
      {u"0.0000000000000000000000000000000000000000000000000000000000000001", -1, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Utf8(c.typed));
    EXPECT_EQ(c.tolerance, ToleranceFromText(c.typed));
    fs::remove(Settings());
    WriteBytes(Exchange(), kExchangeWithSolids);
    view_ = FakeView();
    Show();
    EXPECT_EQ(u"0.05", view_.tolerance) << "the default tolerance is shown";
    form_->ChooseMode(true);
    view_.tolerance = c.typed;
    view_.edit = u"x";  // not read by the tolerance
    form_->Button1Click();
    EXPECT_EQ(c.typed, view_.tolerance);  // the box keeps what was typed
    if (c.tolerance < 0) {
      EXPECT_EQ(std::vector<std::u16string>{std::u16string(kToleranceMessage)}, view_.messages);
      EXPECT_EQ(2, view_.toleranceSelections) << "chosen, then selected for the correction";
      EXPECT_EQ(0, view_.closeCount);
      EXPECT_FALSE(fs::exists(Settings()));
      EXPECT_EQ(std::string(kExchangeWithSolids), ReadBytes(Exchange()));
      view_.tolerance = u"２";  // corrected, OK goes ahead
      form_->Button1Click();
      EXPECT_EQ(1, view_.closeCount);
      EXPECT_EQ(2, form_->tolerance);
    } else {
      EXPECT_TRUE(view_.messages.empty());
      EXPECT_EQ(1, view_.closeCount);
      EXPECT_EQ(
          "\xEF\xBB\xBF"
          "50\r\n50\r\n24\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n" +
              std::string(c.stored) + "\r\n",
          ReadBytes(Settings()));
    }
  }
}

TEST_F(ControllerTest, ReadsTheWayOfDividingFromLinesNineAndTen) {
  // A file of the first versions has eight lines; a line that holds no
  // valid value falls back to its own default and leaves the others.
  struct Case {
    const char* name;
    std::string bytes;
    bool byTolerance;
    std::u16string tolerance;
    std::u16string edit;
  };
  const std::string eight = "1\r\n2\r\n30\r\n1\r\n0\r\n1\r\n0\r\n1\r\n";
  const Case kCases[] = {
      {"eight lines of an older version", eight, false, u"0.05", u"30"},
      {"nine lines, by the tolerance", eight + "1\r\n", true, u"0.05", u"30"},
      {"ten lines, by the tolerance", eight + "1\r\n0.2\r\n", true, u"0.2", u"30"},
      {"ten lines, by the count", eight + "0\r\n0.3\r\n", false, u"0.3", u"30"},
      {"way 2", eight + "2\r\n0.3\r\n", false, u"0.3", u"30"},
      {"way not a number", eight + "yes\r\n0.3\r\n", false, u"0.3", u"30"},
      {"way empty", eight + "\r\n0.3\r\n", false, u"0.3", u"30"},
      {"way with blanks", eight + " 1 \r\n0.3\r\n", true, u"0.3", u"30"},
      {"tolerance 0", eight + "1\r\n0\r\n", true, u"0.05", u"30"},
      {"tolerance negative", eight + "1\r\n-0.2\r\n", true, u"0.05", u"30"},
      {"tolerance too large", eight + "1\r\n500\r\n", true, u"0.05", u"30"},
      {"tolerance with an exponent", eight + "1\r\n1e-2\r\n", true, u"0.05", u"30"},
      {"tolerance not a number", eight + "1\r\nabc\r\n", true, u"0.05", u"30"},
      {"tolerance edited in full-width",
       EncodeText(u"1\r\n2\r\n30\r\n1\r\n0\r\n1\r\n0\r\n1\r\n"
                  u"1\r\n０．２\r\n",
                  TextEncoding::Utf8),
       true, u"0.2", u"30"},
      {"UTF-16 with BOM",
       EncodeText(u"1\r\n2\r\n30\r\n1\r\n0\r\n1\r\n0\r\n1\r\n1\r\n0.125\r\n",
                  TextEncoding::Utf16LE),
       true, u"0.125", u"30"},
      {"an eleventh line ignored", eight + "1\r\n7\r\n0\r\n", true, u"7", u"30"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Settings(), c.bytes);
    view_ = FakeView();
    Show();
    EXPECT_EQ(c.byTolerance, view_.byTolerance);
    EXPECT_EQ(c.tolerance, view_.tolerance);
    EXPECT_EQ(c.edit, view_.edit);
    EXPECT_EQ((std::array<bool, 5>{true, false, true, false, true}), view_.boxes);
    EXPECT_EQ((std::pair<int32_t, int32_t>{1, 2}), view_.position);
    form_->Button2Click();
  }
}

TEST_F(ControllerTest, SettingsOfEitherWayComeBackAsTheyWere) {
  // What OK stores is what the next run shows, in both ways of dividing; the
  // way not chosen keeps its last value.
  struct Case {
    const char* name;
    bool byTolerance;
    std::u16string edit, tolerance;
    std::string stored;  // lines 3, then 9 and 10
  };
  const Case kCases[] = {
      {"by the count", false, u"12", u"0.7", "12|0|0.05"},  // the box not chosen is not taken
      {"by the tolerance", true, u"7", u"0.015625", "24|1|0.015625"},
      {"by the tolerance, a third", true, u"x", u"0.333", "24|1|0.333"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(Settings());
    WriteBytes(Exchange(), kExchangeWithSolids);
    view_ = FakeView();
    Show();
    view_.byTolerance = c.byTolerance;
    view_.edit = c.edit;
    view_.tolerance = c.tolerance;
    form_->Button1Click();
    ASSERT_EQ(1, view_.closeCount);
    std::string lines = ReadBytes(Settings());
    std::vector<std::string> split;
    for (size_t at = 3; at < lines.size();) {
      const size_t end = lines.find("\r\n", at);
      split.push_back(lines.substr(at, end - at));
      at = end + 2;
    }
    ASSERT_EQ(10u, split.size());
    EXPECT_EQ(c.stored, split[2] + "|" + split[8] + "|" + split[9]);

    WriteBytes(Exchange(), kExchangeWithSolids);
    FakeView next;
    TForm1 again(next, dir_ / "tamsu");
    next.form = &again;
    again.FormShow();
    EXPECT_EQ(c.byTolerance, next.byTolerance);
    EXPECT_EQ(split[9], Utf8(next.tolerance));
    EXPECT_EQ(split[2], Utf8(next.edit));
    again.Button2Click();
  }
}

// What converting `exchange` under `choices` makes, as the status line says it.
std::u16string ConvertedStatus(std::string_view exchange, const ConversionChoices& choices,
                               const fs::path& scratch) {
  WriteBytes(scratch, exchange);
  TJGdata model;
  if (!model.OpenTempFile(scratch)) return u"unreadable";
  const int64_t circleSolids = model.EntSldCN();
  const int64_t ringSolids = int64_t{model.EntSldON()} + model.EntSldGN();
  const ConversionResult result = ConvertSolids(model, choices);
  if (!result.ok) return u"not converted";
  return MakesStatus(circleSolids, ringSolids, result.triangles, result.quadrilaterals);
}

TEST_F(ControllerTest, StatusLineFollowsTheChoicesBeforeOk) {
  // Every change of a control recounts what OK would make; the same choices
  // again (a blank typed, the same number) count nothing. A box that holds
  // no valid value, or no kind ticked, says so instead.
  WriteBytes(Exchange(), kExchangeWithSolids);
  Show();
  const fs::path scratch = dir_ / "scratch.txt";
  struct Step {
    const char* name;
    std::function<void(TForm1&, FakeView&)> act;
    std::u16string status;  // empty: no new status text at all
  };
  const auto choices = [](int32_t sep, std::array<bool, 5> b, bool byTolerance = false,
                          double tolerance = 0.05) {
    return ConversionChoices{sep, b[0], b[1], b[2], b[3], b[4], byTolerance, tolerance};
  };
  const auto change = [](std::function<void(FakeView&)> f) {
    return [f](TForm1& form, FakeView& view) {
      f(view);
      form.ChoicesChange();
    };
  };
  const std::vector<Step> steps = {
      {"rings unticked", change([](FakeView& v) { v.boxes[4] = false; }),
       u"円ソリッド：4 円環ソリッド：2　→ 三角 96・四角 0"},
      {"5 typed", change([](FakeView& v) { v.edit = u"5"; }),
       u"円ソリッド：4 円環ソリッド：2　→ 三角 20・四角 0"},
      {"blanks around the 5", change([](FakeView& v) { v.edit = u" 5 "; }), u""},
      {"a check box clicked twice", change([](FakeView& v) { v.boxes[0] = v.boxes[0]; }), u""},
      {"2 typed", change([](FakeView& v) { v.edit = u"2"; }), std::u16string(kDivisionsMessage)},
      {"by the tolerance", [](TForm1& form, FakeView&) { form.ChooseMode(true); },
       ConvertedStatus(kExchangeWithSolids, choices(999, {true, true, true, true, false}, true),
                       scratch)},
      {"tolerance 0", change([](FakeView& v) { v.tolerance = u"0"; }),
       std::u16string(kToleranceMessage)},
      {"tolerance １", change([](FakeView& v) { v.tolerance = u"１"; }),
       ConvertedStatus(kExchangeWithSolids, choices(999, {true, true, true, true, false}, true, 1),
                       scratch)},
      {"rings ticked again", change([](FakeView& v) { v.boxes[4] = true; }),
       ConvertedStatus(kExchangeWithSolids, choices(999, {true, true, true, true, true}, true, 1),
                       scratch)},
      {"the division box changed: not read by the tolerance",
       change([](FakeView& v) { v.edit = u"７"; }), u""},
      {"nothing ticked", change([](FakeView& v) { v.boxes = {}; }),
       std::u16string(kNoKindChosenMessage)},
      {"sectors only", change([](FakeView& v) { v.boxes[1] = true; }),
       ConvertedStatus(kExchangeWithSolids,
                       choices(999, {false, true, false, false, false}, true, 1), scratch)},
      {"by the count again", [](TForm1& form, FakeView&) { form.ChooseMode(false); },
       u"円ソリッド：4 円環ソリッド：2　→ 三角 7・四角 0"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const size_t before = view_.statuses.size();
    step.act(*form_, view_);
    if (step.status.empty()) {
      EXPECT_EQ(before, view_.statuses.size()) << Utf8(view_.statuses.back());
    } else {
      ASSERT_EQ(before + 1, view_.statuses.size());
      EXPECT_EQ(step.status, view_.statuses.back());
    }
  }
  EXPECT_FALSE(view_.byTolerance);
  EXPECT_EQ(1, view_.toleranceSelections);  // the box was given the focus on choosing it
  EXPECT_EQ(1, view_.editSelections);
  EXPECT_TRUE(view_.messages.empty()) << "before OK the status line says it, not a box";
  EXPECT_EQ(0, view_.closeCount);
}

TEST_F(ControllerTest, StatusLineRecountsWhenOnlyTheToleranceChanges) {
  // By the tolerance, the division count stays the most there is: a change
  // of the tolerance alone, from one valid value straight to another, must
  // count again; the same value written another way counts nothing.
  WriteBytes(Exchange(), kExchangeWithSolids);
  Show();
  const fs::path scratch = dir_ / "scratch.txt";
  const auto byTolerance = [&](double tolerance) {
    return ConvertedStatus(kExchangeWithSolids,
                           ConversionChoices{999, true, true, true, true, true, true, tolerance},
                           scratch);
  };
  view_.tolerance = u"0.05";
  form_->ChooseMode(true);
  ASSERT_EQ(byTolerance(0.05), view_.statuses.back());
  struct Step {
    std::u16string typed;
    double tolerance;  // what the status line must count with; 0: no new status
  };
  const Step kSteps[] = {
      {u"1", 1}, {u"1.0", 0}, {u"0.01", 0.01}, {u"２", 2}, {u" ２ ", 0}, {u"0.05", 0.05},
  };
  std::u16string shown = view_.statuses.back();
  for (const Step& step : kSteps) {
    SCOPED_TRACE(Utf8(step.typed));
    const size_t before = view_.statuses.size();
    view_.tolerance = step.typed;
    form_->ChoicesChange();
    if (step.tolerance == 0) {
      EXPECT_EQ(before, view_.statuses.size());
      continue;
    }
    const std::u16string expected = byTolerance(step.tolerance);
    // Each value counts differently from the one before: a line left as it
    // was would not pass.
    EXPECT_NE(shown, expected);
    ASSERT_EQ(before + 1, view_.statuses.size());
    EXPECT_EQ(expected, view_.statuses.back());
    shown = expected;
  }
}

TEST_F(ControllerTest, StatusLineWarnsBeforeAHugeAnswer) {
  // 1,002 full circles at 999 divisions make 1,000,998 triangles: more than
  // a million new solids, which Jw_cad has to read back.
  std::string exchange = "hq\r\nlg0\r\nly0\r\n#\r\n";
  for (int i = 0; i < 1002; ++i) {
    exchange += "sc " + std::to_string(i) + " 0 1 1 0 0 6.28318530717959 100\r\n";
  }
  WriteBytes(Exchange(), exchange);
  WriteBytes(Settings(), "50\r\n50\r\n998\r\n");
  Show();
  EXPECT_EQ(u"円ソリッド：1002 円環ソリッド：0　→ 三角 999,996・四角 0", view_.statuses.back());
  view_.edit = u"999";
  form_->ChoicesChange();
  const std::u16string& warning = view_.statuses.back();
  EXPECT_EQ(0u, warning.find(u"多すぎます：三角 1,000,998 個・四角 0 個、約 ")) << Utf8(warning);
  EXPECT_EQ(warning.size() - 3, warning.find(u" MB"));
  // Back to a count that Jw_cad reads quickly: the warning goes.
  view_.edit = u"998";
  form_->ChoicesChange();
  EXPECT_EQ(u"円ソリッド：1002 円環ソリッド：0　→ 三角 999,996・四角 0", view_.statuses.back());
}

TEST(DialogTexts, NewSolidCountStatusSaysTheCountsAndWarnsWhenHuge) {
  struct Case {
    int32_t circleSolids, ringSolids;
    int64_t triangles, quadrilaterals, answerBytes;
    std::u16string status;
    int64_t kept = 0;  // solids left as they were
  };
  constexpr int64_t kMiB = 1024 * 1024;
  const Case kCases[] = {
      {0, 0, 0, 0, 256, u"円ソリッド：0 円環ソリッド：0　→ 三角 0・四角 0"},
      {4, 2, 1234, 56, 100000, u"円ソリッド：4 円環ソリッド：2　→ 三角 1,234・四角 56"},
      {4, 2, 999, 1000, 100000, u"円ソリッド：4 円環ソリッド：2　→ 三角 999・四角 1,000"},
      // Solids left as they were are said when the line has room.
      {4, 2, 1234, 56, 100000,
       u"円ソリッド：4 円環ソリッド：2　→ 三角 1,234・四角 56・そのまま 1,002", 1002},
      {200000, 133333, 600000, 399999, 120 * kMiB,
       u"円ソリッド：200000 円環ソリッド：133333　→ 三角 600,000・四角 399,999", 7},
      // The widest line that is no warning: a million new solids at the
      // fewest divisions, from as many solids as that takes.
      {200000, 133333, 600000, 399999, 120 * kMiB,
       u"円ソリッド：200000 円環ソリッド：133333　→ 三角 600,000・四角 399,999"},
      {200000, 133334, 600000, 400000, 120 * kMiB,
       u"円ソリッド：200000 円環ソリッド：133334　→ 三角 600,000・四角 400,000"},
      {200000, 133334, 600000, 400001, 120 * kMiB,
       u"多すぎます：三角 600,000 個・四角 400,001 個、約 120 MB"},
      {200000, 133334, 600000, 400002, 120 * kMiB,
       u"多すぎます：三角 600,000 個・四角 400,002 個、約 120 MB"},
      // Few solids but long lines: the size alone makes the warning.
      {1, 0, 10, 0, 620 * kMiB + kMiB / 3, u"多すぎます：三角 10 個・四角 0 個、約 620 MB"},
      // The most a drawing of 32-bit indexes can hold.
      {411522630, 292181070, 1234567890, 876543210, 300000 * kMiB,
       u"多すぎます：三角 1,234,567,890 個・四角 876,543,210 個、約 300,000 MB"},
  };
  for (const Case& c : kCases) {
    NewSolidCount count;
    count.triangles = c.triangles;
    count.quadrilaterals = c.quadrilaterals;
    count.answerBytes = c.answerBytes;
    count.kept = c.kept;
    const std::u16string status = NewSolidCountStatus(c.circleSolids, c.ringSolids, count);
    EXPECT_EQ(c.status, status);
    // The status line is 460 pixels wide: some 70 half-width characters of
    // the 13-pixel font, a full-width one taking two.
    int halves = 0;
    for (const char16_t ch : status) halves += ch < 0x80 ? 1 : 2;
    EXPECT_LE(halves, 70) << Utf8(status);
  }
}

TEST_F(ControllerTest, SettingsFileIsKeptWhenItCannotBeWritten) {
  const std::string old = "10\r\n20\r\n30\r\n";
  WriteBytes(Settings(), old);
  Show();
  SetReplaceFileFailureForTesting("disk full");
  form_->SaveDatFile();
  SetReplaceFileFailureForTesting("");
  EXPECT_EQ(old, ReadBytes(Settings()));

  // The next run starts from the settings as they were.
  view_ = FakeView();
  Show();
  EXPECT_EQ((std::pair<int32_t, int32_t>{10, 20}), view_.position);
  EXPECT_EQ(u"30", view_.edit);
}

#ifndef _WIN32
TEST_F(ControllerTest, SettingsFileThatIsNoRegularFileIsLeftAlone) {
  // A FIFO, a device or a folder of the settings file's name: the dialog
  // shows the defaults, OK writes the answer, and the settings are not
  // saved; the thing keeps its kind and gets no bytes, and the status line
  // says why. The FIFO is held open here for reading and writing, so that
  // opening it to write would not wait, and holds settings that must not be
  // read: afterwards it holds exactly them.
  const std::string inFifo = "10\r\n20\r\n30\r\n";
  struct Case {
    const char* name;
    FileKind kind;
  };
  const Case kCases[] = {
      {"FIFO", FileKind::Fifo},
      {"device", FileKind::Device},
      {"folder", FileKind::Folder},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Settings());
    int fifo = -1;
    switch (c.kind) {
      case FileKind::Fifo:
        ASSERT_EQ(0, mkfifo(Settings().c_str(), 0600));
        fifo = open(Settings().c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(fifo, 0);
        ASSERT_EQ(static_cast<ssize_t>(inFifo.size()), write(fifo, inFifo.data(), inFifo.size()));
        break;
      case FileKind::Device:
        fs::create_symlink("/dev/null", Settings());
        break;
      default:
        fs::create_directory(Settings());
        break;
    }
    WriteBytes(Exchange(), kExchangeWithSolids);
    view_ = FakeView();
    Show();
    EXPECT_EQ((std::pair<int32_t, int32_t>{50, 50}), view_.position);
    EXPECT_EQ(u"24", view_.edit);
    view_.position = {300, 200};
    form_->Button1Click();
    EXPECT_EQ(1, view_.closeCount);
    EXPECT_FALSE(form_->Failed());
    EXPECT_EQ("hd\r\n", ReadBytes(Exchange()).substr(0, 4));
    EXPECT_EQ(c.kind, KindOfFile(Settings()));
    ASSERT_FALSE(view_.statuses.empty());
    EXPECT_EQ(kSettingsNotSavedStatus, view_.statuses.back());
    EXPECT_TRUE(view_.messages.empty());
    if (c.kind == FileKind::Fifo) {
      char buffer[256];
      const ssize_t n = read(fifo, buffer, sizeof buffer);
      EXPECT_EQ(inFifo, std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0));
      close(fifo);
    }
    if (c.kind == FileKind::Device) {
      EXPECT_TRUE(fs::is_symlink(Settings()));
    }
    if (c.kind == FileKind::Folder) {
      EXPECT_TRUE(fs::is_empty(Settings()));
    }
    // Nothing is left beside it.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_NE(".tamsu-", entry.path().filename().string().substr(0, 7));
    }
  }
}

TEST_F(ControllerTest, SettingsFifoThatNobodyWritesDoesNotHoldTheDialog) {
  // Opening a FIFO to read waits for a writer unless it is opened without
  // waiting: the dialog shows the defaults at once.
  ASSERT_EQ(0, mkfifo(Settings().c_str(), 0600));
  Show();
  EXPECT_EQ((std::pair<int32_t, int32_t>{50, 50}), view_.position);
  EXPECT_EQ(u"24", view_.edit);
  form_->Button2Click();
  EXPECT_EQ(FileKind::Fifo, KindOfFile(Settings()));
}
#endif

TEST_F(ControllerTest, CloseHandlerRunsOnce) {
  // A toolkit may report the closing twice (the button's close, then the
  // window's destruction): the answer is written once and the model freed once.
  WriteBytes(Exchange(), kExchangeWithSolids);
  Show();
  form_->Button1Click();
  const std::string answer = ReadBytes(Exchange());
  const std::string settings = ReadBytes(Settings());
  WriteBytes(Exchange(), "changed by someone else\r\n");
  form_->FormClose();
  EXPECT_EQ("changed by someone else\r\n", ReadBytes(Exchange()));
  EXPECT_EQ(settings, ReadBytes(Settings()));
  EXPECT_EQ(nullptr, form_->JG);
  EXPECT_EQ("hd\r\n", answer.substr(0, 4));
}

// The Escape key as a test holds it: down from poll number escapeHeldFrom on.
int escapePolls = 0;
int escapeHeldFrom = 0;
bool EscapeHeldForTest() { return ++escapePolls >= escapeHeldFrom; }

TEST_F(ControllerTest, HoldingEscapeWhileWritingIsCancel) {
  // The key is polled every 100 entities. Held from the start, or only when
  // the 200th is reached, it stops the writing: the user meant Cancel, so the
  // exchange file and the settings keep every byte.
  std::string exchange = "hq\r\nlg0\r\nly0\r\n#\r\n";
  for (int i = 0; i < 250; ++i) exchange += "sc " + std::to_string(i) + " 0 1 1 0 0 1 100\r\n";
  const std::string settings = "30\r\n40\r\n9\r\n1\r\n1\r\n1\r\n1\r\n1\r\n";
  for (const int heldFromPoll : {1, 3}) {
    SCOPED_TRACE(heldFromPoll);
    WriteBytes(Exchange(), exchange);
    WriteBytes(Settings(), settings);
    view_ = FakeView();
    Show();
    escapePolls = 0;
    escapeHeldFrom = heldFromPoll;
    SetEscapeProbe(EscapeHeldForTest);
    form_->Button1Click();
    SetEscapeProbe(nullptr);

    EXPECT_EQ(heldFromPoll, escapePolls);
    EXPECT_EQ(1, view_.closeCount);
    EXPECT_TRUE(form_->Interrupted());
    EXPECT_FALSE(form_->Failed()) << "a cancel, not a failure: the program exits with 0";
    EXPECT_EQ(exchange, ReadBytes(Exchange()));
    EXPECT_EQ(settings, ReadBytes(Settings()));
    EXPECT_EQ(kInterruptedStatus, view_.statuses.back());
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(2, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()))
        << "no temporary file is left";
  }
}

TEST_F(ControllerTest, OkWithNothingToConvertWritesNothingAndStaysOpen) {
  // An answer would only give the selection back after deleting it. The
  // exchange file stays as Jw_cad wrote it; the dialog stays open and says why.
  struct Case {
    const char* name;
    std::string exchange;  // empty: no file at all
    std::array<bool, 5> boxes;
    std::u16string_view status;
  };
  const Case kCases[] = {
      {"lines and circles only",
       "hq\r\n 0 0 1 1\r\nci 0 0 5\r\n",
       {true, true, true, true, true},
       kNothingToConvertStatus},
      {"a sector and a ring, both unticked",
       "hq\r\nsc 0 0 10 1 0 0 1 0\r\nsg 0 0 10 1 0 0 3 5\r\n",
       {true, false, true, true, false},
       kNothingToConvertStatus},
      {"only the sector box ticked, no sector",
       "hq\r\nsc 0 0 10 1 0 0 6.28318530717959 100\r\nso 0 0 9 1 0 0 3 5\r\n",
       {false, true, false, false, false},
       kNothingToConvertStatus},
      {"a circle solid of an unknown shape",
       "hq\r\nsc 0 0 10 1 0 0 3 7\r\n",
       {true, true, true, true, true},
       kNothingToConvertStatus},
      {"no exchange file (started by hand)",
       "",
       {true, true, true, true, true},
       kNoExchangeFileStatus},
  };
  const std::string settings = "11\r\n12\r\n13\r\n1\r\n1\r\n1\r\n1\r\n1\r\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(Exchange());
    if (!c.exchange.empty()) WriteBytes(Exchange(), c.exchange);
    WriteBytes(Settings(), settings);
    view_ = FakeView();
    Show();
    view_.boxes = c.boxes;
    form_->Button1Click();

    EXPECT_EQ(0, view_.closeCount) << "the dialog stays open";
    EXPECT_FALSE(form_->OKflag);
    EXPECT_EQ(c.status, view_.statuses.back());
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(c.exchange.empty(), !fs::exists(Exchange())) << "no answer is made up";
    if (!c.exchange.empty()) {
      EXPECT_EQ(c.exchange, ReadBytes(Exchange()));
    }
    EXPECT_EQ(settings, ReadBytes(Settings()));

    form_->Button2Click();
    EXPECT_EQ(1, view_.closeCount);
    EXPECT_FALSE(form_->Failed());
    if (!c.exchange.empty()) {
      EXPECT_EQ(c.exchange, ReadBytes(Exchange()));
    }
    EXPECT_EQ(settings, ReadBytes(Settings()));
  }

  // Still open, the dialog takes another kind: ticking the one the file holds
  // converts it.
  WriteBytes(Exchange(), "hq\r\nsc 0 0 10 1 0 0 6.28318530717959 100\r\n");
  view_ = FakeView();
  Show();
  view_.boxes = {false, true, false, false, false};
  view_.edit = u"3";
  form_->Button1Click();
  ASSERT_EQ(0, view_.closeCount);
  view_.boxes = {true, false, false, false, false};
  form_->Button1Click();
  ASSERT_EQ(1, view_.closeCount);
  EXPECT_EQ("hd\r\nlg0\r\nly0\r\nlc1\r\nsl ", ReadBytes(Exchange()).substr(0, 22));
  EXPECT_EQ(
      "\xEF\xBB\xBF"
      "11\r\n12\r\n3\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0.05\r\n",
      ReadBytes(Settings()));
}

}  // namespace

namespace {

// Whether every part occurs in `text`.
bool SaysAll(const std::u16string& text, std::initializer_list<std::u16string_view> parts) {
  for (const std::u16string_view part : parts) {
    if (text.find(part) == std::u16string::npos) return false;
  }
  return true;
}

// Whether `text` is Japanese throughout: no Latin letter outside the names
// of the programs, the file and the folders it mentions.
bool WhollyJapanese(std::u16string text) {
  for (const std::u16string_view name :
       {u"JWC_TEMP.TXT", u"Jw_cad", u"C:\\jww", u"C:\\Program Files", u"Tamsu"}) {
    for (size_t at; (at = text.find(name)) != std::u16string::npos;) text.erase(at, name.size());
  }
  return std::none_of(text.begin(), text.end(), [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  });
}

TEST_F(ControllerTest, UnreadableExchangeFileIsNeverAnswered) {
  // The file is there but reading it fails: an answer from the empty model
  // would delete the host's selection. Whatever is pressed, nothing is written.
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    view_ = FakeView();
    WriteBytes(Exchange(), kExchangeWithSolids);
    fs::remove(Settings());
    SetReadFailureForTesting("the disk went away", 10);
    Show();
    SetReadFailureForTesting("");
    ASSERT_EQ(1u, view_.messages.size());
    EXPECT_TRUE(SaysAll(view_.messages[0], {kCannotReadMessage, kReadRemedy, kFileKeptMessage}));
    EXPECT_TRUE(WhollyJapanese(view_.messages[0])) << Utf8(view_.messages[0]);
    EXPECT_EQ(kCannotReadMessage, view_.statuses.back());
    if (ok) {
      form_->Button1Click();
    } else {
      form_->Button2Click();
    }
    EXPECT_EQ(1, view_.closeCount);
    EXPECT_EQ(kExchangeWithSolids, ReadBytes(Exchange()));
    EXPECT_FALSE(fs::exists(Settings()));
    EXPECT_TRUE(form_->Failed());
  }
}

TEST_F(ControllerTest, FailuresAfterOkLeaveBothFilesAndSaySo) {
  const std::string settings = "10\r\n20\r\n30\r\n1\r\n1\r\n1\r\n1\r\n1\r\n";
  struct Case {
    const char* name;
    std::function<void()> between;  // after the show, before OK
    std::u16string_view status;
    std::u16string_view remedy;
    bool exchangeKept;  // else another program's version stands
  };
  const Case kCases[] = {
      {"refused for size", [] { SetEntityLimitForTesting(10); }, kCannotConvertMessage,
       kConvertRemedy, true},
      {"cannot be written", [] { SetReplaceFileFailureForTesting("no space left on device"); },
       kCannotWriteMessage, kWriteRemedy, true},
      {"read-only",
       [this] {
         fs::permissions(Exchange(),
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       kCannotWriteMessage, kReadOnlyRemedy, true},
      {"changed meanwhile",
       [this] { WriteBytes(Exchange(), "hq\r\nchanged by another program\r\n"); },
       kCannotWriteMessage, kChangedRemedy, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    view_ = FakeView();
    WriteBytes(Exchange(), kExchangeWithSolids);
    WriteBytes(Settings(), settings);
    Show();
    c.between();
    form_->Button1Click();
    SetEntityLimitForTesting(0);
    SetReplaceFileFailureForTesting("");
    EXPECT_EQ(1, view_.closeCount);
    ASSERT_EQ(1u, view_.messages.size());
    EXPECT_TRUE(SaysAll(view_.messages[0], {c.status, c.remedy, kFileKeptMessage}))
        << Utf8(view_.messages[0]);
    EXPECT_TRUE(WhollyJapanese(view_.messages[0])) << Utf8(view_.messages[0]);
    fs::permissions(Exchange(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(c.status, view_.statuses.back());
    EXPECT_EQ(
        c.exchangeKept ? std::string(kExchangeWithSolids) : "hq\r\nchanged by another program\r\n",
        ReadBytes(Exchange()));
    EXPECT_EQ(settings, ReadBytes(Settings())) << "a failed run stores no settings";
    EXPECT_TRUE(form_->Failed());
    EXPECT_EQ((std::vector<std::string>{"JWC_TEMP.TXT", "tamsu.dat"}), [this] {
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      return names;
    }());
  }
}

}  // namespace

TEST_F(ControllerTest, AccessKeysActOnTheControlsTheyName) {
  // Alt and a letter, as both views forward it: OK and Cancel are pressed
  // with the focus on them, the group box's key focuses its first check box,
  // and the keys of the ways of dividing choose that way and select its box.
  struct Case {
    const char* name;
    char16_t key;
    bool taken;
    std::vector<ControlId> focused;
    int closes;
    bool ok;
    bool byTolerance;
    int editSelections;
    int toleranceSelections;
    bool exchangeKept;
  };
  const Case kCases[] = {
      {"Alt+Y: OK", u'y', true, {ControlId::Button1}, 1, true, false, 0, 0, false},
      {"Alt+N: Cancel", u'N', true, {ControlId::Button2}, 1, false, false, 0, 0, true},
      {"Alt+E: the kinds", u'e', true, {ControlId::CheckBox1}, 0, false, false, 0, 0, true},
      {"Alt+T: by the tolerance", u't', true, {}, 0, false, true, 0, 1, true},
      {"Alt+C: by the count", u'C', true, {}, 0, false, false, 1, 0, true},
      {"Alt+D: the division box's label", u'd', true, {}, 0, false, false, 1, 0, true},
      {"Alt+Q: no control's", u'q', false, {}, 0, false, false, 0, 0, true},
      {"Alt+&", u'&', false, {}, 0, false, false, 0, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Exchange(), kExchangeWithSolids);
    view_ = FakeView();
    Show();
    const size_t statuses = view_.statuses.size();
    EXPECT_EQ(c.taken, form_->AccessKey(c.key));
    EXPECT_EQ(c.focused, view_.focused);
    EXPECT_EQ(c.closes, view_.closeCount);
    EXPECT_EQ(c.ok, form_->OKflag);
    EXPECT_EQ(c.byTolerance, view_.byTolerance);
    EXPECT_EQ(c.editSelections, view_.editSelections);
    EXPECT_EQ(c.toleranceSelections, view_.toleranceSelections);
    EXPECT_TRUE(view_.messages.empty()) << Utf8(view_.messages.front());
    EXPECT_EQ(c.exchangeKept, ReadBytes(Exchange()) == kExchangeWithSolids);
    if (c.byTolerance) {
      // The status line counts again under the way chosen.
      ASSERT_EQ(statuses + 1, view_.statuses.size());
      EXPECT_EQ(ConvertedStatus(kExchangeWithSolids,
                                ConversionChoices{999, true, true, true, true, true, true, 0.05},
                                dir_ / "scratch.txt"),
                view_.statuses.back());
    }
    if (c.closes == 0) form_->Button2Click();
  }
}

TEST_F(ControllerTest, OnlyAChangeOfTheWayOfDividingMovesTheFocus) {
  // A radio button reports a click when it is clicked, when an arrow key
  // moves to it, and when Tab gives it the focus: the focus moves to the
  // chosen way's box only when the way differs from the one shown last,
  // whether that was shown on opening, by a click or by an access key.
  struct Step {
    const char* name;
    std::function<void(TForm1&, FakeView&)> act;
    int editSelections;  // the counts after the step
    int toleranceSelections;
  };
  const auto click = [](bool byTolerance) {
    return [byTolerance](TForm1& form, FakeView& view) {
      view.byTolerance = byTolerance;  // the toolkit ticks the button first
      form.ModeButtonClick();
    };
  };
  const auto key = [](char16_t k) { return [k](TForm1& form, FakeView&) { form.AccessKey(k); }; };
  struct Case {
    const char* name;
    const char* wayLine;  // line 9 of the settings file
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"opened by the count",
       "0",
       {{"the count's button again (Tab)", click(false), 0, 0},
        {"the tolerance's button", click(true), 0, 1},
        {"the tolerance's button again", click(true), 0, 1},
        {"the count's button", click(false), 1, 1},
        {"Alt+T, then its button", key(u't'), 1, 2},
        {"the tolerance's button after Alt+T", click(true), 1, 2},
        {"Alt+T again: chosen again, the box selected again", key(u'T'), 1, 3}}},
      {"opened by the tolerance",
       "1",
       {{"the tolerance's button (Tab)", click(true), 0, 0},
        {"the count's button", click(false), 1, 0},
        {"Alt+D", key(u'd'), 2, 0},
        {"the count's button after Alt+D", click(false), 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Exchange(), kExchangeWithSolids);
    WriteBytes(Settings(), std::string("50\r\n50\r\n24\r\n1\r\n1\r\n1\r\n1\r\n1\r\n") + c.wayLine +
                               "\r\n0.05\r\n");
    view_ = FakeView();
    Show();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.name);
      step.act(*form_, view_);
      EXPECT_EQ(step.editSelections, view_.editSelections);
      EXPECT_EQ(step.toleranceSelections, view_.toleranceSelections);
      EXPECT_TRUE(view_.focused.empty());
    }
    form_->Button2Click();
  }
}
