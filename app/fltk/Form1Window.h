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

class Fl_Widget;

/// The font the dialog uses (a Japanese Gothic face, 13 pixels).
extern Fl_Font g_dialogFont;
inline constexpr Fl_Fontsize kDialogFontSize = kDialogFontPixels;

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
  void FocusControl(ControlId control) override;

  int handle(int event) override;

 private:
  static void OnButton1(Fl_Widget*, void* self);
  static void OnButton2(Fl_Widget*, void* self);
  static void OnWindowClose(Fl_Widget*, void* self);
  static void OnChoicesChange(Fl_Widget*, void* self);
  static void OnRadioButton(Fl_Widget*, void* self);

  /// Makes the widget of one row of the table; a panel that holds controls
  /// is a group, begun (the caller ends it).
  Fl_Widget* CreateControl(const DialogControl& row, bool holdsControls);
  template <class Widget>
  Widget* Item(ControlId id) const {
    return static_cast<Widget*>(controls_[static_cast<size_t>(id)]);
  }

  TForm1 form_;
  Fl_Widget* controls_[kControlCount] = {};  ///< by ControlId
  std::string statusUtf8_;
};
