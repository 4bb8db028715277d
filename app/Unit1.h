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

class TJGdata;
struct ConversionChoices;

/// What TForm1 needs of the window that shows it. Check boxes are numbered
/// 1 to 5 (CheckBox1 .. CheckBox5).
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
  /// missing (a division count of 3 to 999, a kind) and stays open.
  void Button1Click();
  /// Cancel: closes without writing anything.
  void Button2Click();
  /// Runs the conversion and saves the settings when confirmed; frees JG.
  /// Only the first call does anything.
  void FormClose();

  /// Defaults, then whatever the settings file holds.
  void OpenDatFile();
  /// Writes the eight settings lines; deletes the file when that fails.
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

  std::filesystem::path ExeFolder;  ///< folder of the program; set by FormShow
  std::filesystem::path DatFile;    ///< the settings file; set by FormShow
  bool OKflag = false;              ///< the user confirmed with OK
  int32_t Fmx = 50;                 ///< window left, screen pixels
  int32_t Fmy = 50;                 ///< window top, screen pixels
  int32_t sep = 24;                 ///< divisions, 3..999
  bool ch1 = true;                  ///< full-circle solids
  bool ch2 = true;                  ///< sector solids
  bool ch3 = true;                  ///< segment solids
  bool ch4 = true;                  ///< outside-of-circle solids
  bool ch5 = true;                  ///< ring solids
  std::unique_ptr<TJGdata> JG;      ///< the drawing model, from FormShow to FormClose

 private:
  /// Says in the status line and a message box that the run failed, with
  /// what to do; the program will exit with 1.
  void Fail(std::u16string_view status, std::u16string_view remedy);
  ConversionChoices Choices() const;  ///< sep and ch1 to ch5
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
    u"図形が多すぎて、変換したあとの図形がメモリに入りません。分割数を小さくするか、選択する図形を"
    u"減らして、もう一度実行して下さい。";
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

/// Lowest and highest division count.
inline constexpr int32_t kMinDivisions = 3;
inline constexpr int32_t kMaxDivisions = 999;

/// The division count the box holds: a whole number from 3 to 999 in
/// half-width or full-width digits ("２４", as the Japanese input method
/// types it), blanks (also "　") around it allowed. Anything else, signs and
/// fractions included, is -1.
int32_t DivisionsFromText(std::u16string_view text);
