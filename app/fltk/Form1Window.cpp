// The FLTK dialog: controls at the pixel positions of the Windows form, the
// keyboard of a Windows dialog (Enter, Escape, Alt+Y/N/E/D, Alt+C and Alt+T
// for the ways of dividing, Tab order), and the outer-frame position that the
// settings file stores.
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

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/text_codec.h"

Fl_Font g_dialogFont = FL_HELVETICA;

namespace {

// clMoneyGreen, the form's and the panels' colour.
const Fl_Color kMoneyGreen = fl_rgb_color(192, 220, 192);
const Fl_Color kMemoColour = fl_rgb_color(187, 235, 244);

std::string ToUtf8(std::u16string_view s) { return Utf8FromText(s); }

std::u16string FromUtf8(std::string_view s) {
  LoadedText decoded;
  DecodeTextBytes(std::string("\xEF\xBB\xBF") + std::string(s), decoded);
  return decoded.text;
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
  w->color(kMoneyGreen);
}

}  // namespace

Form1Window::Form1Window(std::filesystem::path programPath)
    : Fl_Double_Window(462, 198), form_(*this, std::move(programPath)) {
  statusUtf8_.reserve(64);
  copy_label(ToUtf8(kApplicationTitle).c_str());
  color(kMoneyGreen);
  xclass("tamsu");
  callback(OnWindowClose, this);

  // Children in tab order: Panel1, Panel2 (Button1, Button2), Memo1,
  // GroupBox1 (CheckBox1..5), Edit1, then the ways of dividing
  // (RadioButton1, RadioButton2) and Edit2, which came later.
  panel1_ = new Fl_Box(FL_THIN_UP_BOX, 0, 0, 462, 157, nullptr);
  Style(panel1_);
  labelM_ = new Fl_Box(FL_FLAT_BOX, 1, 140, 460, 16, nullptr);
  Style(labelM_);
  labelM_->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);

  panel2_ = new Fl_Group(0, 157, 462, 41);
  panel2_->box(FL_THIN_UP_BOX);
  Style(panel2_);
  button1_ = new DialogButton(4, 161, 85, 35, true);
  button2_ = new DialogButton(100, 161, 130, 35, false);
  panel2_->end();
  for (Fl_Button* b : {button1_, button2_}) {
    b->labelfont(g_dialogFont);
    b->labelsize(kDialogFontSize);
  }
  button1_->copy_label(ToUtf8(kOkCaption).c_str());
  button2_->copy_label(ToUtf8(kCancelCaption).c_str());
  button1_->callback(OnButton1, this);
  button2_->callback(OnButton2, this);

  memo1_ = new Memo(263, 8, 193, 129);
  memo1_->textfont(g_dialogFont);
  memo1_->textsize(kDialogFontSize);
  memo1_->color(kMemoColour);
  memo1_->scrollbar_size(16);
  for (int i = 0; i < kMemoLineCount; ++i) memo1_->add(ToUtf8(kMemoLines[i]).c_str());

  groupBox1_ = new GroupBox(8, 8, 169, 129);
  Style(groupBox1_);
  groupBox1_->copy_label(ToUtf8(kGroupCaption).c_str());
  for (int i = 0; i < 5; ++i) {
    const int width = i == 1 ? 153 : 145;
    checkBoxes_[i] = new Fl_Check_Button(16, 32 + 20 * i, width, 17);
    Style(checkBoxes_[i]);
    checkBoxes_[i]->copy_label(ToUtf8(kCheckBoxCaptions[i]).c_str());
    checkBoxes_[i]->down_box(FL_DOWN_BOX);
    checkBoxes_[i]->callback(OnChoicesChange, this);
  }
  groupBox1_->end();

  label2_ = new AccessKeyLabel(184, 92, 70, 16);
  Style(label2_);
  label2_->box(FL_NO_BOX);
  label2_->copy_label(ToUtf8(kDivisionsCaption).c_str());
  label2_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);

  edit1_ = new NumberEdit(200, 114, 57, 21);
  edit1_->textfont(g_dialogFont);
  edit1_->textsize(kDialogFontSize);
  edit1_->maximum_size(kDivisionsMaxLength);
  edit1_->value("24");
  edit1_->when(FL_WHEN_CHANGED);
  edit1_->callback(OnChoicesChange, this);

  // In the room between the group box and the memo, above Label2.
  const std::u16string_view radioCaptions[2] = {kByDivisionsCaption, kByToleranceCaption};
  Fl_Round_Button** radios[2] = {&radioButton1_, &radioButton2_};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new Fl_Round_Button(184, 8 + 20 * i, 78, 17);
    Style(radio);
    radio->type(FL_RADIO_BUTTON);
    radio->copy_label(ToUtf8(radioCaptions[i]).c_str());
    radio->callback(OnRadioButton, this);
    *radios[i] = radio;
  }
  edit2_ = new NumberEdit(200, 48, 57, 21);
  edit2_->textfont(g_dialogFont);
  edit2_->textsize(kDialogFontSize);
  edit2_->maximum_size(kToleranceMaxLength);
  edit2_->when(FL_WHEN_CHANGED);
  edit2_->callback(OnChoicesChange, this);
  label3_ = new Fl_Box(184, 71, 78, 16);
  Style(label3_);
  label3_->box(FL_NO_BOX);
  label3_->copy_label(ToUtf8(kToleranceUnitCaption).c_str());
  label3_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  end();
  SetByTolerance(false);

  // Fixed size: no resizing and no maximize button.
  size_range(462, 198, 462, 198);
}

Form1Window::~Form1Window() = default;

void Form1Window::Open() {
  form_.FormShow();
  show();
  button1_->take_focus();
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

std::u16string Form1Window::EditText() const { return FromUtf8(edit1_->value()); }

void Form1Window::SetEditText(std::u16string_view text) { edit1_->value(ToUtf8(text).c_str()); }

bool Form1Window::Checked(int box) const { return checkBoxes_[box - 1]->value() != 0; }

void Form1Window::SetChecked(int box, bool checked) { checkBoxes_[box - 1]->value(checked); }

void Form1Window::SetStatus(std::u16string_view text) {
  statusUtf8_ = ToUtf8(text);
  labelM_->label(statusUtf8_.c_str());
  labelM_->redraw();
  if (shown()) Fl::flush();  // the conversion keeps the event loop from painting
}

void Form1Window::Close() {
  form_.FormClose();
  hide();
}

void Form1Window::SelectEditText() {
  edit1_->take_focus();
  edit1_->position(static_cast<int>(std::strlen(edit1_->value())), 0);
}

bool Form1Window::ByTolerance() const { return radioButton2_->value() != 0; }

void Form1Window::SetByTolerance(bool byTolerance) {
  byTolerance_ = byTolerance;
  radioButton1_->value(!byTolerance);
  radioButton2_->value(byTolerance);
  // The box of the other way is greyed out and skipped by Tab.
  if (byTolerance) {
    edit1_->deactivate();
    edit2_->activate();
  } else {
    edit1_->activate();
    edit2_->deactivate();
  }
}

std::u16string Form1Window::ToleranceText() const { return FromUtf8(edit2_->value()); }

void Form1Window::SetToleranceText(std::u16string_view text) {
  edit2_->value(ToUtf8(text).c_str());
}

void Form1Window::SelectToleranceText() {
  edit2_->take_focus();
  edit2_->position(static_cast<int>(std::strlen(edit2_->value())), 0);
}

void Form1Window::ShowMessage(std::u16string_view text) {
  fl_message_title(ToUtf8(kApplicationTitle).c_str());
  fl_message("%s", ToUtf8(text).c_str());
}

int Form1Window::handle(int event) {
  if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
    const int key = Fl::event_key();
    if (Fl::event_state(FL_ALT)) {
      switch (key) {
        case 'y':
          button1_->take_focus();
          OnButton1(button1_, this);
          return 1;
        case 'n':
          button2_->take_focus();
          OnButton2(button2_, this);
          return 1;
        case 'e':
          checkBoxes_[0]->take_focus();
          return 1;
        case 'c':
        case 'd':
          form_.ChooseMode(false);
          return 1;
        case 't':
          form_.ChooseMode(true);
          return 1;
        default:
          break;
      }
    } else if (key == FL_Enter || key == FL_KP_Enter) {
      // A focused push button takes Enter for itself; elsewhere OK is the default.
      if (Fl::focus() == button2_) {
        OnButton2(button2_, this);
      } else {
        OnButton1(button1_, this);
      }
      return 1;
    } else if (key == FL_Escape) {
      OnButton2(button2_, this);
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
  // Only a change of the way moves the focus to its box.
  auto* window = static_cast<Form1Window*>(self);
  const bool chosen = window->ByTolerance();
  if (chosen != window->byTolerance_) window->form_.ChooseMode(chosen);
}

void Form1Window::OnWindowClose(Fl_Widget*, void* self) {
  // The close button of the frame: closing without OK.
  static_cast<Form1Window*>(self)->Close();
}
