// The conversion dialog drawn with FLTK: the controls of the form, laid out
// in pixels as on Windows, forwarding their events to TForm1.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "app/Unit1.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Group;
class Fl_Input;
class Fl_Round_Button;
class Fl_Browser;

/// The font the dialog uses (a Japanese Gothic face, 13 pixels).
extern Fl_Font g_dialogFont;
inline constexpr Fl_Fontsize kDialogFontSize = 13;

/// The main window; owns its TForm1. Show with Open(), then run Fl::run().
class Form1Window : public Fl_Double_Window, public TForm1View {
 public:
  explicit Form1Window(std::filesystem::path programPath);
  ~Form1Window() override;

  /// Runs FormShow (which loads everything and places the window), shows the
  /// window and gives Button1 the focus.
  void Open();
  /// True when the run failed (see TForm1::Failed): the program exits with 1.
  bool Failed() const { return form_.Failed(); }

  // TForm1View
  void MoveWindow(int32_t left, int32_t top) override;
  std::pair<int32_t, int32_t> WindowPosition() const override;
  std::u16string EditText() const override;
  void SetEditText(std::u16string_view text) override;
  bool Checked(int box) const override;
  void SetChecked(int box, bool checked) override;
  void SetStatus(std::u16string_view text) override;
  void Close() override;
  void ShowMessage(std::u16string_view text) override;
  void SelectEditText() override;
  bool ByTolerance() const override;
  void SetByTolerance(bool byTolerance) override;
  std::u16string ToleranceText() const override;
  void SetToleranceText(std::u16string_view text) override;
  void SelectToleranceText() override;

  int handle(int event) override;

 private:
  static void OnButton1(Fl_Widget*, void* self);
  static void OnButton2(Fl_Widget*, void* self);
  static void OnWindowClose(Fl_Widget*, void* self);
  static void OnChoicesChange(Fl_Widget*, void* self);
  static void OnRadioButton(Fl_Widget*, void* self);

  TForm1 form_;
  Fl_Box* panel1_ = nullptr;
  Fl_Box* labelM_ = nullptr;
  Fl_Group* panel2_ = nullptr;
  Fl_Button* button1_ = nullptr;
  Fl_Button* button2_ = nullptr;
  Fl_Browser* memo1_ = nullptr;
  Fl_Group* groupBox1_ = nullptr;
  Fl_Check_Button* checkBoxes_[5] = {};
  Fl_Box* label2_ = nullptr;
  Fl_Input* edit1_ = nullptr;
  Fl_Round_Button* radioButton1_ = nullptr;  ///< by the division count
  Fl_Round_Button* radioButton2_ = nullptr;  ///< by the tolerance
  Fl_Input* edit2_ = nullptr;                ///< the tolerance box
  Fl_Box* label3_ = nullptr;                 ///< the tolerance's unit
  bool byTolerance_ = false;                 ///< the way the radio buttons showed last
  std::string statusUtf8_;
};
