// The Win32 dialog. The window is a modeless dialog made from an empty
// in-memory template, so that the dialog manager (IsDialogMessage) gives it
// the keyboard of a dialog: Enter presses the default button OK, Escape
// presses Cancel, Alt+Y/N/E reach their controls, Tab follows creation order.
// Alt+C, Alt+D and Alt+T, which choose a way of dividing, are taken before
// the dialog manager sees them (TranslateAccessKey).
// The controls are created in pixels, not dialog units, and all are direct
// children of the window; the two panels are painted as bevels.
#include "app/win32/Form1Dialog.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kClientWidth = 462;
constexpr int kClientHeight = 198;
constexpr int kLabelMId = 100;
constexpr int kMemo1Id = 101;
constexpr int kGroupBox1Id = 102;
constexpr int kCheckBox1Id = 103;  // CheckBox1..5: 103..107
constexpr int kLabel2Id = 108;
constexpr int kEdit1Id = 109;
constexpr int kRadioButton1Id = 110;
constexpr int kRadioButton2Id = 111;
constexpr int kEdit2Id = 112;
constexpr int kLabel3Id = 113;
constexpr int kIconResource = 1;

constexpr COLORREF kMoneyGreen = RGB(192, 220, 192);
constexpr COLORREF kMemoColour = RGB(187, 235, 244);

constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFormExStyle = WS_EX_APPWINDOW;

std::wstring Wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

// A dialog template without controls: style, caption, nothing else.
std::vector<WORD> EmptyDialogTemplate(std::u16string_view caption) {
  std::vector<WORD> words;
  auto dword = [&words](DWORD v) {
    words.push_back(LOWORD(v));
    words.push_back(HIWORD(v));
  };
  dword(kFormStyle);                               // style
  dword(kFormExStyle);                             // extended style
  words.push_back(0);                              // no controls
  for (int i = 0; i < 4; ++i) words.push_back(0);  // x, y, cx, cy: set in pixels later
  words.push_back(0);                              // no menu
  words.push_back(0);                              // the predefined dialog class
  for (char16_t c : caption) words.push_back(static_cast<WORD>(c));
  words.push_back(0);
  return words;
}

}  // namespace

Form1Dialog::Form1Dialog(HINSTANCE instance, std::filesystem::path programPath)
    : instance_(instance), form_(*this, std::move(programPath)) {}

Form1Dialog::~Form1Dialog() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
  if (formBrush_) DeleteObject(formBrush_);
  if (memoBrush_) DeleteObject(memoBrush_);
  if (bigIcon_) DestroyIcon(bigIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

bool Form1Dialog::Open() {
  formBrush_ = CreateSolidBrush(kMoneyGreen);
  memoBrush_ = CreateSolidBrush(kMemoColour);
  // Tahoma, character height 13 pixels; the form does not scale with the screen's DPI.
  font_ =
      CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");

  const std::vector<WORD> dialogTemplate = EmptyDialogTemplate(kApplicationTitle);
  hwnd_ = CreateDialogIndirectParamW(instance_,
                                     reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                     nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
  if (!hwnd_) return false;

  form_.FormShow();
  ShowWindow(hwnd_, SW_SHOW);
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button1_), TRUE);
  UpdateWindow(hwnd_);
  return true;
}

HWND Form1Dialog::Control(const wchar_t* windowClass, std::u16string_view text, DWORD style,
                          DWORD exStyle, int x, int y, int w, int h, int id) {
  HWND control = CreateWindowExW(
      exStyle, windowClass, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

void Form1Dialog::CreateControls() {
  // Client area of exactly 462 x 198 pixels.
  RECT frame = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  const int iconBig = GetSystemMetrics(SM_CXICON);
  const int iconSmall = GetSystemMetrics(SM_CXSMICON);
  bigIcon_ = static_cast<HICON>(
      LoadImageW(instance_, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, iconBig, iconBig, 0));
  smallIcon_ = static_cast<HICON>(
      LoadImageW(instance_, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, iconSmall, iconSmall, 0));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  // Creation order is the tab order: Panel1 (LabelM), Panel2 (Button1,
  // Button2), Memo1, GroupBox1 (CheckBox1..5), Label2, Edit1, then the ways
  // of dividing (RadioButton1, RadioButton2), Edit2 and Label3: they came
  // later, and Tab reaches the controls of the first versions as before.
  labelM_ = Control(L"STATIC", u"", SS_CENTER | SS_NOPREFIX, 0, 1, 140, 460, 16, kLabelMId);
  button1_ = Control(L"BUTTON", kOkCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 4, 161, 85,
                     35, IDOK);
  button2_ = Control(L"BUTTON", kCancelCaption, BS_PUSHBUTTON | WS_TABSTOP, 0, 100, 161, 130, 35,
                     IDCANCEL);

  std::u16string memo;
  for (int i = 0; i < kMemoLineCount; ++i) {
    if (i > 0) memo += u"\r\n";
    memo += kMemoLines[i];
  }
  memo1_ =
      Control(L"EDIT", memo, ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL | WS_GROUP,
              WS_EX_CLIENTEDGE, 263, 8, 193, 129, kMemo1Id);

  groupBox1_ =
      Control(L"BUTTON", kGroupCaption, BS_GROUPBOX | WS_GROUP, 0, 8, 8, 169, 129, kGroupBox1Id);
  for (int i = 0; i < 5; ++i) {
    const int width = i == 1 ? 153 : 145;
    checkBoxes_[i] = Control(L"BUTTON", kCheckBoxCaptions[i],
                             BS_AUTOCHECKBOX | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), 0, 16,
                             32 + 20 * i, width, 17, kCheckBox1Id + i);
  }
  // The label sizes itself to its caption, as an auto-sized label does. Its
  // access key (Alt+D) moves the focus to the next control, the edit box.
  label2_ = Control(L"STATIC", kDivisionsCaption, SS_LEFTNOWORDWRAP | WS_GROUP, 0, 184, 92, 53, 16,
                    kLabel2Id);
  if (HDC dc = GetDC(label2_)) {
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE extent{};
    std::wstring caption = Wide(kDivisionsCaption);
    caption.erase(caption.find(L'&'), 1);  // the underline takes no room
    if (GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent) &&
        extent.cx > 53) {
      SetWindowPos(label2_, nullptr, 0, 0, extent.cx, 16, SWP_NOMOVE | SWP_NOZORDER);
    }
    SelectObject(dc, old);
    ReleaseDC(label2_, dc);
  }
  edit1_ = Control(L"EDIT", u"24", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE, 200,
                   114, 57, 21, kEdit1Id);
  SendMessageW(edit1_, EM_SETLIMITTEXT, kDivisionsMaxLength, 0);
  ImmAssociateContext(edit1_, nullptr);  // plain half-width typing, no input method

  // In the room between the group box and the memo, above Label2. The tab
  // stop sits on the ticked radio button only (SetByTolerance moves it).
  radioButton1_ = Control(L"BUTTON", kByDivisionsCaption, BS_AUTORADIOBUTTON | WS_GROUP, 0, 184, 8,
                          78, 17, kRadioButton1Id);
  radioButton2_ = Control(L"BUTTON", kByToleranceCaption, BS_AUTORADIOBUTTON, 0, 184, 28, 78, 17,
                          kRadioButton2Id);
  edit2_ = Control(L"EDIT", u"", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE, 200, 48,
                   57, 21, kEdit2Id);
  SendMessageW(edit2_, EM_SETLIMITTEXT, kToleranceMaxLength, 0);
  ImmAssociateContext(edit2_, nullptr);
  label3_ = Control(L"STATIC", kToleranceUnitCaption, SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_GROUP, 0,
                    184, 71, 78, 16, kLabel3Id);
  SetByTolerance(false);
}

bool Form1Dialog::TranslateAccessKey(const MSG& msg) {
  if (!hwnd_ || msg.message != WM_SYSCHAR) return false;
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  switch (msg.wParam) {
    case 'c':
    case 'C':
    case 'd':
    case 'D':
      form_.ChooseMode(false);
      return true;
    case 't':
    case 'T':
      form_.ChooseMode(true);
      return true;
    default:
      return false;
  }
}

void Form1Dialog::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT panel1 = {0, 0, kClientWidth, 157};
  RECT panel2 = {0, 157, kClientWidth, kClientHeight};
  DrawEdge(dc, &panel1, BDR_RAISEDINNER, BF_RECT);
  DrawEdge(dc, &panel2, BDR_RAISEDINNER, BF_RECT);
  EndPaint(hwnd_, &ps);
}

INT_PTR CALLBACK Form1Dialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
    auto* self = reinterpret_cast<Form1Dialog*>(lParam);
    self->hwnd_ = hwnd;
    self->CreateControls();
    return FALSE;  // Open sets the focus
  }
  auto* self = reinterpret_cast<Form1Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return FALSE;
  return self->HandleMessage(message, wParam, lParam);
}

INT_PTR Form1Dialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE &&
          (LOWORD(wParam) == kEdit1Id || LOWORD(wParam) == kEdit2Id)) {
        form_.ChoicesChange();
        return TRUE;
      }
      if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) >= kCheckBox1Id && LOWORD(wParam) < kCheckBox1Id + 5) {
          form_.ChoicesChange();
          return TRUE;
        }
        if (LOWORD(wParam) == kRadioButton1Id || LOWORD(wParam) == kRadioButton2Id) {
          // A click, or an arrow key within the pair: only a change of the
          // way moves the focus to its box (a radio button that gets the
          // focus by Tab may report a click too).
          const bool chosen = ByTolerance();
          if (chosen != byTolerance_) form_.ChooseMode(chosen);
          return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
          form_.Button1Click();
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {  // Cancel, Escape
          form_.Button2Click();
          return TRUE;
        }
      }
      return FALSE;
    case WM_CLOSE:  // close button, system menu, Alt+F4: closing without OK
      Close();
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      return FALSE;
    case WM_PAINT:
      Paint();
      return TRUE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(formBrush_);
    case WM_CTLCOLORBTN:
      return reinterpret_cast<INT_PTR>(formBrush_);
    case WM_CTLCOLORSTATIC: {
      // Read-only edit controls ask here too: the memo keeps its own colour.
      HDC dc = reinterpret_cast<HDC>(wParam);
      const bool memo = reinterpret_cast<HWND>(lParam) == memo1_;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, memo ? kMemoColour : kMoneyGreen);
      return reinterpret_cast<INT_PTR>(memo ? memoBrush_ : formBrush_);
    }
    default:
      return FALSE;
  }
}

void Form1Dialog::MoveWindow(int32_t left, int32_t top) {
  // A stored position that no monitor shows any more (a display unplugged)
  // would open the dialog where nobody can see it while Jw_cad waits: the
  // window is brought fully onto the work area of the nearest monitor.
  RECT frame{};
  GetWindowRect(hwnd_, &frame);
  const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
  const RECT wanted = {left, top, left + width, top + height};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    left = std::max(work.left, std::min(static_cast<LONG>(left), work.right - width));
    top = std::max(work.top, std::min(static_cast<LONG>(top), work.bottom - height));
  }
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::pair<int32_t, int32_t> Form1Dialog::WindowPosition() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return {r.left, r.top};
}

std::u16string Form1Dialog::EditText() const {
  const int n = GetWindowTextLengthW(edit1_);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(edit1_, text.data(), n + 1);
  return std::u16string(text.begin(), text.begin() + (got > 0 ? got : 0));
}

void Form1Dialog::SetEditText(std::u16string_view text) {
  SetWindowTextW(edit1_, Wide(text).c_str());
}

bool Form1Dialog::Checked(int box) const {
  return SendMessageW(checkBoxes_[box - 1], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form1Dialog::SetChecked(int box, bool checked) {
  SendMessageW(checkBoxes_[box - 1], BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form1Dialog::SetStatus(std::u16string_view text) {
  SetWindowTextW(labelM_, Wide(text).c_str());
  UpdateWindow(labelM_);  // the conversion keeps the message loop from painting
}

void Form1Dialog::Close() {
  if (!hwnd_) return;
  form_.FormClose();
  DestroyWindow(hwnd_);
}

void Form1Dialog::ShowMessage(std::u16string_view text) {
  MessageBoxW(hwnd_, Wide(text).c_str(), Wide(kApplicationTitle).c_str(), MB_OK);
}

bool Form1Dialog::ByTolerance() const {
  return SendMessageW(radioButton2_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form1Dialog::SetByTolerance(bool byTolerance) {
  byTolerance_ = byTolerance;
  SendMessageW(radioButton1_, BM_SETCHECK, byTolerance ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessageW(radioButton2_, BM_SETCHECK, byTolerance ? BST_CHECKED : BST_UNCHECKED, 0);
  const auto tabStop = [](HWND control, bool on) {
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    SetWindowLongPtrW(control, GWL_STYLE, on ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
  };
  tabStop(radioButton1_, !byTolerance);
  tabStop(radioButton2_, byTolerance);
  // The box of the other way is greyed out; a focus inside it moves along
  // with the choice (ChooseMode), so it never stays in a disabled box.
  EnableWindow(edit1_, !byTolerance);
  EnableWindow(edit2_, byTolerance);
}

std::u16string Form1Dialog::ToleranceText() const {
  const int n = GetWindowTextLengthW(edit2_);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(edit2_, text.data(), n + 1);
  return std::u16string(text.begin(), text.begin() + (got > 0 ? got : 0));
}

void Form1Dialog::SetToleranceText(std::u16string_view text) {
  SetWindowTextW(edit2_, Wide(text).c_str());
}

void Form1Dialog::SelectToleranceText() {
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit2_), TRUE);
  SendMessageW(edit2_, EM_SETSEL, 0, -1);
}

void Form1Dialog::SelectEditText() {
  // The dialog manager's own move of the focus selects an edit box's text.
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit1_), TRUE);
  SendMessageW(edit1_, EM_SETSEL, 0, -1);
}
