// TForm1 driven through a fake view: the settings file, the handlers' order of
// steps, and what a confirmed or cancelled run leaves in the program's folder.
#include <gtest/gtest.h>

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
#include "platform/Platform.h"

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

  TForm1* form = nullptr;
  std::pair<int32_t, int32_t> position{0, 0};
  std::vector<std::pair<int32_t, int32_t>> moves;
  std::u16string edit = u"24";  // the edit box's design text
  std::array<bool, 5> boxes{};
  std::vector<std::u16string> statuses;
  std::vector<std::u16string> messages;
  int closeCount = 0;
  int editSelections = 0;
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

TEST_F(ControllerTest, ConfirmedRunWritesEightSettingsLines) {
  // A ninth line in the old file does not survive; the position is the one at closing.
  WriteBytes(Settings(), "10\r\n20\r\n30\r\n1\r\n1\r\n1\r\n1\r\n1\r\nextra\r\n");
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
      "321\r\n-5\r\n12\r\n1\r\n0\r\n1\r\n0\r\n1\r\n",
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
              std::to_string(c.divisions) + "\r\n1\r\n1\r\n1\r\n1\r\n1\r\n",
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
      "60\r\n70\r\n7\r\n0\r\n0\r\n1\r\n0\r\n0\r\n",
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

TEST_F(ControllerTest, StatusLineCountsCircleAndRingSolids) {
  struct Case {
    const char* name;
    std::string exchange;
    std::u16string status;
  };
  const Case kCases[] = {
      {"no exchange file", "", std::u16string(kNoExchangeFileStatus)},
      {"nothing to convert", "hq\r\n 0 0 1 1\r\n", u"円ソリッド：0 円環ソリッド：0"},
      {"four circle, two ring solids", std::string(kExchangeWithSolids),
       u"円ソリッド：4 円環ソリッド：2"},
      // "se" solids are neither circle solids nor ring solids for the dialog.
      {"se solids not counted",
       "hq\r\nsc 0 0 10 1 0 0 1 100\r\nse 0 0 10 1 0 0 1 100\r\nse 0 0 10 1 0 0 1 0\r\n"
       "sg 0 0 10 1 0 0 1 5\r\nsg 0 0 10 1 0 0 1 5\r\nsg 0 0 10 1 0 0 1 5\r\n",
       u"円ソリッド：1 円環ソリッド：3"},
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
  // took from its controls: the division count and the ticked boxes.
  struct Case {
    const char* name;
    std::u16string typed;
    std::array<bool, 5> boxes;
    ConversionChoices expected;
  };
  const Case kCases[] = {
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
    ASSERT_TRUE(ConvertSolids(reference, c.expected).ok);
    const std::string expectedAnswer = reference.AnswerBytes();

    view_ = FakeView();
    Show();
    view_.edit = c.typed;
    view_.boxes = c.boxes;
    form_->Button1Click();

    const std::string answer = ReadBytes(Exchange());
    EXPECT_EQ("hd\r\n", answer.substr(0, 4));
    EXPECT_EQ(expectedAnswer, answer);
    // The status line follows the work: counts, then the conversion's three stages.
    EXPECT_EQ((std::vector<std::u16string>{
                  u"", u"円ソリッド：4 円環ソリッド：2", std::u16string(kStatusCircleSolids),
                  std::u16string(kStatusRingSolids), std::u16string(kStatusWriting)}),
              view_.statuses);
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
      "11\r\n12\r\n3\r\n1\r\n0\r\n0\r\n0\r\n0\r\n",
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
