// Re-emission of the stored entities: attribute lines, drawing lines, the
// override arguments, polyline blocks and the Escape abort.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "drawing/JwwGaibu.h"

namespace {

/// The arguments that keep every stored attribute.
constexpr std::array<int32_t, 8> kKeep = {-1, -1, -1, -1, -1, -1, -1, 0};

// Builds the attribute record every stored entity carries, with IPNo fixed at 0; the last argument
// is the entity's stored flags, and the expected outputs carry a "z" line only where it is
// nonzero, while the default 0 writes none.
TJwwEntAttr Att(int32_t lgrp, int32_t lay, int32_t col, int32_t ltp, int32_t wid,
                int32_t attr = 0) {
  return TJwwEntAttr{
      .IPNo = 0, .LGrp = lgrp, .Lay = lay, .Col = col, .Ltp = ltp, .Wid = wid, .Attr = attr};
}

/// Stores `r` as the next entity of `kind`, the way the reader does.
template <typename Array, typename Record>
void Add(TJGdata& jg, Array& records, int32_t kind, Record r) {
  // The entry records the kind and the index the record is about to take, so the size is read
  // before the push_back; reading it after would point one past the record.
  jg.EntNo.push_back(TJwwEntNo{kind, static_cast<int32_t>(records.size())});
  records.push_back(std::move(r));
}

void AddLine(TJGdata& jg, double x1, double y1, double x2, double y2, int32_t crv = 0,
             TJwwEntAttr att = Att(0, 0, 1, 1, 0)) {
  // CrvNo 0 makes a plain line; a nonzero value is a polyline number, which S_EntAllp gathers into
  // pl blocks and S_EntAll writes in place like any other line.
  Add(jg, jg.EntLine, kKindLine,
      TJwwEntLine{.att = att, .CrvNo = crv, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2});
}

void AddCircle(TJGdata& jg, double cx, double cy, double cr, TJwwEntAttr att = Att(0, 0, 1, 1, 0)) {
  Add(jg, jg.EntCirc, kKindCircle, TJwwEntCircle{.att = att, .cx = cx, .cy = cy, .cr = cr});
}

// The block record is never written back: the tests expect no line for it from either driver, only
// the bz that Zusun asks for.
void AddBlock(TJGdata& jg) {
  Add(jg, jg.EntBlk, kKindBlock,
      TJwwEntBlk{.att = Att(0, 0, 1, 1, 0), .px = 1, .py = 1, .nam = u"B"});
}

// Adds a position with no record behind it; besides kKindRemoved the tests pass the codes 16 and
// -1, which both drivers skip as well.
void AddRemoved(TJGdata& jg, int32_t code = kKindRemoved) {
  jg.EntNo.push_back(TJwwEntNo{code, 0});
}

/// A model read from a file, S_Init done, Escape never held.
struct Model {
  TJGdata jg;
  int polls = 0;
  Model() {
    // S_Init sets every w_Flg flag, and with them set the closing lg0 and ly0 are written even
    // though the writer's group and layer are already 0, as the empty-list cases expect.
    jg.S_Init();
    // The lambda keeps this, so a Model must stay where it was built; it counts each poll and
    // never reports Escape held, letting tests compare the count with how often the drivers poll.
    jg.StopRequested = [this] {
      ++polls;
      return false;
    };
  }
};

// The eight arguments pass in the order group, layer, colour, line type, width, two that act on
// texts and dimensions only, and the value for colour selector 10; -1 in the first seven keeps the
// stored attribute, as kKeep does.
void RunDriver(TJGdata& jg, bool with_polylines, const std::array<int32_t, 8>& a) {
  if (with_polylines) {
    jg.S_EntAllp(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  } else {
    jg.S_EntAll(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  }
}

// Each case builds one entity in a fresh model and compares the whole buffer, so a case fails on
// any extra or missing attribute line as well as on the entity line itself.
TEST(Reemission, EachKindWithItsAttributes) {
  const TJwwEntAttr pen = Att(1, 2, 3, 4, 5);
  const TJwwEntText kindText{.att = Att(1, 2, 6, 9, 9, 16),
                             .no = 2,
                             .cc = 3,
                             .cn = 4,
                             .mw = 3,
                             .mh = 3.5,
                             .md = 0.5,
                             .x1 = 0,
                             .y1 = 0,
                             .x2 = 10,
                             .y2 = 0,
                             .fo = u"<ＭＳ 明朝>",
                             .st = u"abc"};
  // The dimension's text is empty, yet the expected text is "5", the length of its 0,0 to 3,4
  // line; the pen lines come from the line's attributes, the lg, ly and z lines from the
  // dimension's own, and cn, cc and the font from its text.
  const TJwwEntDim dim{
      .att = Att(1, 2, 9, 9, 9, 2),
      .lin = TJwwEntLine{.att = Att(9, 9, 7, 3, 4), .CrvNo = 0, .x1 = 0, .y1 = 0, .x2 = 3, .y2 = 4},
      .txt = TJwwEntText{.att = Att(9, 9, 2, 9, 9),
                         .no = 2,
                         .cc = 1,
                         .cn = 3,
                         .mw = 2.5,
                         .mh = 2.5,
                         .md = 0,
                         .x1 = 1,
                         .y1 = 1,
                         .x2 = 10,
                         .y2 = 0,
                         .fo = u"F",
                         .st = u""}};
  struct Case {
    const char* what;
    std::function<void(TJGdata&)> build;
    std::array<int32_t, 8> args;
    std::u16string_view want;
  };
  // In "line with every override" the line is written in group 3 and layer 4, then lg1 and ly2
  // close the buffer because the current group and layer set below are 1 and 2; a kept line
  // already sits there, so no closing lines follow it.
  const Case kCases[] = {
      {"line", [&](TJGdata& jg) { AddLine(jg, 0, 0, 1, 0, 0, Att(1, 2, 3, 4, 5, 1)); }, kKeep,
       u"lg1\r\nly2\r\nlc3\r\nlt4\r\nlw5\r\nz1\r\n0 0 1 0\r\n"},
      {"line with every override",
       [&](TJGdata& jg) { AddLine(jg, 0, 0, 1, 0, 0, Att(1, 2, 3, 4, 5, 1)); },
       {3, 4, -2, 7, 9, -1, -1, 0},
       u"lg3\r\nly4\r\nlc-2\r\nlt7\r\nlw9\r\nz1\r\n0 0 1 0\r\nlg1\r\nly2\r\n"},
      {"group and layer outside 0..15 keep the stored ones",
       [&](TJGdata& jg) { AddLine(jg, 0, 0, 1, 0, 0, pen); },
       {16, -7, -1, -1, -1, -1, -1, 0},
       u"lg1\r\nly2\r\nlc3\r\nlt4\r\nlw5\r\n0 0 1 0\r\n"},
      {"line with colour 10 is a pen colour",
       [&](TJGdata& jg) { AddLine(jg, 0, 0, 1, 0, 0, pen); },
       {-1, -1, 10, -1, -1, -1, -1, 255},
       u"lg1\r\nly2\r\nlc10\r\nlt4\r\nlw5\r\n0 0 1 0\r\n"},
      {"circle", [&](TJGdata& jg) { AddCircle(jg, 1, 2, 3, pen); }, kKeep,
       u"lg1\r\nly2\r\nlc3\r\nlt4\r\nlw5\r\nci 1 2 3\r\n"},
      {"arc",
       [&](TJGdata& jg) {
         // The arc's fields follow the radius on the ci line in the order sa, ea, he, ka, giving
         // "ci 0 0 5 0.5 1.5 0.5 0.25", while the whole circle above has only three numbers.
         Add(jg, jg.EntArc, kKindArc,
             TJwwEntArc{.att = pen,
                        .cx = 0,
                        .cy = 0,
                        .cr = 5,
                        .sa = 0.5,
                        .ea = 1.5,
                        .he = 0.5,
                        .ka = 0.25});
       },
       kKeep, u"lg1\r\nly2\r\nlc3\r\nlt4\r\nlw5\r\nci 0 0 5 0.5 1.5 0.5 0.25\r\n"},
      {"text of a character kind, pen overrides ignored",
       [&](TJGdata& jg) { Add(jg, jg.EntText, kKindText, kindText); },
       {-1, -1, 9, 9, 9, -1, -1, 0},
       u"lg1\r\nly2\r\ncn4\r\ncc3\r\ncn\"$<ＭＳ 明朝>\r\nz5\r\ncs 0 0 10 0 \"abc\r\n"},
      {"text with a forced colour is a free size",
       [&](TJGdata& jg) { Add(jg, jg.EntText, kKindText, kindText); },
       {-1, -1, -1, -1, -1, 5, 2, 0},
       u"lg1\r\nly2\r\ncn0 3 3.5 0.5 5\r\ncc2\r\ncn\"$<ＭＳ 明朝>\r\nz5\r\ncs 0 0 10 0 \"abc\r\n"},
      {"point: colour and width, no line type",
       [&](TJGdata& jg) {
         // A point writes pn with its colour and lw with its width but no lt, and the line-type
         // override 7 in the next case is dropped the same way.
         Add(jg, jg.EntPnt, kKindPoint, TJwwEntPnt{.att = Att(1, 2, 6, 4, 5), .px = 1, .py = 2});
       },
       kKeep, u"lg1\r\nly2\r\npn6\r\nlw5\r\npt 1 2\r\n"},
      {"point with overrides, -2 written as it is",
       [&](TJGdata& jg) {
         Add(jg, jg.EntPnt, kKindPoint, TJwwEntPnt{.att = Att(1, 2, 6, 4, 5), .px = 1, .py = 2});
       },
       {-1, -1, -2, 7, 8, -1, -1, 0},
       u"lg1\r\nly2\r\npn-2\r\nlw8\r\npt 1 2\r\n"},
      {"mark",
       [&](TJGdata& jg) {
         // The mark's bai, ang and cod follow its coordinates on the pt line, which sets it apart
         // from a plain point, and its flags 4 give the z3 line.
         Add(jg, jg.EntMark, kKindMark,
             TJwwEntMark{
                 .att = Att(1, 2, 6, 4, 5, 4), .px = 1, .py = 2, .bai = 0.5, .ang = 45, .cod = 3});
       },
       kKeep, u"lg1\r\nly2\r\npn6\r\nlw5\r\nz3\r\npt 1 2 0.5 45 3\r\n"},
      {"mark with colour 10",
       [&](TJGdata& jg) {
         Add(jg, jg.EntMark, kKindMark,
             TJwwEntMark{
                 .att = Att(1, 2, 6, 4, 5), .px = 1, .py = 2, .bai = 1, .ang = 0, .cod = 1});
       },
       {-1, -1, 10, -1, -1, -1, -1, 255},
       u"lg1\r\nly2\r\npn10\r\nlw5\r\npt 1 2 1 0 1\r\n"},
      {"dimension: layer and flags of its own, pen of its line, style of its text",
       [&](TJGdata& jg) { Add(jg, jg.EntDim, kKindDim, dim); }, kKeep,
       u"lg1\r\nly2\r\nlc7\r\nlt3\r\nlw4\r\ncn3\r\ncc1\r\ncn\"$F\r\nz2\r\n"
       u"msg\r\n0 0 3 4\r\ncs 1 1 10 0 \"5\r\n"},
      {"dimension with overrides",
       [&](TJGdata& jg) { Add(jg, jg.EntDim, kKindDim, dim); },
       {-1, -1, 8, 2, 6, 4, 5, 0},
       u"lg1\r\nly2\r\nlc8\r\nlt2\r\nlw6\r\ncn0 2.5 2.5 0 4\r\ncc5\r\ncn\"$F\r\nz2\r\n"
       u"msg\r\n0 0 3 4\r\ncs 1 1 10 0 \"5\r\n"},
      {"two-point solid in its RGB colour, with width",
       [&](TJGdata& jg) {
         // With colour 10 the solid writes its stored Color after the selector, "lc10 255"; in the
         // next case the override 10 takes the eighth argument 65280 instead, and width 7 replaces
         // 5.
         Add(jg, jg.EntSld2, kKindSolid2,
             TJwwEntSld2{
                 .att = Att(1, 2, 10, 4, 5), .Color = 255, .x1 = 0, .y1 = 0, .x2 = 1, .y2 = 1});
       },
       kKeep, u"lg1\r\nly2\r\nlc10 255\r\nlw5\r\nsl 0 0 1 1\r\n"},
      {"two-point solid, selector 10 takes the given value",
       [&](TJGdata& jg) {
         Add(jg, jg.EntSld2, kKindSolid2,
             TJwwEntSld2{
                 .att = Att(1, 2, 10, 4, 5), .Color = 255, .x1 = 0, .y1 = 0, .x2 = 1, .y2 = 1});
       },
       {-1, -1, 10, -1, 7, -1, -1, 65280},
       u"lg1\r\nly2\r\nlc10 65280\r\nlw7\r\nsl 0 0 1 1\r\n"},
      {"triangle in a pen colour, no width",
       [&](TJGdata& jg) {
         // Colour 4 is written as lc4 alone: the stored Color 255 is not used and no lw follows,
         // while the two-point solid above does write its width.
         Add(jg, jg.EntSld3, kKindSolid3,
             TJwwEntSld3{.att = Att(1, 2, 4, 4, 5),
                         .Color = 255,
                         .x1 = 0,
                         .y1 = 0,
                         .x2 = 1,
                         .y2 = 0,
                         .x3 = 0,
                         .y3 = 1});
       },
       kKeep, u"lg1\r\nly2\r\nlc4\r\nsl 0 0 1 0 0 1\r\n"},
      {"triangle, selector 7 is a pen colour",
       [&](TJGdata& jg) {
         // The stored selector is 10 but the override 7 wins, and since 7 is a pen colour neither
         // the stored 255 nor the given 65280 is written.
         Add(jg, jg.EntSld3, kKindSolid3,
             TJwwEntSld3{.att = Att(1, 2, 10, 4, 5),
                         .Color = 255,
                         .x1 = 0,
                         .y1 = 0,
                         .x2 = 1,
                         .y2 = 0,
                         .x3 = 0,
                         .y3 = 1});
       },
       {-1, -1, 7, -1, -1, -1, -1, 65280},
       u"lg1\r\nly2\r\nlc7\r\nsl 0 0 1 0 0 1\r\n"},
      {"quadrilateral in its RGB colour, no width",
       [&](TJGdata& jg) {
         Add(jg, jg.EntSld4, kKindSolid4,
             TJwwEntSld4{.att = Att(1, 2, 10, 4, 5),
                         .Color = 16711680,
                         .x1 = 0,
                         .y1 = 0,
                         .x2 = 4,
                         .y2 = 0,
                         .x3 = 4,
                         .y3 = 3,
                         .x4 = 0,
                         .y4 = 3});
       },
       kKeep, u"lg1\r\nly2\r\nlc10 16711680\r\nsl 0 0 4 0 4 3 0 3\r\n"},
      {"circle solid, no width",
       [&](TJGdata& jg) {
         // sc, se, so and sg each write their fields in declaration order; of these four only se
         // is expected with an lw line.
         Add(jg, jg.EntSldC, kKindSolidC,
             TJwwEntSldC{.att = pen,
                         .Color = 0,
                         .cx = 1,
                         .cy = 2,
                         .cr = 3,
                         .he = 1,
                         .ka = 0,
                         .sa = 0,
                         .da = 6.5,
                         .fl = 100});
       },
       kKeep, u"lg1\r\nly2\r\nlc3\r\nsc 1 2 3 1 0 0 6.5 100\r\n"},
      {"se solid, with width",
       [&](TJGdata& jg) {
         Add(jg, jg.EntSldE, kKindSolidE,
             TJwwEntSldC{.att = pen,
                         .Color = 0,
                         .cx = 1,
                         .cy = 2,
                         .cr = 3,
                         .he = 1,
                         .ka = 0,
                         .sa = 0,
                         .da = 6.5,
                         .fl = 0});
       },
       kKeep, u"lg1\r\nly2\r\nlc3\r\nlw5\r\nse 1 2 3 1 0 0 6.5 0\r\n"},
      {"so ring, no width",
       [&](TJGdata& jg) {
         Add(jg, jg.EntSldO, kKindSolidO,
             TJwwEntSldD{.att = pen,
                         .Color = 0,
                         .cx = 0,
                         .cy = 0,
                         .cr = 4,
                         .he = 1,
                         .ka = 0,
                         .sa = 0,
                         .da = 6.5,
                         .ri = 2});
       },
       kKeep, u"lg1\r\nly2\r\nlc3\r\nso 0 0 4 1 0 0 6.5 2\r\n"},
      {"sg ring in its RGB colour",
       [&](TJGdata& jg) {
         // With selector 10 the ring writes its stored Color 1 after it, "lc10 1", and no width.
         Add(jg, jg.EntSldG, kKindSolidG,
             TJwwEntSldD{.att = Att(1, 2, 10, 4, 5),
                         .Color = 1,
                         .cx = 0,
                         .cy = 0,
                         .cr = 4,
                         .he = 1,
                         .ka = 0,
                         .sa = 0,
                         .da = 6.5,
                         .ri = 2});
       },
       kKeep, u"lg1\r\nly2\r\nlc10 1\r\nsg 0 0 4 1 0 0 6.5 2\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Model m;
    // Every case runs with WidF set; no case in this table checks the output with it clear.
    m.jg.WidF = true;
    // Group 1 and layer 2 equal those of pen, so a case that keeps them needs no closing lg and
    // ly, while the overrides 3 and 4 leave lg1 and ly2 at the end.
    m.jg.CurLGrp = 1;
    m.jg.CurLay = 2;
    c.build(m.jg);
    m.jg.S_EntAll(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6],
                  c.args[7]);
    EXPECT_EQ(c.want, TextFromUtf8(m.jg.t_Mem));
  }
}

// When no entity is written the buffer holds only lg and ly of the current group and layer, after
// bz when Zusun is set, and both drivers must give the same text.
TEST(Reemission, EmptyOrRemovedListWritesOnlyTheClosingLines) {
  struct Case {
    const char* what;
    bool zusun;
    std::function<void(TJGdata&)> build;
    int32_t curLGrp, curLay;
    std::u16string_view want;
  };
  const Case kCases[] = {
      {"empty", false, [](TJGdata&) {}, 0, 0, u"lg0\r\nly0\r\n"},
      {"empty with bz", true, [](TJGdata&) {}, 0, 0, u"bz\r\nlg0\r\nly0\r\n"},
      {"removed entries", false,
       [](TJGdata& jg) {
         AddLine(jg, 0, 0, 1, 0);
         AddRemoved(jg);
         AddRemoved(jg);
         // Marks the already stored line removed through EntNo, so its record stays in EntLine but
         // is skipped; with CurLay 11 the layer is expected as "lyB", a single hex digit.
         jg.EntNo.Settled()[0].yn = kKindRemoved;
       },
       2, 11, u"lg2\r\nlyB\r\n"},
      {"indices past their arrays", false,
       [](TJGdata& jg) {
         // Entries that point at no record, index 0 into an empty EntLine, 3 past the only circles
         // there are, and -1, must be skipped and write nothing.
         jg.EntNo.push_back(TJwwEntNo{kKindLine, 0});
         jg.EntNo.push_back(TJwwEntNo{kKindCircle, 3});
         jg.EntNo.push_back(TJwwEntNo{kKindSolid3, -1});
       },
       0, 0, u"lg0\r\nly0\r\n"},
      {"block and unknown codes", true,
       [](TJGdata& jg) {
         AddBlock(jg);
         AddRemoved(jg, 16);
         AddRemoved(jg, -1);
       },
       0, 0, u"bz\r\nlg0\r\nly0\r\n"},
  };
  for (bool with_polylines : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.what << (with_polylines ? ", S_EntAllp" : ""));
      Model m;
      m.jg.Zusun = c.zusun;
      m.jg.CurLGrp = c.curLGrp;
      m.jg.CurLay = c.curLay;
      c.build(m.jg);
      RunDriver(m.jg, with_polylines, kKeep);
      EXPECT_EQ(c.want, TextFromUtf8(m.jg.t_Mem));
    }
  }
}

// Pen attributes are written only when they change (lc1 and lt1 once, lc2 for the circle), while
// each line with flags 4 gets its own z3; the block and the removed entry write nothing.
TEST(Reemission, SharedAttributesAreWrittenOnceAndFlagsEveryTime) {
  Model m;
  AddLine(m.jg, 0, 0, 1, 0, 0, Att(0, 0, 1, 1, 0, 4));
  AddBlock(m.jg);
  AddLine(m.jg, 1, 1, 2, 2, 0, Att(0, 0, 1, 1, 0, 4));
  AddRemoved(m.jg);
  // S_EntAll writes polyline lines as plain lines in their place.
  AddLine(m.jg, 2, 2, 3, 3, 7);
  AddCircle(m.jg, 5, 5, 1, Att(0, 0, 2, 1, 0));
  m.jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  EXPECT_EQ(
      u"lg0\r\nly0\r\nlc1\r\nlt1\r\nz3\r\n0 0 1 0\r\nz3\r\n1 1 2 2\r\n2 2 3 3\r\nlc2\r\n"
      u"ci 5 5 1\r\n",
      TextFromUtf8(m.jg.t_Mem));
}

// S_EntAllp writes the other entities in position order first, then one pl block per polyline
// number in ascending order, its lines in position order and closed by #; S_EntAll keeps every
// line where it stands.
TEST(Reemission, PolylineLinesBecomeBlocksAfterEverythingElse) {
  struct Case {
    const char* what;
    bool with_polylines;
    std::function<void(TJGdata&)> build;
    std::u16string_view want;
  };
  // Positions 0..9: a plain line at 0, polyline 1 at 3 and 9, a circle at 5.
  auto positions3and9 = [](TJGdata& jg) {
    AddLine(jg, 0, 0, 1, 0);
    AddRemoved(jg);
    AddBlock(jg);
    AddLine(jg, 1, 1, 2, 2, 1);
    AddRemoved(jg);
    AddCircle(jg, 5, 5, 1);
    AddRemoved(jg);
    AddRemoved(jg);
    AddRemoved(jg);
    AddLine(jg, 3, 3, 4, 4, 1);
  };
  // The third case stores number 3 first yet expects block 1 before block 3, and number 2, which
  // has no lines, gives no empty block; the last case keeps the first line's lc2 before pl, while
  // its z1 and the second line's lc5 go inside.
  const Case kCases[] = {
      {"lines at 3 and 9, circle at 5", true, positions3and9,
       u"lg0\r\nly0\r\nlc1\r\nlt1\r\n0 0 1 0\r\nci 5 5 1\r\npl\r\n1 1 2 2\r\n3 3 4 4\r\n#\r\n"},
      {"the same without blocks", false, positions3and9,
       u"lg0\r\nly0\r\nlc1\r\nlt1\r\n0 0 1 0\r\n1 1 2 2\r\nci 5 5 1\r\n3 3 4 4\r\n"},
      {"numbers 3 and 1 without 2", true,
       [](TJGdata& jg) {
         AddLine(jg, 7, 7, 8, 8, 3);
         AddLine(jg, 1, 1, 2, 2, 1);
         AddLine(jg, 2, 2, 3, 3, 1);
       },
       u"lg0\r\nly0\r\nlc1\r\nlt1\r\npl\r\n1 1 2 2\r\n2 2 3 3\r\n#\r\npl\r\n7 7 8 8\r\n#\r\n"},
      {"one line only", true, [](TJGdata& jg) { AddLine(jg, 1, 1, 2, 2, 2); },
       u"lg0\r\nly0\r\nlc1\r\nlt1\r\npl\r\n1 1 2 2\r\n#\r\n"},
      {"first line's attributes before the block, later ones and flags inside", true,
       [](TJGdata& jg) {
         AddLine(jg, 0, 0, 1, 0, 1, Att(0, 0, 2, 1, 0, 1));
         AddLine(jg, 1, 0, 1, 1, 1, Att(0, 0, 5, 1, 0));
       },
       u"lg0\r\nly0\r\nlc2\r\nlt1\r\npl\r\nz1\r\n0 0 1 0\r\nlc5\r\n1 0 1 1\r\n#\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Model m;
    c.build(m.jg);
    RunDriver(m.jg, c.with_polylines, kKeep);
    EXPECT_EQ(c.want, TextFromUtf8(m.jg.t_Mem));
  }
}

// The cases expect S_EntLine to write EntLine record i with cn holding the number of the polyline
// whose block is open, 0 for none: pl is written when the line's number differs, and # closes the
// block and resets cn to 0 unless the entry at position j + 1 is a line of the same polyline.
TEST(Reemission, LineInABlockKeepsOrClosesIt) {
  // Positions: 0 and 1 polyline 1, 2 polyline 2, 3 a circle, 4 a plain line.
  auto build = [](TJGdata& jg) {
    AddLine(jg, 0, 0, 1, 0, 1);
    AddLine(jg, 1, 0, 1, 1, 1);
    AddLine(jg, 5, 0, 6, 0, 2);
    AddCircle(jg, 5, 5, 1);
    AddLine(jg, 9, 9, 8, 8);
  };
  struct Case {
    const char* what;
    int32_t i, j, cn;
    std::u16string_view tail;
    int32_t cn_after;
  };
  const Case kCases[] = {
      {"first line opens; next is the same polyline", 0, 0, 0, u"pl\r\n0 0 1 0\r\n", 1},
      {"block already open", 0, 0, 1, u"0 0 1 0\r\n", 1},
      {"next is another polyline", 1, 1, 1, u"1 0 1 1\r\n#\r\n", 0},
      {"next is a circle", 1, 2, 1, u"1 0 1 1\r\n#\r\n", 0},
      {"next is a plain line", 1, 3, 1, u"1 0 1 1\r\n#\r\n", 0},
      {"next is past the end", 1, 4, 1, u"1 0 1 1\r\n#\r\n", 0},
      {"another polyline opens its own block", 2, 0, 1, u"pl\r\n5 0 6 0\r\n#\r\n", 0},
      {"plain line", 3, 3, 0, u"9 9 8 8\r\n", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Model m;
    build(m.jg);
    int32_t cn = c.cn;
    // The five -1 pen arguments keep the stored attributes, so every case starts with the same
    // lg0, ly0, lc1 and lt1 lines before its tail.
    m.jg.S_EntLine(c.i, c.j, cn, -1, -1, -1, -1, -1);
    EXPECT_EQ(u"lg0\r\nly0\r\nlc1\r\nlt1\r\n" + std::u16string(c.tail), TextFromUtf8(m.jg.t_Mem));
    EXPECT_EQ(c.cn_after, cn);
  }
}

// S_EntAll polls at entries 0, 100, 200 and so on, so 100 entries give one poll, 101 give two and
// 250 give three; S_EntAllp adds polls for the polyline numbers, so 152 entries with numbers 1 and
// 3 expect two plus three.
TEST(Reemission, EscapeIsPolledEveryHundredEntriesAndOncePerPolylineNumber) {
  struct Case {
    const char* what;
    bool with_polylines;
    int plain_lines;
    std::vector<int32_t> polylines;
    int want_polls;
  };
  const Case kCases[] = {
      {"no entries", false, 0, {}, 0},
      {"100 entries", false, 100, {}, 1},
      {"101 entries", false, 101, {}, 2},
      {"250 entries", false, 250, {}, 3},
      {"S_EntAllp without polylines", true, 150, {}, 2},
      {"S_EntAllp with numbers 1 and 3", true, 150, {3, 1}, 2 + 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Model m;
    for (int k = 0; k < c.plain_lines; ++k) AddLine(m.jg, 0, 0, 1, 0);
    for (int32_t crv : c.polylines) AddLine(m.jg, 0, 0, 1, 1, crv);
    RunDriver(m.jg, c.with_polylines, kKeep);
    EXPECT_EQ(c.want_polls, m.polls);
  }
}

// Escape empties the buffer, lines sent before the driver ran included, and only the closing lg
// and ly follow when the writer state needs them: at entry 0 nothing was written so they follow,
// at entry 200 lines of group 0 already left group 0 and layer 0 current, unless the lines were in
// group 5.
TEST(Reemission, EscapeEmptiesTheBuffer) {
  struct Case {
    const char* what;
    bool with_polylines;
    int32_t group;  ///< layer group of every line; the closing group is 0
    int fire_at;    ///< the poll that reports the key held, 1-based
    std::u16string_view want;
  };
  const Case kCases[] = {
      {"held at entry 0", false, 0, 1, u"lg0\r\nly0\r\n"},
      {"held at entry 200", false, 0, 3, u""},
      {"held at entry 200, lines in another group", false, 5, 3, u"lg0\r\nly0\r\n"},
      {"S_EntAllp, held at entry 0", true, 0, 1, u"lg0\r\nly0\r\n"},
      {"S_EntAllp, held at entry 100", true, 0, 2, u""},
      {"S_EntAllp, held at the first polyline number", true, 0, 3, u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TJGdata jg;
    jg.S_Init();
    jg.Zusun = true;
    int polls = 0;
    // Reports the key held only on the fire_at-th poll, so fire_at 3 lands on entry 200 for
    // S_EntAll and, with 150 plain lines, on the first polyline number for S_EntAllp.
    jg.StopRequested = [&polls, &c] { return ++polls == c.fire_at; };
    const int lines = c.with_polylines ? 150 : 250;
    for (int k = 0; k < lines; ++k) AddLine(jg, 0, 0, 1, 0, 0, Att(c.group, 0, 1, 1, 0));
    if (c.with_polylines) AddLine(jg, 0, 0, 1, 1, 1, Att(c.group, 0, 1, 1, 0));
    // hd goes in before the driver runs, so the checks below show that emptying the buffer drops
    // it too.
    jg.SendMem(u"hd");
    EXPECT_FALSE(jg.StoppedOnRequest);
    RunDriver(jg, c.with_polylines, kKeep);
    EXPECT_EQ(c.want, TextFromUtf8(jg.t_Mem));
    // t_MemN counts the lines left: 2 for the closing lg and ly, 0 when nothing followed the
    // abort.
    EXPECT_EQ(c.want.empty() ? 0 : 2, jg.t_MemN);
    EXPECT_EQ(c.fire_at, polls);
    EXPECT_TRUE(jg.StoppedOnRequest) << "the caller must learn that this is no answer";
  }
  // Never held: the drivers finish and say nothing stopped them.
  for (const bool with_polylines : {false, true}) {
    Model m;
    // k % 2 puts every other line in polyline 1, so S_EntAllp also writes a block and polls for
    // its number before finishing.
    for (int k = 0; k < 250; ++k) AddLine(m.jg, 0, 0, 1, 0, k % 2);
    RunDriver(m.jg, with_polylines, kKeep);
    EXPECT_FALSE(m.jg.StoppedOnRequest);
  }
}

}  // namespace
