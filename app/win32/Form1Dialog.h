// The conversion dialog drawn with the plain Win32 API: a modeless dialog
// whose controls are placed in pixels as the form lays them out, forwarding
// their events to TForm1.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "app/Unit1.h"

/// The main window; owns its TForm1. Create, Open, then pump messages
/// through IsDialogMessage(Handle(), ...) until the window is destroyed.
class Form1Dialog : public TForm1View {
 public:
  Form1Dialog(HINSTANCE instance, std::filesystem::path programPath);
  ~Form1Dialog() override;
  Form1Dialog(const Form1Dialog&) = delete;
  Form1Dialog& operator=(const Form1Dialog&) = delete;

  /// Creates the window hidden, runs FormShow (which loads everything and
  /// places the window), shows it and gives Button1 the focus. False when the
  /// window cannot be created.
  bool Open();
  HWND Handle() const { return hwnd_; }
  /// Forwards Alt and a letter to TForm1::AccessKey. Run before
  /// IsDialogMessage; true when the message was taken.
  bool TranslateAccessKey(const MSG& msg);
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

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  HWND Control(const wchar_t* windowClass, std::u16string_view text, DWORD style, DWORD exStyle,
               const ControlRect& rect, int id);
  /// Makes the control of one row of the table.
  HWND CreateControl(const DialogControl& row, int itemId);
  /// Widens a label to its caption, as an auto-sized label does.
  void FitCaption(HWND label, const DialogControl& row);
  HWND Item(ControlId id) const { return controls_[static_cast<size_t>(id)]; }
  /// The row of the control that has this dialog item id, or nullptr.
  const DialogControl* RowOfItem(int itemId) const;
  void Paint();

  HINSTANCE instance_;
  TForm1 form_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH formBrush_ = nullptr;
  HBRUSH memoBrush_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND controls_[kControlCount] = {};  ///< by ControlId; none for the panels, which are painted
  int itemIds_[kControlCount] = {};    ///< the dialog item id of each control
};
