// The Win32 dialog. The window is a modeless dialog made from an empty
// in-memory template, so that the dialog manager (IsDialogMessage) gives it
// the keyboard of a dialog: Enter presses the default button OK, Escape
// presses Cancel, Tab follows creation order. Alt and a letter go to
// TForm1::AccessKey before the dialog manager sees them (TranslateAccessKey).
// The controls are made from the table of Form1Controls, in pixels, not
// dialog units, all as direct children of the window; the panels are painted
// as bevels.
#include "app/win32/Form1Dialog.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Dialog item ids: OK and Cancel have the dialog manager's own (Enter and
// Escape press them); the other controls are numbered from 100 in tab order.
constexpr int kFirstItemId = 100;
constexpr int kIconResource = 1;

constexpr COLORREF Colour(DialogColour c) { return RGB(c.red, c.green, c.blue); }

constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFormExStyle = WS_EX_APPWINDOW;

// Check boxes 1 to 5 as TForm1View numbers them.
ControlId CheckBoxId(int box) {
  return static_cast<ControlId>(static_cast<int>(ControlId::CheckBox1) + box - 1);
}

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
  formBrush_ = CreateSolidBrush(Colour(kFormColour));
  memoBrush_ = CreateSolidBrush(Colour(kMemoColour));
  // Tahoma; the form does not scale with the screen's DPI.
  font_ = CreateFontW(-kDialogFontPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");

  const std::vector<WORD> dialogTemplate = EmptyDialogTemplate(kApplicationTitle);
  hwnd_ = CreateDialogIndirectParamW(instance_,
                                     reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                     nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
  if (!hwnd_) return false;

  form_.FormShow();
  ShowWindow(hwnd_, SW_SHOW);
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(ControlId::Button1)), TRUE);
  UpdateWindow(hwnd_);
  return true;
}

HWND Form1Dialog::Control(const wchar_t* windowClass, std::u16string_view text, DWORD style,
                          DWORD exStyle, const ControlRect& rect, int id) {
  HWND control = CreateWindowExW(
      exStyle, windowClass, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, rect.x, rect.y,
      rect.w, rect.h, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

void Form1Dialog::CreateControls() {
  // Client area of exactly the form's size.
  RECT frame = {0, 0, kFormWidth, kFormHeight};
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

  // Creation order is the tab order.
  int nextItemId = kFirstItemId;
  for (const DialogControl* row : ControlsInTabOrder()) {
    if (row->kind == ControlKind::Panel) continue;  // painted, see Paint
    int itemId = 0;
    if (row->kind == ControlKind::DefaultButton) {
      itemId = IDOK;
    } else if (row->kind == ControlKind::PushButton) {
      itemId = IDCANCEL;
    } else {
      itemId = nextItemId++;
    }
    const size_t index = static_cast<size_t>(row->id);
    itemIds_[index] = itemId;
    controls_[index] = CreateControl(*row, itemId);
  }
  SetByTolerance(false);
}

HWND Form1Dialog::CreateControl(const DialogControl& row, int itemId) {
  const DWORD group = row.startsGroup ? WS_GROUP : 0;
  switch (row.kind) {
    case ControlKind::StatusLine:
      return Control(L"STATIC", row.caption, SS_CENTER | SS_NOPREFIX | group, 0, row.rect, itemId);
    case ControlKind::DefaultButton:
      return Control(L"BUTTON", row.caption, BS_DEFPUSHBUTTON | WS_TABSTOP | group, 0, row.rect,
                     itemId);
    case ControlKind::PushButton:
      return Control(L"BUTTON", row.caption, BS_PUSHBUTTON | WS_TABSTOP | group, 0, row.rect,
                     itemId);
    case ControlKind::Memo: {
      std::u16string memo;
      for (int i = 0; i < kMemoLineCount; ++i) {
        if (i > 0) memo += u"\r\n";
        memo += kMemoLines[i];
      }
      return Control(L"EDIT", memo,
                     ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL | group,
                     WS_EX_CLIENTEDGE, row.rect, itemId);
    }
    case ControlKind::GroupBox:
      return Control(L"BUTTON", row.caption, BS_GROUPBOX | group, 0, row.rect, itemId);
    case ControlKind::CheckBox:
      return Control(L"BUTTON", row.caption, BS_AUTOCHECKBOX | WS_TABSTOP | group, 0, row.rect,
                     itemId);
    case ControlKind::AccessLabel: {
      // Its access key is TForm1's to act on (see TranslateAccessKey).
      HWND label = Control(L"STATIC", row.caption, SS_LEFTNOWORDWRAP | group, 0, row.rect, itemId);
      FitCaption(label, row);
      return label;
    }
    case ControlKind::NumberBox: {
      HWND box = Control(L"EDIT", row.caption, ES_AUTOHSCROLL | WS_TABSTOP | group,
                         WS_EX_CLIENTEDGE, row.rect, itemId);
      SendMessageW(box, EM_SETLIMITTEXT, static_cast<WPARAM>(row.maxLength), 0);
      ImmAssociateContext(box, nullptr);  // plain half-width typing, no input method
      return box;
    }
    case ControlKind::RadioButton:
      // The tab stop sits on the ticked one only (SetByTolerance moves it).
      return Control(L"BUTTON", row.caption, BS_AUTORADIOBUTTON | group, 0, row.rect, itemId);
    case ControlKind::Label:
      return Control(L"STATIC", row.caption, SS_LEFTNOWORDWRAP | SS_NOPREFIX | group, 0, row.rect,
                     itemId);
    case ControlKind::Panel:
      break;
  }
  return nullptr;
}

void Form1Dialog::FitCaption(HWND label, const DialogControl& row) {
  HDC dc = GetDC(label);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font_);
  SIZE extent{};
  std::wstring caption = Wide(row.caption);
  if (const size_t mark = caption.find(L'&'); mark != std::wstring::npos) {
    caption.erase(mark, 1);  // the underline takes no room
  }
  if (GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent) &&
      extent.cx > row.rect.w) {
    SetWindowPos(label, nullptr, 0, 0, extent.cx, row.rect.h, SWP_NOMOVE | SWP_NOZORDER);
  }
  SelectObject(dc, old);
  ReleaseDC(label, dc);
}

const DialogControl* Form1Dialog::RowOfItem(int itemId) const {
  for (const DialogControl& row : kDialogControls) {
    if (controls_[static_cast<size_t>(row.id)] && itemIds_[static_cast<size_t>(row.id)] == itemId) {
      return &row;
    }
  }
  return nullptr;
}

bool Form1Dialog::TranslateAccessKey(const MSG& msg) {
  if (!hwnd_ || msg.message != WM_SYSCHAR) return false;
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  if (msg.wParam > 0xFFFF) return false;
  return form_.AccessKey(static_cast<char16_t>(msg.wParam));
}

void Form1Dialog::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  for (const DialogControl& row : kDialogControls) {
    if (row.kind != ControlKind::Panel) continue;
    RECT panel = {row.rect.x, row.rect.y, row.rect.x + row.rect.w, row.rect.y + row.rect.h};
    DrawEdge(dc, &panel, BDR_RAISEDINNER, BF_RECT);
  }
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
    case WM_COMMAND: {
      if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {  // OK, Enter
        form_.Button1Click();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {  // Cancel, Escape
        form_.Button2Click();
        return TRUE;
      }
      const DialogControl* row = RowOfItem(LOWORD(wParam));
      if (!row) return FALSE;
      if (HIWORD(wParam) == EN_CHANGE && row->kind == ControlKind::NumberBox) {
        form_.ChoicesChange();
        return TRUE;
      }
      if (HIWORD(wParam) == BN_CLICKED && row->kind == ControlKind::CheckBox) {
        form_.ChoicesChange();
        return TRUE;
      }
      if (HIWORD(wParam) == BN_CLICKED && row->kind == ControlKind::RadioButton) {
        form_.ModeButtonClick();
        return TRUE;
      }
      return FALSE;
    }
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
      const bool memo = reinterpret_cast<HWND>(lParam) == Item(ControlId::Memo1);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, Colour(memo ? kMemoColour : kFormColour));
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
  const int n = GetWindowTextLengthW(Item(ControlId::Edit1));
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(Item(ControlId::Edit1), text.data(), n + 1);
  return std::u16string(text.begin(), text.begin() + (got > 0 ? got : 0));
}

void Form1Dialog::SetEditText(std::u16string_view text) {
  SetWindowTextW(Item(ControlId::Edit1), Wide(text).c_str());
}

bool Form1Dialog::Checked(int box) const {
  return SendMessageW(Item(CheckBoxId(box)), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form1Dialog::SetChecked(int box, bool checked) {
  SendMessageW(Item(CheckBoxId(box)), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form1Dialog::SetStatus(std::u16string_view text) {
  SetWindowTextW(Item(ControlId::LabelM), Wide(text).c_str());
  UpdateWindow(Item(ControlId::LabelM));  // the conversion keeps the message loop from painting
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
  return SendMessageW(Item(ControlId::RadioButton2), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form1Dialog::SetByTolerance(bool byTolerance) {
  SendMessageW(Item(ControlId::RadioButton1), BM_SETCHECK,
               byTolerance ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessageW(Item(ControlId::RadioButton2), BM_SETCHECK,
               byTolerance ? BST_CHECKED : BST_UNCHECKED, 0);
  const auto tabStop = [](HWND control, bool on) {
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    SetWindowLongPtrW(control, GWL_STYLE, on ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
  };
  tabStop(Item(ControlId::RadioButton1), !byTolerance);
  tabStop(Item(ControlId::RadioButton2), byTolerance);
  // The box of the other way is greyed out; a focus inside it moves along
  // with the choice (ChooseMode), so it never stays in a disabled box.
  EnableWindow(Item(ControlId::Edit1), !byTolerance);
  EnableWindow(Item(ControlId::Edit2), byTolerance);
}

std::u16string Form1Dialog::ToleranceText() const {
  const int n = GetWindowTextLengthW(Item(ControlId::Edit2));
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(Item(ControlId::Edit2), text.data(), n + 1);
  return std::u16string(text.begin(), text.begin() + (got > 0 ? got : 0));
}

void Form1Dialog::SetToleranceText(std::u16string_view text) {
  SetWindowTextW(Item(ControlId::Edit2), Wide(text).c_str());
}

void Form1Dialog::SelectToleranceText() {
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(ControlId::Edit2)), TRUE);
  SendMessageW(Item(ControlId::Edit2), EM_SETSEL, 0, -1);
}

void Form1Dialog::SelectEditText() {
  // The dialog manager's own move of the focus selects an edit box's text.
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(ControlId::Edit1)), TRUE);
  SendMessageW(Item(ControlId::Edit1), EM_SETSEL, 0, -1);
}

void Form1Dialog::FocusControl(ControlId control) {
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(control)), TRUE);
}
