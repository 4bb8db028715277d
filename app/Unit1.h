// Unit1: the conversion dialog without a toolkit. TForm1 owns the dialog's
// state, its handlers and the settings file; a front end (app/win32, app/fltk)
// draws the controls, forwards their events and implements TForm1View.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/Conversion.h"
#include "app/Form1Controls.h"

class TJGdata;

/// What TForm1 needs of the window that shows it. Check boxes are numbered
/// 1 to 5 (CheckBox1 .. CheckBox5). The way of dividing is a choice of two:
/// the division count (the division box, Edit1) or the tolerance on paper
/// (the tolerance box, Edit2); only the chosen one's box takes input.
class TForm1View {
 public:
  virtual ~TForm1View() = default;
  /// Places the window's outer top-left corner at (left, top) screen pixels.
  virtual void MoveWindow(int32_t left, int32_t top) = 0;
  /// The window's outer top-left corner now, in screen pixels.
  virtual std::pair<int32_t, int32_t> WindowPosition() const = 0;
  virtual std::u16string EditText() const = 0;
  virtual void SetEditText(std::u16string_view text) = 0;
  virtual bool Checked(int box) const = 0;
  virtual void SetChecked(int box, bool checked) = 0;
  /// Sets the status line (LabelM) and repaints it at once: while the
  /// conversion runs the toolkit gets no chance to paint.
  virtual void SetStatus(std::u16string_view text) = 0;
  /// Closes the window. The front end then calls TForm1::FormClose, before
  /// the window is gone (FormClose still asks for its position).
  virtual void Close() = 0;
  /// The simple message box with an OK button; returns when it is dismissed.
  virtual void ShowMessage(std::u16string_view text) = 0;
  /// Gives the division box (Edit1) the focus with all of its text selected,
  /// so that what is typed next replaces it.
  virtual void SelectEditText() = 0;
  /// True when the tolerance is chosen (RadioButton2), false for the
  /// division count (RadioButton1).
  virtual bool ByTolerance() const = 0;
  /// Chooses the way of dividing: ticks its radio button, enables its box
  /// and greys out the other one.
  virtual void SetByTolerance(bool byTolerance) = 0;
  virtual std::u16string ToleranceText() const = 0;
  virtual void SetToleranceText(std::u16string_view text) = 0;
  /// As SelectEditText, for the tolerance box (Edit2).
  virtual void SelectToleranceText() = 0;
  /// Gives `control` the keyboard focus, as Tab would.
  virtual void FocusControl(ControlId control) = 0;
};

/// The dialog's fields and handlers. One instance per run; it owns the
/// drawing model JG from FormShow to FormClose. The view must outlive it.
class TForm1 {
 public:
  /// `programPath` is the full path of the running program: the exchange
  /// file is looked for in its folder and the settings file is named after it.
  TForm1(TForm1View& view, std::filesystem::path programPath);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  /// Loads the settings and the exchange file and fills the controls. Run
  /// once, as the window is first shown.
  void FormShow();
  /// OK: takes the controls' values; closes confirmed, or says what is
  /// missing (a division count of 3 to 999 or a tolerance of 0.001 to 100
  /// mm, whichever is chosen; a kind) and stays open.
  void Button1Click();
  /// A check box was ticked or unticked, or the text of either box changed:
  /// the status line counts again what OK would make (when the choices
  /// differ from the last count: the count reads every solid).
  void ChoicesChange();
  /// The user chose a way of dividing (its radio button, or the access key
  /// of its box): the view shows the choice, its box gets the focus with its
  /// text selected, and the status line counts again.
  void ChooseMode(bool byTolerance);
  /// A radio button of the ways of dividing reports a click (or an arrow key
  /// between the two): only a change of the way is a choice (ChooseMode).
  void ModeButtonClick();
  /// Alt and `key` (either case), forwarded by the view: OK and Cancel are
  /// pressed with the focus on them, the group box's key puts the focus on
  /// its first check box, and the keys of the ways of dividing (their radio
  /// buttons' and the division box's label's) choose that way. False when no
  /// caption carries the key: the view passes it on.
  bool AccessKey(char16_t key);
  /// Cancel: closes without writing anything.
  void Button2Click();
  /// Runs the conversion and saves the settings when confirmed; frees JG.
  /// Only the first call does anything.
  void FormClose();

  /// Defaults, then whatever the settings file holds when it is a regular
  /// file (read without ever waiting on a FIFO).
  void OpenDatFile();
  /// Writes the ten settings lines (the eight of the first versions, then
  /// the way of dividing and the tolerance); replaced atomically, the old
  /// file stays whole when that fails. A FIFO, a device or a folder of the
  /// settings file's name is left alone, with kSettingsNotSavedStatus.
  void SaveDatFile();
  /// Converts, then writes the answer over the exchange file. When the
  /// conversion is refused or the answer cannot be written, the message box
  /// says why and the exchange file keeps every byte.
  void RunGaibuProc();
  /// True when the run could not do what was asked: the exchange file could
  /// not be read, converted or written. The program then exits with status 1.
  bool Failed() const { return failed_; }
  /// True when Escape was held while the answer was written: taken as
  /// Cancel, the exchange file and the settings file keep their bytes.
  bool Interrupted() const { return interrupted_; }

  /// Full path of the exchange file, read on show and written on OK.
  std::filesystem::path TempFilePath() const;

  std::filesystem::path ExeFolder;       ///< folder of the program; set by FormShow
  std::filesystem::path DatFile;         ///< the settings file; set by FormShow
  bool OKflag = false;                   ///< the user confirmed with OK
  int32_t Fmx = 50;                      ///< window left, screen pixels
  int32_t Fmy = 50;                      ///< window top, screen pixels
  int32_t sep = 24;                      ///< divisions, 3..999
  bool ch1 = true;                       ///< full-circle solids
  bool ch2 = true;                       ///< sector solids
  bool ch3 = true;                       ///< segment solids
  bool ch4 = true;                       ///< outside-of-circle solids
  bool ch5 = true;                       ///< ring solids
  bool byTolerance = false;              ///< divide by the tolerance, not by sep
  double tolerance = kDefaultTolerance;  ///< paper millimetres, kMinTolerance..kMaxTolerance
  std::unique_ptr<TJGdata> JG;           ///< the drawing model, from FormShow to FormClose

 private:
  /// Says in the status line and a message box that the run failed, with
  /// what to do; the program will exit with 1.
  void Fail(std::u16string_view status, std::u16string_view remedy);
  /// sep (or, by the tolerance, the most divisions), ch1 to ch5, the
  /// tolerance.
  ConversionChoices Choices() const;
  /// The choices the controls hold now, or the text that says which box
  /// holds no valid value (or that no kind is ticked).
  bool ChoicesFromControls(ConversionChoices& choices, std::u16string_view& problem) const;
  /// The status line before OK: what OK would make under `choices`.
  void ShowCount(const ConversionChoices& choices);
  /// True, with the reason in the status line, when OK has nothing to do:
  /// no exchange file, or no solid of a chosen kind in it.
  bool NothingToConvert();

  TForm1View& view_;
  std::filesystem::path programPath_;
  bool closed_ = false;
  bool missing_ = false;      ///< there is no exchange file (the program was started by hand)
  bool unreadable_ = false;   ///< the exchange file exists but could not be read
  bool interrupted_ = false;  ///< Escape stopped the writing of the answer
  bool failed_ = false;
  bool shown_ = false;    ///< FormShow has filled the controls
  bool counted_ = false;  ///< lastCounted_ holds the choices of the status line's count
  ConversionChoices lastCounted_;
  /// The way of dividing the view's radio buttons showed last.
  bool modeShown_ = false;
};

/// The dialog's fixed texts, shared by the front ends.
inline constexpr std::u16string_view kApplicationTitle = u"Tamsu－円ソリッド→三角ソリッド変換";
inline constexpr std::u16string_view kNoKindChosenMessage = u"対象図形を指示して下さい";
/// The status line and the first line of the message box when the exchange
/// file cannot be read, converted or written; the message box adds what to
/// do (a k...Remedy) and kFileKeptMessage. Every text a user of the dialog
/// sees is Japanese: the reasons the file layer gives in English are not
/// shown, the remedy is chosen by what is found.
inline constexpr std::u16string_view kCannotReadMessage = u"JWC_TEMP.TXT を読み込めません。";
inline constexpr std::u16string_view kCannotConvertMessage = u"変換できません。";
inline constexpr std::u16string_view kCannotWriteMessage = u"JWC_TEMP.TXT に書き込めません。";
inline constexpr std::u16string_view kReadRemedy =
    u"Jw_cad の外部変形からもう一度実行して下さい。ほかのプログラム（ウイルス対策ソフトなど）が"
    u"JWC_TEMP.TXT を開いていると読めないことがあります。";
inline constexpr std::u16string_view kConvertRemedy =
    u"図形が多すぎて、変換したあとの図形がメモリに入りません。分割数を小さくするか、許容差を"
    u"大きくするか、選択する図形を減らして、もう一度実行して下さい。";
inline constexpr std::u16string_view kChangedRemedy =
    u"変換の間にほかのプログラムが JWC_TEMP.TXT を書き換えました。Jw_cad の外部変形から"
    u"もう一度実行して下さい。";
inline constexpr std::u16string_view kReadOnlyRemedy =
    u"JWC_TEMP.TXT が読み取り専用です。Tamsu のフォルダを C:\\jww のような書き込めるフォルダの"
    u"中に移し、そこから実行して下さい。";
inline constexpr std::u16string_view kWriteRemedy =
    u"Tamsu のフォルダに書き込めないか、ディスクの空きが足りません。Tamsu のフォルダを C:\\jww "
    u"のような書き込めるフォルダ（C:\\Program Files の中でない場所）の中に移すか、ディスクの空きを"
    u"増やして、もう一度実行して下さい。";
inline constexpr std::u16string_view kFileKeptMessage =
    u"JWC_TEMP.TXT は元のままです（Jw_cad の図形は変わりません）。";
inline constexpr std::u16string_view kTempFileName = u"JWC_TEMP.TXT";
/// Status lines of an OK that writes nothing: the exchange file is left as
/// Jw_cad wrote it, which Jw_cad reads as "not run".
inline constexpr std::u16string_view kNothingToConvertStatus =
    u"変換するソリッドがありません（JWC_TEMP.TXT は変更しません）";
inline constexpr std::u16string_view kNoExchangeFileStatus =
    u"JWC_TEMP.TXT がありません（Jw_cad の外部変形から実行してください）";
inline constexpr std::u16string_view kInterruptedStatus =
    u"中断しました（JWC_TEMP.TXT は元のままです）";
/// Status line after OK when the settings file is no regular file (a FIFO,
/// a device or a folder of its name): the settings are not saved.
inline constexpr std::u16string_view kSettingsNotSavedStatus =
    u"設定ファイルが通常のファイルでないため、設定は保存しません";
inline constexpr std::u16string_view kOkCaption = u"ＯＫ (&Y)";
inline constexpr std::u16string_view kCancelCaption = u"キャンセル (&N)";
inline constexpr std::u16string_view kGroupCaption = u"対象図形(&E)";
inline constexpr std::u16string_view kDivisionsCaption = u"分割数(&D)：";
/// OK with a division box that holds no whole number from 3 to 999.
inline constexpr std::u16string_view kDivisionsMessage =
    u"分割数には 3 から 999 までの整数を入れてください。";
/// How many characters the division box takes: room for blanks around the
/// number, and for a number too long, which is then refused with the message
/// instead of being cut short.
inline constexpr int kDivisionsMaxLength = 12;
inline constexpr int kMemoLineCount = 7;
extern const std::u16string_view kMemoLines[kMemoLineCount];
extern const std::u16string_view kCheckBoxCaptions[5];

/// The two ways of dividing (RadioButton1, RadioButton2) and the tolerance
/// box's label, which says its unit: millimetres on the printed drawing.
inline constexpr std::u16string_view kByDivisionsCaption = u"分割数(&C)";
inline constexpr std::u16string_view kByToleranceCaption = u"許容差(&T)";
inline constexpr std::u16string_view kToleranceUnitCaption = u"（図寸 mm）";
/// Smallest and largest tolerance, paper millimetres: a thousandth of a
/// millimetre is far below any pen and printer; 100 mm is a tenth of an A0
/// sheet, beyond which every curve would take the fewest divisions.
inline constexpr double kMinTolerance = 0.001;
inline constexpr double kMaxTolerance = 100;
/// OK with a tolerance box that holds no number in that range.
inline constexpr std::u16string_view kToleranceMessage =
    u"許容差には 0.001 から 100 までの数（図寸 mm）を入れてください。";
/// How many characters the tolerance box takes (as kDivisionsMaxLength).
inline constexpr int kToleranceMaxLength = 12;

/// The tolerance the box holds, in paper millimetres: a number from 0.001 to
/// 100 with an optional decimal point, in half-width or full-width digits
/// and points ("０．０５", as the Japanese input method types it), blanks
/// (also "　") around it allowed. Anything else, signs, exponents and a comma
/// included, is -1.
double ToleranceFromText(std::u16string_view text);
/// The tolerance as the box and the settings file show it: the shortest
/// text that reads back as the same number (0.05 is "0.05").
std::u16string ToleranceText(double tolerance);

/// Text of the dialog's status line: what the drawing holds (its circle
/// solids and its ring solids of the two kinds converted) and what OK will
/// make of it under the choices counted in `count`, e.g.
/// "円ソリッド：4 円環ソリッド：2　→ 三角 96・四角 48", then, when the line has
/// room, how many solids are left as they were ("・そのまま 1"); when Huge(),
/// a warning with the answer's size that Jw_cad has to read back takes the
/// whole line.
std::u16string NewSolidCountStatus(int32_t circleSolids, int32_t ringSolids,
                                   const NewSolidCount& count);

/// The division count the box holds: a whole number from 3 to 999 in
/// half-width or full-width digits ("２４", as the Japanese input method
/// types it), blanks (also "　") around it allowed. Anything else, signs and
/// fractions included, is -1.
int32_t DivisionsFromText(std::u16string_view text);
