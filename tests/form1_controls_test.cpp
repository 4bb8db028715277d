// The table of the dialog's controls: what both views rely on when they build
// their widgets from it, and the rule that maps an access key to a control.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Form1Controls.h"

namespace {

// True when inner lies wholly within outer, with shared edges allowed: inner {10,10,5,5} in outer
// {0,0,15,15} passes, because 10+5 <= 0+15.
bool Inside(const ControlRect& inner, const ControlRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// Rectangles are treated as half-open, so two that only share an edge do not overlap: a at x 0
// with w 10 and b at x 10 fail on 10 < 10.
bool Overlap(const ControlRect& a, const ControlRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Panels and group boxes hold other controls, so they cover their rows by design; the tests below
// check them for nesting instead of for overlap.
bool Holds(ControlKind kind) { return kind == ControlKind::Panel || kind == ControlKind::GroupBox; }

}  // namespace

TEST(Form1Controls, RowsStandAtTheirIdsAndTheTabOrderIsAPermutation) {
  // A row's id must equal its index, so that indexing the table by id finds that row.
  for (size_t i = 0; i < kControlCount; ++i) {
    EXPECT_EQ(i, static_cast<size_t>(kDialogControls[i].id)) << "row " << i;
  }
  const auto order = ControlsInTabOrder();
  std::set<const DialogControl*> seen;
  // Every tab position from 0 up must be filled by a row whose tabOrder is that position, and the
  // set rejects a row that appears at two positions.
  for (size_t i = 0; i < kControlCount; ++i) {
    ASSERT_NE(nullptr, order[i]) << "no control at tab position " << i;
    EXPECT_EQ(static_cast<int>(i), order[i]->tabOrder);
    EXPECT_TRUE(seen.insert(order[i]).second) << "tab position " << i << " taken twice";
  }
}

TEST(Form1Controls, AHolderComesRightBeforeTheControlsItHolds) {
  // The FLTK view makes a panel or group box a group that takes the rows
  // after it, up to the first that is not its own.
  const auto order = ControlsInTabOrder();
  for (size_t i = 0; i < kControlCount; ++i) {
    const DialogControl& row = *order[i];
    // A row that is its own parent stands on the form directly.
    if (row.parent == row.id) continue;
    SCOPED_TRACE(static_cast<int>(row.id));
    const DialogControl& holder = ControlRow(row.parent);
    EXPECT_TRUE(Holds(holder.kind));
    // The holder must come before its row in tab order, and every row between them must share that
    // parent; a row with another parent in that span would end the group early.
    ASSERT_LT(holder.tabOrder, row.tabOrder);
    for (int between = holder.tabOrder + 1; between < row.tabOrder; ++between) {
      EXPECT_EQ(row.parent, order[static_cast<size_t>(between)]->parent);
    }
    EXPECT_TRUE(Inside(row.rect, holder.rect));
  }
}

TEST(Form1Controls, ControlsLieOnTheFormWithoutCoveringEachOther) {
  const ControlRect form = {0, 0, kFormWidth, kFormHeight};
  for (const DialogControl& a : kDialogControls) {
    SCOPED_TRACE(static_cast<int>(a.id));
    EXPECT_TRUE(Inside(a.rect, form));
    EXPECT_GT(a.rect.w, 0);
    EXPECT_GT(a.rect.h, 0);
    // Exactly the number boxes carry a positive maxLength.
    EXPECT_EQ(a.kind == ControlKind::NumberBox, a.maxLength > 0);
    if (Holds(a.kind)) continue;
    for (const DialogControl& b : kDialogControls) {
      if (&b == &a || Holds(b.kind)) continue;
      EXPECT_FALSE(Overlap(a.rect, b.rect)) << "covers control " << static_cast<int>(b.id);
    }
  }
  // Panels and group boxes lie side by side or one inside the other.
  for (const DialogControl& a : kDialogControls) {
    for (const DialogControl& b : kDialogControls) {
      // Two holders that overlap must nest, one wholly inside the other.
      if (&a == &b || !Holds(a.kind) || !Holds(b.kind) || !Overlap(a.rect, b.rect)) continue;
      EXPECT_TRUE(Inside(a.rect, b.rect) || Inside(b.rect, a.rect))
          << static_cast<int>(a.id) << " and " << static_cast<int>(b.id);
    }
  }
}

TEST(Form1Controls, AccessKeysAreUniqueAndMarkedInTheirCaptions) {
  std::set<char16_t> keys;
  for (const DialogControl& row : kDialogControls) {
    SCOPED_TRACE(static_cast<int>(row.id));
    const size_t mark = row.caption.find(u'&');
    // An access key of 0 means the row has none, and then its caption may not hold an '&'.
    if (row.accessKey == 0) {
      EXPECT_EQ(std::u16string_view::npos, mark) << "an '&' without an access key";
      continue;
    }
    EXPECT_TRUE(row.accessKey >= u'A' && row.accessKey <= u'Z');
    EXPECT_TRUE(keys.insert(row.accessKey).second) << "key used twice";
    ASSERT_NE(std::u16string_view::npos, mark);
    // The '&' may not end the caption: the character after it must be the key itself, and no
    // second '&' may follow.
    ASSERT_LT(mark + 1, row.caption.size());
    EXPECT_EQ(row.accessKey, row.caption[mark + 1]);
    EXPECT_EQ(std::u16string_view::npos, row.caption.find(u'&', mark + 1));
    EXPECT_NE(ControlKind::Label, row.kind) << "a plain label shows its '&'";
    EXPECT_NE(ControlKind::StatusLine, row.kind);
  }
  EXPECT_FALSE(keys.empty());
}

TEST(Form1Controls, AccessKeyNamesTheControlItActsOn) {
  struct Case {
    char16_t key;
    bool found;
    ControlId target;
  };
  // Lookup ignores the case of ASCII letters; unassigned letters, digits, '&', 0 and the
  // full-width y all miss.
  const Case kCases[] = {
      {u'y', true, ControlId::Button1},
      {u'Y', true, ControlId::Button1},
      {u'n', true, ControlId::Button2},
      {u'e', true, ControlId::GroupBox1},
      {u'c', true, ControlId::RadioButton1},
      {u'T', true, ControlId::RadioButton2},
      // A label's key goes to the control after it: the division box.
      {u'd', true, ControlId::Edit1},
      {u'D', true, ControlId::Edit1},
      {u'x', false, {}},
      {u'&', false, {}},
      {u'1', false, {}},
      {0, false, {}},
      {u'ｙ', false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    // Label3 is set first so that a miss can be shown to leave the target untouched.
    ControlId target = ControlId::Label3;
    EXPECT_EQ(c.found, AccessKeyTarget(c.key, target));
    if (c.found) {
      EXPECT_EQ(c.target, target);
    } else {
      EXPECT_EQ(ControlId::Label3, target) << "left as it was";
    }
  }
}
