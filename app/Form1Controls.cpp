// The table of the dialog's controls, and TForm1's rules for the keys and
// clicks that choose among them: the access keys and the ways of dividing.
#include "app/Form1Controls.h"

#include "app/Unit1.h"

namespace {

using enum ControlId;
using enum ControlKind;

}  // namespace

// The rows of the first versions come first in the tab order; the ways of
// dividing came later, so that Tab reaches the old controls as before. The
// radio buttons sit in the room between the group box and the memo, above
// Label2. The memo's lines are kMemoLines.
// clang-format off
const std::array<DialogControl, kControlCount> kDialogControls = {{
    // id          kind           parent       tab group  key  caption
    //   rectangle                                 most characters typed
    {Panel1,       Panel,         Panel1,        0, false, 0,    u"",
         {0, 0, kFormWidth, 157},                  0},
    {LabelM,       StatusLine,    LabelM,        1, false, 0,    u"",
         {1, 140, 460, 16},                        0},
    {Panel2,       Panel,         Panel2,        2, false, 0,    u"",
         {0, 157, kFormWidth, kFormHeight - 157},  0},
    {Button1,      DefaultButton, Panel2,        3, true,  u'Y', kOkCaption,
         {4, 161, 85, 35},                         0},
    {Button2,      PushButton,    Panel2,        4, false, u'N', kCancelCaption,
         {100, 161, 130, 35},                      0},
    {Memo1,        Memo,          Memo1,         5, true,  0,    u"",
         {263, 8, 193, 129},                       0},
    {GroupBox1,    GroupBox,      GroupBox1,     6, true,  u'E', kGroupCaption,
         {8, 8, 169, 129},                         0},
    {CheckBox1,    CheckBox,      GroupBox1,     7, true,  0,    kCheckBoxCaptions[0],
         {16, 32, 145, 17},                        0},
    {CheckBox2,    CheckBox,      GroupBox1,     8, false, 0,    kCheckBoxCaptions[1],
         {16, 52, 153, 17},                        0},
    {CheckBox3,    CheckBox,      GroupBox1,     9, false, 0,    kCheckBoxCaptions[2],
         {16, 72, 145, 17},                        0},
    {CheckBox4,    CheckBox,      GroupBox1,    10, false, 0,    kCheckBoxCaptions[3],
         {16, 92, 145, 17},                        0},
    {CheckBox5,    CheckBox,      GroupBox1,    11, false, 0,    kCheckBoxCaptions[4],
         {16, 112, 145, 17},                       0},
    {Label2,       AccessLabel,   Label2,       12, true,  u'D', kDivisionsCaption,
         {184, 92, 53, 16},                        0},
    {Edit1,        NumberBox,     Edit1,        13, true,  0,    u"24",
         {200, 114, 57, 21},                       kDivisionsMaxLength},
    {RadioButton1, RadioButton,   RadioButton1, 14, true,  u'C', kByDivisionsCaption,
         {184, 8, 78, 17},                         0},
    {RadioButton2, RadioButton,   RadioButton2, 15, false, u'T', kByToleranceCaption,
         {184, 28, 78, 17},                        0},
    {Edit2,        NumberBox,     Edit2,        16, true,  0,    u"",
         {200, 48, 57, 21},                        kToleranceMaxLength},
    {Label3,       Label,         Label3,       17, true,  0,    kToleranceUnitCaption,
         {184, 71, 78, 16},                        0},
}};
// clang-format on

std::array<const DialogControl*, kControlCount> ControlsInTabOrder() {
  std::array<const DialogControl*, kControlCount> order{};
  for (const DialogControl& row : kDialogControls) {
    if (row.tabOrder >= 0 && static_cast<size_t>(row.tabOrder) < kControlCount) {
      order[static_cast<size_t>(row.tabOrder)] = &row;
    }
  }
  return order;
}

bool AccessKeyTarget(char16_t key, ControlId& target) {
  if (key >= u'a' && key <= u'z') key = static_cast<char16_t>(key - u'a' + u'A');
  if (key == 0) return false;
  const auto order = ControlsInTabOrder();
  for (size_t i = 0; i < kControlCount; ++i) {
    if (order[i]->accessKey != key) continue;
    if (order[i]->kind == AccessLabel) {
      if (i + 1 == kControlCount) return false;
      target = order[i + 1]->id;
    } else {
      target = order[i]->id;
    }
    return true;
  }
  return false;
}

bool TForm1::AccessKey(char16_t key) {
  ControlId target{};
  if (!AccessKeyTarget(key, target)) return false;
  switch (ControlRow(target).kind) {
    case DefaultButton:
      view_.FocusControl(target);
      Button1Click();
      return true;
    case PushButton:
      view_.FocusControl(target);
      Button2Click();
      return true;
    case GroupBox: {
      // The first control in the group takes the focus.
      const auto order = ControlsInTabOrder();
      const size_t at = static_cast<size_t>(ControlRow(target).tabOrder);
      if (at + 1 < kControlCount && order[at + 1]->parent == target) {
        view_.FocusControl(order[at + 1]->id);
      }
      return true;
    }
    case RadioButton:
    case NumberBox:
      // Either control of a way of dividing chooses that way.
      ChooseMode(target == RadioButton2 || target == Edit2);
      return true;
    default:
      view_.FocusControl(target);
      return true;
  }
}

void TForm1::ModeButtonClick() {
  // A click, or an arrow key within the pair: only a change of the way moves
  // the focus to its box (a radio button that gets the focus by Tab may
  // report a click too).
  const bool chosen = view_.ByTolerance();
  if (chosen != modeShown_) ChooseMode(chosen);
}
