// The dialog's controls as data: one row per control of the form (its kind,
// caption, access key, rectangle and place in the tab order) and the form's
// size, font and colours. Both views build their widgets from this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// Every control of the form, in the order of the table's rows.
enum class ControlId : uint8_t {
  Panel1,     ///< the raised panel behind the upper part of the form
  LabelM,     ///< the status line
  Panel2,     ///< the raised panel that holds the two buttons
  Button1,    ///< OK
  Button2,    ///< Cancel
  Memo1,      ///< the read-only notes
  GroupBox1,  ///< the kinds of solid to convert
  CheckBox1,
  CheckBox2,
  CheckBox3,
  CheckBox4,
  CheckBox5,
  Label2,        ///< the division box's label
  Edit1,         ///< the division box
  RadioButton1,  ///< divide by the division count
  RadioButton2,  ///< divide by the tolerance
  Edit2,         ///< the tolerance box
  Label3,        ///< the tolerance's unit
};
inline constexpr size_t kControlCount = 18;

/// What a control is; each view makes its toolkit's widget for a kind.
enum class ControlKind : uint8_t {
  Panel,          ///< a raised frame drawn behind the controls; holds those whose parent it is
  StatusLine,     ///< one centred line of text that the controller sets
  DefaultButton,  ///< the push button that Enter presses
  PushButton,     ///< the push button that Escape presses
  Memo,           ///< read-only lines in their own colour, scrolled, never the focus
  GroupBox,       ///< a captioned frame; holds the controls whose parent it is
  CheckBox,
  AccessLabel,  ///< a label whose access key goes to the control after it; widens to its caption
  NumberBox,    ///< one line of half-width typing without the input method, limited in length
  RadioButton,  ///< one of the ways of dividing; only the ticked one is a tab stop
  Label,        ///< plain text; "&" is no access key in it
};

/// A rectangle in client pixels of the form.
struct ControlRect {
  int32_t x, y, w, h;
};

struct DialogControl {
  ControlId id;
  ControlKind kind;
  ControlId parent;             ///< the panel or group box it sits in; its own id on the form
  int8_t tabOrder;              ///< 0 for the first; the order the controls are made in
  bool startsGroup;             ///< arrow keys stay among the controls from here to the next
  char16_t accessKey;           ///< the upper-case letter after "&" in the caption, or 0
  std::u16string_view caption;  ///< text at start ("&" before the access key)
  ControlRect rect;
  int32_t maxLength;  ///< characters a number box takes; 0 for other kinds
};

/// The rows, indexed by ControlId.
extern const std::array<DialogControl, kControlCount> kDialogControls;

inline const DialogControl& ControlRow(ControlId id) {
  return kDialogControls[static_cast<size_t>(id)];
}

/// The rows in tab order (the order the views make the controls in: a panel
/// or group box comes right before the controls it holds).
std::array<const DialogControl*, kControlCount> ControlsInTabOrder();

/// The control that Alt and `key` (either case) acts on: the one whose
/// caption carries the key, or for an access label the control after it in
/// the tab order. False when no caption carries the key.
bool AccessKeyTarget(char16_t key, ControlId& target);

/// The form's client area, in pixels; it does not scale with the screen.
inline constexpr int32_t kFormWidth = 462;
inline constexpr int32_t kFormHeight = 198;
/// Height of the dialog's font in pixels (Tahoma on Windows, a Japanese
/// Gothic face on Linux).
inline constexpr int kDialogFontPixels = 13;

struct DialogColour {
  uint8_t red, green, blue;
};
/// clMoneyGreen: the form, the panels and the controls on them.
inline constexpr DialogColour kFormColour = {192, 220, 192};
/// The memo's background.
inline constexpr DialogColour kMemoColour = {187, 235, 244};
