// The FLTK dialog: the controls of the table of Form1Controls at the pixel
// positions of the Windows form, the keyboard of a Windows dialog (Enter,
// Escape, Tab order; Alt and a letter go to TForm1::AccessKey), and the
// outer-frame position that the settings file stores.
#include "app/fltk/Form1Window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
// X11's names of the mouse buttons would hide the dialog's own.
#undef Button1
#undef Button2

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/text_codec.h"

Fl_Font g_dialogFont = FL_HELVETICA;

namespace {

Fl_Color Colour(DialogColour c) { return fl_rgb_color(c.red, c.green, c.blue); }

// Check boxes 1 to 5 as TForm1View numbers them.
ControlId CheckBoxId(int box) {
  return static_cast<ControlId>(static_cast<int>(ControlId::CheckBox1) + box - 1);
}

// A push button that can carry the heavy frame of a default button.
class DialogButton : public Fl_Button {
 public:
  DialogButton(int x, int y, int w, int h, bool isDefault)
      : Fl_Button(x, y, w, h), isDefault_(isDefault) {}
  void draw() override {
    Fl_Button::draw();
    if (isDefault_) {
      fl_color(FL_BLACK);
      fl_rect(x(), y(), w(), h());
    }
  }

 private:
  bool isDefault_;
};

// A frame whose caption interrupts its top edge, like a Windows group box.
class GroupBox : public Fl_Group {
 public:
  GroupBox(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    box(FL_NO_BOX);
    align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);  // drawn here, not by the window
    set_flag(SHORTCUT_LABEL);                    // "&E" underlines the E
  }
  void draw() override {
    if (damage() & ~FL_DAMAGE_CHILD) {
      fl_color(color());
      fl_rectf(x(), y(), w(), h());
      const int top = y() + labelsize() / 2;
      fl_draw_box(FL_ENGRAVED_FRAME, x(), top, w(), h() - (top - y()), color());
      fl_font(labelfont(), labelsize());
      int labelW = 0, labelH = 0;
      measure_label(labelW, labelH);
      fl_color(color());
      fl_rectf(x() + 6, y(), labelW + 4, labelH);
      draw_label(x() + 8, y(), labelW, labelH, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    }
    draw_children();
  }
};

// A label whose "&D" underlines the D, the access key of the control after it.
class AccessKeyLabel : public Fl_Box {
 public:
  AccessKeyLabel(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { set_flag(SHORTCUT_LABEL); }
};

// The read-only memo: fixed lines, a vertical scroll bar only, never the
// keyboard focus.
class Memo : public Fl_Browser {
 public:
  Memo(int x, int y, int w, int h) : Fl_Browser(x, y, w, h) {
    type(0);  // no selection
    format_char(0);
    has_scrollbar(Fl_Browser_::VERTICAL_ALWAYS);
    clear_visible_focus();
  }
  int handle(int event) override {
    if (event == FL_FOCUS) return 0;
    return Fl_Browser::handle(event);
  }
};

// The division count box: plain half-width typing, so the input method is
// switched off while it has the focus.
class NumberEdit : public Fl_Input {
 public:
  using Fl_Input::Fl_Input;
  int handle(int event) override {
    const int handled = Fl_Input::handle(event);
    if (event == FL_FOCUS && handled) Fl::disable_im();
    if (event == FL_UNFOCUS) Fl::enable_im();
    return handled;
  }
};

void Style(Fl_Widget* w) {
  w->labelfont(g_dialogFont);
  w->labelsize(kDialogFontSize);
  w->color(Colour(kFormColour));
}

}  // namespace

Form1Window::Form1Window(std::filesystem::path programPath)
    : Fl_Double_Window(kFormWidth, kFormHeight), form_(*this, std::move(programPath)) {
  statusUtf8_.reserve(64);
  copy_label(Utf8FromText(kApplicationTitle).c_str());
  color(Colour(kFormColour));
  xclass("tamsu");
  callback(OnWindowClose, this);

  // Children in tab order; a panel or group box holds the rows after it whose
  // parent it is.
  const auto order = ControlsInTabOrder();
  Fl_Group* holder = nullptr;
  ControlId holderId{};
  for (size_t i = 0; i < kControlCount; ++i) {
    const DialogControl& row = *order[i];
    if (holder && row.parent != holderId) {
      holder->end();
      holder = nullptr;
    }
    const bool holds = i + 1 < kControlCount && order[i + 1]->parent == row.id;
    Fl_Widget* widget = CreateControl(row, holds);
    controls_[static_cast<size_t>(row.id)] = widget;
    if (holds) {
      holder = static_cast<Fl_Group*>(widget);
      holderId = row.id;
    } else if (row.kind == ControlKind::GroupBox) {
      static_cast<Fl_Group*>(widget)->end();  // an empty group box holds nothing after it
    }
  }
  if (holder) holder->end();
  end();
  SetByTolerance(false);

  // Fixed size: no resizing and no maximize button.
  size_range(kFormWidth, kFormHeight, kFormWidth, kFormHeight);
}

Fl_Widget* Form1Window::CreateControl(const DialogControl& row, bool holdsControls) {
  const ControlRect& r = row.rect;
  const std::string caption = Utf8FromText(row.caption);
  switch (row.kind) {
    case ControlKind::Panel: {
      if (holdsControls) {
        auto* panel = new Fl_Group(r.x, r.y, r.w, r.h);
        panel->box(FL_THIN_UP_BOX);
        Style(panel);
        return panel;
      }
      auto* panel = new Fl_Box(FL_THIN_UP_BOX, r.x, r.y, r.w, r.h, nullptr);
      Style(panel);
      return panel;
    }
    case ControlKind::StatusLine: {
      auto* line = new Fl_Box(FL_FLAT_BOX, r.x, r.y, r.w, r.h, nullptr);
      Style(line);
      line->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
      return line;
    }
    case ControlKind::DefaultButton:
    case ControlKind::PushButton: {
      const bool isDefault = row.kind == ControlKind::DefaultButton;
      auto* button = new DialogButton(r.x, r.y, r.w, r.h, isDefault);
      button->labelfont(g_dialogFont);
      button->labelsize(kDialogFontSize);
      button->copy_label(caption.c_str());
      button->callback(isDefault ? OnButton1 : OnButton2, this);
      return button;
    }
    case ControlKind::Memo: {
      auto* memo = new Memo(r.x, r.y, r.w, r.h);
      memo->textfont(g_dialogFont);
      memo->textsize(kDialogFontSize);
      memo->color(Colour(kMemoColour));
      memo->scrollbar_size(16);
      for (int i = 0; i < kMemoLineCount; ++i) memo->add(Utf8FromText(kMemoLines[i]).c_str());
      return memo;
    }
    case ControlKind::GroupBox: {
      auto* group = new GroupBox(r.x, r.y, r.w, r.h);
      Style(group);
      group->copy_label(caption.c_str());
      return group;
    }
    case ControlKind::CheckBox: {
      auto* box = new Fl_Check_Button(r.x, r.y, r.w, r.h);
      Style(box);
      box->copy_label(caption.c_str());
      box->down_box(FL_DOWN_BOX);
      box->callback(OnChoicesChange, this);
      return box;
    }
    case ControlKind::AccessLabel:
    case ControlKind::Label: {
      // Open widens an access label to its caption.
      Fl_Box* label = row.kind == ControlKind::AccessLabel ? new AccessKeyLabel(r.x, r.y, r.w, r.h)
                                                           : new Fl_Box(r.x, r.y, r.w, r.h);
      Style(label);
      label->box(FL_NO_BOX);
      label->copy_label(caption.c_str());
      label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
      return label;
    }
    case ControlKind::NumberBox: {
      auto* box = new NumberEdit(r.x, r.y, r.w, r.h);
      box->textfont(g_dialogFont);
      box->textsize(kDialogFontSize);
      box->maximum_size(row.maxLength);
      if (!caption.empty()) box->value(caption.c_str());
      box->when(FL_WHEN_CHANGED);
      box->callback(OnChoicesChange, this);
      return box;
    }
    case ControlKind::RadioButton: {
      auto* radio = new Fl_Round_Button(r.x, r.y, r.w, r.h);
      Style(radio);
      radio->type(FL_RADIO_BUTTON);
      radio->copy_label(caption.c_str());
      radio->callback(OnRadioButton, this);
      return radio;
    }
  }
  return nullptr;
}

Form1Window::~Form1Window() = default;

void Form1Window::Open() {
  form_.FormShow();
  // An access label is at least as wide as its caption, as on Windows.
  fl_open_display();
  for (const DialogControl& row : kDialogControls) {
    if (row.kind != ControlKind::AccessLabel) continue;
    Fl_Widget* label = controls_[static_cast<size_t>(row.id)];
    fl_font(label->labelfont(), label->labelsize());
    int width = 0, height = 0;
    label->measure_label(width, height);
    if (width > row.rect.w) label->size(width, row.rect.h);
  }
  show();
  Item<Fl_Widget>(ControlId::Button1)->take_focus();
}

void Form1Window::MoveWindow(int32_t left, int32_t top) {
  // A stored position that no screen shows any more (a display unplugged)
  // would open the dialog where nobody can see it while Jw_cad waits: the
  // window is brought fully onto the work area of the nearest screen.
  int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
  Fl::screen_work_area(areaX, areaY, areaW, areaH, left, top);
  if (areaW > 0 && areaH > 0) {
    left = std::max(areaX, std::min(left, areaX + areaW - w()));
    top = std::max(areaY, std::min(top, areaY + areaH - h()));
  }
  position(left, top);
}

std::pair<int32_t, int32_t> Form1Window::WindowPosition() const {
  // The settings file holds the outer corner; under a window manager that is
  // the corner of the frame it put around us, not of our client area.
  auto* self = const_cast<Form1Window*>(this);  // FLTK's shown() is not const
  const Window xid = self->shown() ? fl_xid(this) : 0;
  if (!xid) return {x(), y()};
  Window w = xid;
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(fl_display, w, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    if (parent == 0 || parent == root) break;
    w = parent;
  }
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(fl_display, w, &attributes)) return {x(), y()};
  return {attributes.x, attributes.y};
}

std::u16string Form1Window::EditText() const {
  return TextFromUtf8(Item<Fl_Input>(ControlId::Edit1)->value());
}

void Form1Window::SetEditText(std::u16string_view text) {
  Item<Fl_Input>(ControlId::Edit1)->value(Utf8FromText(text).c_str());
}

bool Form1Window::Checked(int box) const {
  return Item<Fl_Check_Button>(CheckBoxId(box))->value() != 0;
}

void Form1Window::SetChecked(int box, bool checked) {
  Item<Fl_Check_Button>(CheckBoxId(box))->value(checked);
}

void Form1Window::SetStatus(std::u16string_view text) {
  statusUtf8_ = Utf8FromText(text);
  Item<Fl_Box>(ControlId::LabelM)->label(statusUtf8_.c_str());
  Item<Fl_Box>(ControlId::LabelM)->redraw();
  if (shown()) Fl::flush();  // the conversion keeps the event loop from painting
}

void Form1Window::Close() {
  form_.FormClose();
  hide();
}

void Form1Window::SelectEditText() {
  Item<Fl_Input>(ControlId::Edit1)->take_focus();
  Item<Fl_Input>(ControlId::Edit1)
      ->position(static_cast<int>(std::strlen(Item<Fl_Input>(ControlId::Edit1)->value())), 0);
}

bool Form1Window::ByTolerance() const {
  return Item<Fl_Round_Button>(ControlId::RadioButton2)->value() != 0;
}

void Form1Window::SetByTolerance(bool byTolerance) {
  Item<Fl_Round_Button>(ControlId::RadioButton1)->value(!byTolerance);
  Item<Fl_Round_Button>(ControlId::RadioButton2)->value(byTolerance);
  // The box of the other way is greyed out and skipped by Tab.
  if (byTolerance) {
    Item<Fl_Input>(ControlId::Edit1)->deactivate();
    Item<Fl_Input>(ControlId::Edit2)->activate();
  } else {
    Item<Fl_Input>(ControlId::Edit1)->activate();
    Item<Fl_Input>(ControlId::Edit2)->deactivate();
  }
}

std::u16string Form1Window::ToleranceText() const {
  return TextFromUtf8(Item<Fl_Input>(ControlId::Edit2)->value());
}

void Form1Window::SetToleranceText(std::u16string_view text) {
  Item<Fl_Input>(ControlId::Edit2)->value(Utf8FromText(text).c_str());
}

void Form1Window::SelectToleranceText() {
  Item<Fl_Input>(ControlId::Edit2)->take_focus();
  Item<Fl_Input>(ControlId::Edit2)
      ->position(static_cast<int>(std::strlen(Item<Fl_Input>(ControlId::Edit2)->value())), 0);
}

void Form1Window::ShowMessage(std::u16string_view text) {
  fl_message_title(Utf8FromText(kApplicationTitle).c_str());
  fl_message("%s", Utf8FromText(text).c_str());
}

int Form1Window::handle(int event) {
  if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
    const int key = Fl::event_key();
    if (Fl::event_state(FL_ALT)) {
      if (key > 0 && key < 0x80 && form_.AccessKey(static_cast<char16_t>(key))) return 1;
    } else if (key == FL_Enter || key == FL_KP_Enter) {
      // A focused push button takes Enter for itself; elsewhere OK is the default.
      if (Fl::focus() == Item<Fl_Widget>(ControlId::Button2)) {
        form_.Button2Click();
      } else {
        form_.Button1Click();
      }
      return 1;
    } else if (key == FL_Escape) {
      form_.Button2Click();
      return 1;
    }
  }
  return Fl_Double_Window::handle(event);
}

void Form1Window::OnButton1(Fl_Widget*, void* self) {
  static_cast<Form1Window*>(self)->form_.Button1Click();
}

void Form1Window::OnButton2(Fl_Widget*, void* self) {
  static_cast<Form1Window*>(self)->form_.Button2Click();
}

void Form1Window::OnChoicesChange(Fl_Widget*, void* self) {
  static_cast<Form1Window*>(self)->form_.ChoicesChange();
}

void Form1Window::OnRadioButton(Fl_Widget*, void* self) {
  static_cast<Form1Window*>(self)->form_.ModeButtonClick();
}

void Form1Window::OnWindowClose(Fl_Widget*, void* self) {
  // The close button of the frame: closing without OK.
  static_cast<Form1Window*>(self)->Close();
}

void Form1Window::FocusControl(ControlId control) { Item<Fl_Widget>(control)->take_focus(); }
