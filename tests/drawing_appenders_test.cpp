// Entity appenders: attribute setters, argument checks and normalisation,
// the stored records, and the overloads with given attributes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "drawing/JwwGaibu.h"

namespace {

using AttrFields = std::array<int32_t, 7>;

// Packs the seven attribute fields into one array so that a whole stamp compares in a single
// EXPECT_EQ. The order is IPNo, LGrp, Lay, Col, Ltp, Wid, Attr, which kWriterState and kGiven
// follow; index 3 is the colour, which GivenAttributesOnADimension overwrites.
AttrFields Fields(const TJwwEntAttr& a) {
  return {a.IPNo, a.LGrp, a.Lay, a.Col, a.Ltp, a.Wid, a.Attr};
}

/// The attributes given to the overloads that take them.
const TJwwEntAttr kGiven{.IPNo = 8, .LGrp = 2, .Lay = 3, .Col = 6, .Ltp = 4, .Wid = 1, .Attr = 2};

/// Sets a writer state that differs from kGiven in every field.
void SetWriterState(TJGdata& jg) {
  // IPNo has no setter here, so the field is written directly.
  jg.w_IPNo = 9;
  jg.A_LGrp(12);
  jg.A_Lay(13);
  // Mode 0 stores the pen number as given, so w_Col becomes 5, the fourth entry of kWriterState.
  jg.A_Col(5, 0);
  jg.A_Ltp(7, 0);
  jg.A_Wid(11);
  jg.A_Attr(16);
  // The point colour 9 is kept apart from the pen colour 5; point and mark records are expected to
  // carry 9 in their colour field.
  jg.A_PCol(9, 0);
  // The solid colour is not part of the attribute stamp; the tests expect it in the Color field of
  // every solid record, including those appended with kGiven.
  jg.A_SCol(65280);
}

// The stamp that SetWriterState leaves, in Fields order. It holds neither the point colour nor the
// solid colour.
constexpr AttrFields kWriterState = {9, 12, 13, 5, 7, 11, 16};

// Sums the counts of all fourteen entity kinds. Comparing the sum with EntN shows that each
// appended entry landed in exactly one kind array and that a rejected call grew none.
int32_t CountAll(const TJGdata& jg) {
  return jg.EntLineN() + jg.EntCircN() + jg.EntArcN() + jg.EntTextN() + jg.EntPntN() +
         jg.EntMarkN() + jg.EntDimN() + jg.EntSld2N() + jg.EntSld3N() + jg.EntSld4N() +
         jg.EntSldCN() + jg.EntSldEN() + jg.EntSldON() + jg.EntSldGN();
}

// Each case starts from a fresh TJGdata, so no setting leaks into the next case. The table pins
// the normalisation rules. Mode 1 maps a position to a stored number that differs from the
// argument, while mode 0 keeps it. Widths outside 0..30000 become 0. Solid colours outside
// 0..FFFFFF become 0. In the attribute flags, 15 survives but 24 keeps only 16 and -1 gives 23,
// and 32 is dropped.
TEST(Appenders, SettersNormaliseTheirValues) {
  struct Case {
    const char* what;
    std::function<void(TJGdata&)> set;
    std::function<int32_t(const TJGdata&)> read;
    int32_t want;
  };
  // Shared readers for the cases that check the same field.
  auto wid = [](const TJGdata& jg) { return jg.w_Wid; };
  auto attr = [](const TJGdata& jg) { return jg.w_Attr; };
  auto slcol = [](const TJGdata& jg) { return jg.w_SlCol; };
  auto ascol = [](const TJGdata& jg) { return jg.aSCol; };
  auto mbs = [](const TJGdata& jg) { return jg.w_Mbs; };
  const Case kCases[] = {
      {"layer group, any value", [](TJGdata& jg) { jg.A_LGrp(99); },
       [](const TJGdata& jg) { return jg.w_LGrp; }, 99},
      {"layer, any value", [](TJGdata& jg) { jg.A_Lay(-4); },
       [](const TJGdata& jg) { return jg.w_Lay; }, -4},
      {"colour position", [](TJGdata& jg) { jg.A_Col(12, 1); },
       [](const TJGdata& jg) { return jg.w_Col; }, 103},
      {"display colour of position 12", [](TJGdata& jg) { jg.A_Col(12, 1); },
       [](const TJGdata& jg) { return jg.aCol; }, 65280},
      {"display colour of pen 6", [](TJGdata& jg) { jg.A_Col(6, 0); },
       [](const TJGdata& jg) { return jg.aCol; }, 16711680},
      {"line type position 19", [](TJGdata& jg) { jg.A_Ltp(19, 1); },
       [](const TJGdata& jg) { return jg.w_Ltp; }, 31},
      {"line type number 19", [](TJGdata& jg) { jg.A_Ltp(19, 0); },
       [](const TJGdata& jg) { return jg.w_Ltp; }, 19},
      {"point colour", [](TJGdata& jg) { jg.A_PCol(10, 1); },
       [](const TJGdata& jg) { return jg.w_PtCol; }, 101},
      {"point display colour", [](TJGdata& jg) { jg.A_PCol(11, 1); },
       [](const TJGdata& jg) { return jg.aCol; }, 255},
      {"width -1 is the current width",
       [](TJGdata& jg) {
         // A_Wid(-1) reads CurWid, so CurWid must be set before the call.
         jg.CurWid = 7;
         jg.A_Wid(-1);
       },
       wid, 7},
      {"width -1 with a current width out of range",
       [](TJGdata& jg) {
         // With CurWid above 30000, the -1 path falls back to 0 just as an out-of-range width
         // does.
         jg.CurWid = 30001;
         jg.A_Wid(-1);
       },
       wid, 0},
      {"width 30000", [](TJGdata& jg) { jg.A_Wid(30000); }, wid, 30000},
      {"width 30001", [](TJGdata& jg) { jg.A_Wid(30001); }, wid, 0},
      {"width -2", [](TJGdata& jg) { jg.A_Wid(-2); }, wid, 0},
      {"cc 9", [](TJGdata& jg) { jg.A_Mbs(9); }, mbs, 0},
      {"cc 8", [](TJGdata& jg) { jg.A_Mbs(8); }, mbs, 8},
      {"solid colour -1", [](TJGdata& jg) { jg.A_SCol(-1); }, slcol, 0},
      {"solid colour -1, display", [](TJGdata& jg) { jg.A_SCol(-1); }, ascol, 0},
      {"solid colour above FFFFFF", [](TJGdata& jg) { jg.A_SCol(16777216); }, slcol, 0},
      {"solid colour FFFFFF", [](TJGdata& jg) { jg.A_SCol(16777215); }, ascol, 16777215},
      {"RGB, red out of range", [](TJGdata& jg) { jg.A_SColRGB(300, 20, 10); }, slcol, 660480},
      {"RGB, display", [](TJGdata& jg) { jg.A_SColRGB(0, 0, 255); }, ascol, 16711680},
      {"RGB, negative green", [](TJGdata& jg) { jg.A_SColRGB(1, -2, 3); }, slcol, 196609},
      {"flags 24 keep 16 only", [](TJGdata& jg) { jg.A_Attr(24); }, attr, 16},
      {"flags 15", [](TJGdata& jg) { jg.A_Attr(15); }, attr, 15},
      {"flag 32 dropped", [](TJGdata& jg) { jg.A_Attr(32); }, attr, 0},
      {"all bits", [](TJGdata& jg) { jg.A_Attr(-1); }, attr, 23},
  };
  // SCOPED_TRACE labels any failure with the case text, because every case runs through the same
  // two calls.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TJGdata jg;
    c.set(jg);
    EXPECT_EQ(c.want, c.read(jg));
  }
}

// A_Mjs takes a kind, three sizes, a colour and a colour mode. Kind 11 takes only the current kind
// (4) and keeps the given sizes. Kind -1, with a current free size, takes the current kind, sizes
// 3.5, 4 and 0.25, and colour 6. In the first case, position 12 in mode 1 gives 103, as A_Col
// does.
TEST(Appenders, TextStyleAndFontSetters) {
  struct Case {
    const char* what;
    int32_t cur_mjs;
    int32_t mjs;
    int32_t col, mode;
    int32_t want_mjs;
    double want_w, want_h, want_d;
    int32_t want_col;
  };
  const Case kCases[] = {
      {"kind and size as given", 1, 2, 12, 1, 2, 1.5, 2.5, 0.5, 103},
      {"free size as given", 1, 0, 3, 0, 0, 1.5, 2.5, 0.5, 3},
      {"kind 11 is the current kind", 4, 11, 3, 0, 4, 1.5, 2.5, 0.5, 3},
      {"kind -1 with a current free size", 0, -1, 3, 0, 0, 3.5, 4, 0.25, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TJGdata jg;
    // The Cur* fields are the fallback that kinds 11 and -1 read, so they are set before A_Mjs.
    jg.CurMjs = c.cur_mjs;
    jg.CurMjsW = 3.5;
    jg.CurMjsH = 4;
    jg.CurMjsD = 0.25;
    jg.CurMjsC = 6;
    jg.A_Mjs(c.mjs, 1.5, 2.5, 0.5, c.col, c.mode);
    EXPECT_EQ(c.want_mjs, jg.w_Mjs);
    EXPECT_EQ(c.want_w, jg.w_MjsW);
    EXPECT_EQ(c.want_h, jg.w_MjsH);
    EXPECT_EQ(c.want_d, jg.w_MjsD);
    EXPECT_EQ(c.want_col, jg.w_MjsC);
    // The display colour must follow the stored text colour through GetColorDisp, not the raw
    // argument.
    EXPECT_EQ(TJGdata::GetColorDisp(c.want_col), jg.aCol);
  }

  TJGdata jg;
  jg.CurFont = u"<ＭＳ 明朝>";
  // Fonts other than "<>" and the empty string are stored as given.
  jg.A_Font(u"Arial");
  EXPECT_EQ(u"Arial", jg.w_Font);
  jg.A_Font(u"<>");
  EXPECT_EQ(u"<ＭＳ 明朝>", jg.w_Font);
  // Arial is set again first, so the next line proves that an empty name falls back to CurFont and
  // does not keep the previous font.
  jg.A_Font(u"Arial");
  jg.A_Font(u"");
  EXPECT_EQ(u"<ＭＳ 明朝>", jg.w_Font);
}

// Each call is rejected by its argument checks. The rejections include a line shorter than the
// 1e-10 tolerance, a circle radius of at most 1e-10, text with coinciding ends or only blanks, a
// solid with coinciding points, and out-of-range codes or fourth arguments on the circle, ring and
// related solids. The overloads with kGiven are rejected under the same rules.
TEST(Appenders, RejectedArgumentsChangeNothing) {
  const std::function<void(TJGdata&)> kRejected[] = {
      [](TJGdata& jg) { jg.A_Line(0, 0, 0.00000000005, 0); },
      [](TJGdata& jg) { jg.A_Line(kGiven, 1, 1, 1, 1); },
      [](TJGdata& jg) { jg.A_Circle(0, 0, 0); },
      [](TJGdata& jg) { jg.A_Circle(0, 0, -5); },
      [](TJGdata& jg) { jg.A_Circle(kGiven, 0, 0, 1e-10); },
      [](TJGdata& jg) { jg.A_Arc(0, 0, 0, 0, 1, 1, 0); },
      [](TJGdata& jg) { jg.A_Text(0, 0, 0, 0, 0, u"abc"); },
      [](TJGdata& jg) { jg.A_Text(0, 0, 0, 10, 0, u" 　\t"); },
      [](TJGdata& jg) { jg.A_Text(kGiven, 0, 0, 0, 10, 0, u""); },
      [](TJGdata& jg) { jg.A_Dim(1, 1, 1, 1, 0, 0, 10, 0, u"x"); },
      [](TJGdata& jg) { jg.A_Dim(0, 0, 3, 4, 0, 0, 0, 1e-10, u"x"); },
      [](TJGdata& jg) { jg.A_Dim(kGiven, 0, 0, 3, 4, 0, 0, 0, 0, u"x"); },
      [](TJGdata& jg) { jg.A_Solid2(1, 1, 1, 1); },
      [](TJGdata& jg) { jg.A_Solid3(0, 0, 0, 0, 0, 1); },
      [](TJGdata& jg) { jg.A_Solid3(0, 0, 1, 0, 1, 0); },
      [](TJGdata& jg) { jg.A_Solid3(0, 0, 1, 0, 0, 0); },
      [](TJGdata& jg) { jg.A_Solid4(0, 0, 4, 0, 0, 0, 0, 3); },
      [](TJGdata& jg) { jg.A_Solid4(0, 0, 4, 0, 4, 3, 4, 0); },
      [](TJGdata& jg) { jg.A_Solid4(kGiven, 0, 0, 0, 0, 0, 0, 0, 3); },
      [](TJGdata& jg) { jg.A_SolidC(0, 0, 3, 0, 0, 0, 1, 100); },
      [](TJGdata& jg) { jg.A_SolidC(0, 0, 3, 1, 0, 0, 1, 3); },
      [](TJGdata& jg) { jg.A_SolidC(0, 0, 0, 1, 0, 0, 1, 100); },
      [](TJGdata& jg) { jg.A_SolidD(0, 0, 3, 1, 0, 0, 1, 5); },
      [](TJGdata& jg) { jg.A_SolidD(0, 0, 3, 1, 0, 0, 1, -1); },
      [](TJGdata& jg) { jg.A_SolidD(kGiven, 0, 0, 3, -1e-10, 0, 0, 1, 100); },
      [](TJGdata& jg) { jg.A_SolidO(0, 0, 4, 1, 0, 0, 1, 4); },
      [](TJGdata& jg) { jg.A_SolidO(0, 0, 4, 1, 0, 0, 1, 0); },
      [](TJGdata& jg) { jg.A_SolidO(0, 0, 4, 1, 0, 0, 1, 4 - 1e-11); },
      [](TJGdata& jg) { jg.A_SolidO(0, 0, 4, 1e-10, 0, 0, 1, 2); },
      [](TJGdata& jg) { jg.A_SolidG(0, 0, 0, 1, 0, 0, 1, -1); },
      [](TJGdata& jg) { jg.A_SolidG(kGiven, 0, 0, 4, 1, 0, 0, 1, 5); },
  };
  int n = 0;
  for (const auto& append : kRejected) {
    SCOPED_TRACE(testing::Message() << "case " << n++);
    TJGdata jg;
    // Appended with the default state, so its stamp is {0,0,0,1,1,0,0}; a rejected call must not
    // touch it.
    jg.A_Line(0, 0, 1, 0);  // an earlier entity that must stay as it is
    append(jg);
    // Both the entity index and the kind arrays must still hold only the first line.
    EXPECT_EQ(1, jg.EntN());
    EXPECT_EQ(1, CountAll(jg));
    EXPECT_EQ(AttrFields({0, 0, 0, 1, 1, 0, 0}), Fields(jg.EntLine[0].att));
  }
}

// Each case appends after one line, so the new entry sits at EntNo[1]. A mark code of 99 is still
// appended, to be normalised later, and A_SolidD files its record under kKindSolidE.
TEST(Appenders, AcceptedArgumentsAppendOneEntryOfTheirKind) {
  struct Case {
    const char* what;
    std::function<void(TJGdata&)> append;
    int32_t kind;
  };
  const Case kCases[] = {
      {"line just longer than the tolerance", [](TJGdata& jg) { jg.A_Line(0, 0, 0.0000000002, 0); },
       kKindLine},
      {"line exactly the tolerance long", [](TJGdata& jg) { jg.A_Line(0, 0, 0, 1e-10); },
       kKindLine},
      {"circle", [](TJGdata& jg) { jg.A_Circle(0, 0, 2e-10); }, kKindCircle},
      {"arc with flattening 0", [](TJGdata& jg) { jg.A_Arc(0, 0, 1, 0, 1, 0, 0); }, kKindArc},
      {"text, only y2 set", [](TJGdata& jg) { jg.A_Text(0, 0, 0, 0, 1, u"a"); }, kKindText},
      {"point", [](TJGdata& jg) { jg.A_Ten(0, 0); }, kKindPoint},
      {"mark with bad code", [](TJGdata& jg) { jg.A_Mark(0, 0, 0, 0, 99); }, kKindMark},
      {"dimension", [](TJGdata& jg) { jg.A_Dim(0, 0, 1, 0, 0, 0, 1, 0, u""); }, kKindDim},
      {"two-point solid", [](TJGdata& jg) { jg.A_Solid2(0, 0, 1, 0); }, kKindSolid2},
      {"triangle", [](TJGdata& jg) { jg.A_Solid3(0, 0, 1, 0, 0, 1); }, kKindSolid3},
      {"quadrilateral, three on a line", [](TJGdata& jg) { jg.A_Solid4(0, 0, 1, 0, 2, 0, 0, 3); },
       kKindSolid4},
      {"circle solid code 100", [](TJGdata& jg) { jg.A_SolidC(0, 0, 1, 1, 0, 0, 1, 100); },
       kKindSolidC},
      {"circle solid code 5", [](TJGdata& jg) { jg.A_SolidC(0, 0, 1, 1, 0, 0, 1, 5); },
       kKindSolidC},
      {"circle solid code 0", [](TJGdata& jg) { jg.A_SolidC(0, 0, 1, 1, 0, 0, 1, 0); },
       kKindSolidC},
      {"circle solid code -1", [](TJGdata& jg) { jg.A_SolidC(0, 0, 1, 1, 0, 0, 1, -1); },
       kKindSolidC},
      {"se code 0", [](TJGdata& jg) { jg.A_SolidD(0, 0, 1, -1, 0, 0, 1, 0); }, kKindSolidE},
      {"ring", [](TJGdata& jg) { jg.A_SolidO(0, 0, 4, 1, 0, 0, 1, 2); }, kKindSolidO},
      {"sg ring", [](TJGdata& jg) { jg.A_SolidG(0, 0, 4, 1, 0, 0, 1, 2); }, kKindSolidG},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TJGdata jg;
    jg.A_Line(5, 5, 6, 6);
    c.append(jg);
    ASSERT_EQ(2, jg.EntN());
    EXPECT_EQ(c.kind, jg.EntNo[1].yn);
    // The index is the kind's count before the append.
    EXPECT_EQ(c.kind == kKindLine ? 1 : 0, jg.EntNo[1].no);
    EXPECT_EQ(2, CountAll(jg));
  }
}

// Checks that appends without given attributes stamp each record from the writer state, and that
// EntNo lists every append in order with its index within its kind.
TEST(Appenders, RecordsTakeTheWriterState) {
  TJGdata jg;
  SetWriterState(jg);
  jg.A_Line(1, 2, 3, 4);
  jg.A_Line(5, 6, 7, 8);
  jg.A_Circle(1, 2, 3);
  jg.A_Arc(1, 2, 3, 0.5, 1.5, 0, 0.25);
  // A flattening within 1e-10 of zero is stored as 1, as 0 is, while 0.5 is kept. Hence EntArc[0]
  // and EntArc[1] hold 1.0 and EntArc[2] holds 0.5.
  jg.A_Arc(1, 2, 3, 0.5, 1.5, -1e-10, 0.25);
  jg.A_Arc(1, 2, 3, 0.5, 1.5, 0.5, 0.25);
  jg.A_Ten(1, 2);
  jg.A_Solid2(0, 0, 1, 1);
  jg.A_SolidC(1, 2, 3, 0.5, 0.25, 0.75, 6.5, -1);
  jg.A_SolidO(1, 2, 3, 0.5, 0.25, 0.75, 6.5, 2);

  ASSERT_EQ(2, jg.EntLineN());
  // The flags stay in force from one append to the next.
  for (const TJwwEntLine& r : jg.EntLine) {
    EXPECT_EQ(kWriterState, Fields(r.att));
    EXPECT_EQ(0, r.CrvNo);
  }
  EXPECT_EQ(5.0, jg.EntLine[1].x1);
  EXPECT_EQ(8.0, jg.EntLine[1].y2);
  EXPECT_EQ(3.0, jg.EntCirc[0].cr);
  EXPECT_EQ(kWriterState, Fields(jg.EntCirc[0].att));

  ASSERT_EQ(3, jg.EntArcN());
  EXPECT_EQ(1.0, jg.EntArc[0].he);
  EXPECT_EQ(1.0, jg.EntArc[1].he);
  EXPECT_EQ(0.5, jg.EntArc[2].he);
  EXPECT_EQ(0.5, jg.EntArc[2].sa);
  EXPECT_EQ(1.5, jg.EntArc[2].ea);
  EXPECT_EQ(0.25, jg.EntArc[2].ka);

  // A point takes the point colour.
  EXPECT_EQ(AttrFields({9, 12, 13, 9, 7, 11, 16}), Fields(jg.EntPnt[0].att));

  // Solids take the solid colour beside the pen colour.
  EXPECT_EQ(65280, jg.EntSld2[0].Color);
  EXPECT_EQ(kWriterState, Fields(jg.EntSld2[0].att));
  const TJwwEntSldC& c = jg.EntSldC[0];
  EXPECT_EQ(65280, c.Color);
  EXPECT_EQ(0.5, c.he);
  EXPECT_EQ(0.25, c.ka);
  EXPECT_EQ(0.75, c.sa);
  EXPECT_EQ(6.5, c.da);
  EXPECT_EQ(-1, c.fl);
  EXPECT_EQ(2.0, jg.EntSldO[0].ri);
  EXPECT_EQ(65280, jg.EntSldO[0].Color);

  // Kind and per-kind index in append order. For example, the third arc is {kKindArc, 2} at
  // position 5 of ten.
  const TJwwEntNo want[] = {{kKindLine, 0},   {kKindLine, 1},  {kKindCircle, 0}, {kKindArc, 0},
                            {kKindArc, 1},    {kKindArc, 2},   {kKindPoint, 0},  {kKindSolid2, 0},
                            {kKindSolidC, 0}, {kKindSolidO, 0}};
  // The index must contain exactly these ten entries, one for each append.
  ASSERT_EQ(std::size(want), jg.EntNo.size());
  for (size_t k = 0; k < std::size(want); ++k) {
    EXPECT_EQ(want[k].yn, jg.EntNo[k].yn) << k;
    EXPECT_EQ(want[k].no, jg.EntNo[k].no) << k;
  }
}

// Codes 12 and -8 become -3, while -7 and 11 are kept. A scale within 1e-10 of zero becomes 1.0,
// while a negative scale such as -2 is kept. The angle is stored unchanged.
TEST(Appenders, MarkCodeAndScale) {
  struct Case {
    int32_t acod;
    double abai;
    int32_t want_cod;
    double want_bai;
  };
  const Case kCases[] = {
      {12, 0, -3, 1.0},     {-7, 0.5, -7, 0.5},  {-8, 2, -3, 2},
      {11, 1e-10, 11, 1.0}, {0, -1e-10, 0, 1.0}, {3, -2, 3, -2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.acod << " " << c.abai);
    TJGdata jg;
    SetWriterState(jg);
    jg.A_Mark(1, 2, c.abai, 45, c.acod);
    ASSERT_EQ(1, jg.EntMarkN());
    const TJwwEntMark& r = jg.EntMark[0];
    EXPECT_EQ(c.want_cod, r.cod);
    EXPECT_EQ(c.want_bai, r.bai);
    EXPECT_EQ(45.0, r.ang);
    // Marks take the point colour 9, not the pen colour 5.
    EXPECT_EQ(9, r.att.Col);
  }
}

// With w_Mjs 3, a text takes size and colour from Mojisyu[3], giving colour 7 and not the pen
// colour 5. Kinds 0 and 11 take the free size in w_MjsW, H, D and C, but cn keeps the kind itself.
// Keyword code 12 under kind 11 becomes 0, and -1 becomes 0.
TEST(Appenders, TextTakesItsStyleFromTheCharacterKind) {
  struct Case {
    const char* what;
    int32_t w_mjs;
    int32_t ano;
    int32_t want_no;
    int32_t want_cn;
    double want_w, want_h, want_d;
    int32_t want_col;
  };
  const Case kCases[] = {
      {"kind 3", 3, 1, 1, 3, 4, 5, 0.5, 7},
      {"free size", 0, 9, 9, 0, 1.5, 2.5, 0.25, 8},
      {"kind 11 is a free size", 11, 12, 0, 11, 1.5, 2.5, 0.25, 8},
      {"keyword code -1 is 0", 3, -1, 0, 3, 4, 5, 0.5, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TJGdata jg;
    SetWriterState(jg);
    // A size row for kind 3: width, height, spacing and colour.
    jg.Mojisyu[3] = TJwwMjsSize{4, 5, 0.5, 7};
    jg.w_MjsW = 1.5;
    jg.w_MjsH = 2.5;
    jg.w_MjsD = 0.25;
    jg.w_MjsC = 8;
    jg.w_Mjs = c.w_mjs;
    jg.w_Mbs = 6;
    jg.w_Font = u"Arial";
    // The padded string must be stored untrimmed; only a string of blanks alone is rejected.
    jg.A_Text(c.ano, 1, 2, 3, 4, u"  a b ");
    ASSERT_EQ(1, jg.EntTextN());
    const TJwwEntText& r = jg.EntText[0];
    EXPECT_EQ(c.want_no, r.no);
    // cc takes w_Mbs.
    EXPECT_EQ(6, r.cc);
    EXPECT_EQ(c.want_cn, r.cn);
    EXPECT_EQ(c.want_w, r.mw);
    EXPECT_EQ(c.want_h, r.mh);
    EXPECT_EQ(c.want_d, r.md);
    EXPECT_EQ(c.want_col, r.att.Col);
    EXPECT_EQ(12, r.att.LGrp);
    EXPECT_EQ(16, r.att.Attr);
    EXPECT_EQ(3.0, r.x2);
    EXPECT_EQ(4.0, r.y2);
    EXPECT_EQ(u"Arial", r.fo);
    EXPECT_EQ(u"  a b ", r.st);
  }
}

// The line part takes the writer stamp, while the text part takes colour 7 from Mojisyu[2]. An
// empty or blank text is replaced by the measured length: 0,0 to 3,4 gives "5". A non-blank text
// such as " 12 " is kept with its spaces.
TEST(Appenders, DimensionParts) {
  TJGdata jg;
  SetWriterState(jg);
  jg.w_Mjs = 2;
  jg.Mojisyu[2] = TJwwMjsSize{4, 5, 0.5, 7};
  jg.A_Dim(0, 0, 3, 4, 1, 1, 10, 0, u"");
  // The full-width space counts as blank, so the length √2 is written.
  jg.A_Dim(0, 0, 1, 1, 1, 1, 10, 0, u"　");
  jg.A_Dim(0, 0, 1, 1, 1, 1, 10, 0, u" 12 ");
  ASSERT_EQ(3, jg.EntDimN());

  const TJwwEntDim& d = jg.EntDim[0];
  EXPECT_EQ(kWriterState, Fields(d.att));
  EXPECT_EQ(kWriterState, Fields(d.lin.att));
  EXPECT_EQ(AttrFields({9, 12, 13, 7, 7, 11, 16}), Fields(d.txt.att));
  EXPECT_EQ(0, d.lin.CrvNo);
  EXPECT_EQ(3.0, d.lin.x2);
  EXPECT_EQ(4.0, d.lin.y2);
  EXPECT_EQ(2, d.txt.no);
  EXPECT_EQ(2, d.txt.cn);
  EXPECT_EQ(4.0, d.txt.mw);
  EXPECT_EQ(10.0, d.txt.x2);
  EXPECT_EQ(u"5", d.txt.st);
  // The length is rounded to 1e-10.
  EXPECT_EQ(u"1.4142135624", jg.EntDim[1].txt.st);
  EXPECT_EQ(u" 12 ", jg.EntDim[2].txt.st);
  // One index entry per dimension: the third dimension is {kKindDim, 2}, with no separate entries
  // for its line and text.
  EXPECT_EQ(kKindDim, jg.EntNo[2].yn);
  EXPECT_EQ(2, jg.EntNo[2].no);
}

// When two corners coincide, the quadrilateral becomes a triangle of the remaining three corners
// in order. If the coinciding corners are diagonal (P1 = P3 or P2 = P4), or three corners
// coincide, nothing is appended. Both overloads must behave alike, with only the stamp differing.
TEST(Appenders, QuadrilateralCollapse) {
  struct Case {
    const char* what;
    double p[8];
    int32_t kind;   ///< kind appended, 0 for none
    double tri[6];  ///< the triangle's corners when kind is 10
  };
  const Case kCases[] = {
      {"P1 = P2: P1 P3 P4", {0, 0, 0, 0, 4, 3, 0, 3}, kKindSolid3, {0, 0, 4, 3, 0, 3}},
      {"P1 = P3: nothing", {0, 0, 4, 0, 0, 0, 0, 3}, 0, {}},
      {"P1 = P4: P1 P2 P3", {0, 0, 4, 0, 4, 3, 0, 0}, kKindSolid3, {0, 0, 4, 0, 4, 3}},
      {"P2 = P3: P1 P2 P4", {0, 0, 4, 0, 4, 0, 0, 3}, kKindSolid3, {0, 0, 4, 0, 0, 3}},
      {"P2 = P4: nothing", {0, 0, 4, 0, 4, 3, 4, 0}, 0, {}},
      {"P3 = P4: P1 P2 P3", {0, 0, 4, 0, 4, 3, 4, 3}, kKindSolid3, {0, 0, 4, 0, 4, 3}},
      {"three in one place", {0, 0, 0, 0, 0, 0, 0, 3}, 0, {}},
      {"four corners", {0, 0, 4, 0, 4, 3, 0, 3}, kKindSolid4, {}},
  };
  // The outer loop runs every case once without and once with kGiven.
  for (bool given : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.what << (given ? ", given attributes" : ""));
      TJGdata jg;
      SetWriterState(jg);
      const double* p = c.p;
      if (given) {
        jg.A_Solid4(kGiven, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
      } else {
        jg.A_Solid4(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
      }
      // The expected stamp depends only on the overload; the solid colour below stays 65280 either
      // way.
      const AttrFields want_att = given ? Fields(kGiven) : kWriterState;
      if (c.kind == 0) {
        EXPECT_EQ(0, jg.EntN());
        EXPECT_EQ(0, CountAll(jg));
        continue;
      }
      ASSERT_EQ(1, jg.EntN());
      EXPECT_EQ(c.kind, jg.EntNo[0].yn);
      if (c.kind == kKindSolid3) {
        ASSERT_EQ(1, jg.EntSld3N());
        const TJwwEntSld3& t = jg.EntSld3[0];
        EXPECT_EQ(std::to_array(c.tri),
                  (std::array<double, 6>{t.x1, t.y1, t.x2, t.y2, t.x3, t.y3}));
        EXPECT_EQ(want_att, Fields(t.att));
        EXPECT_EQ(65280, t.Color);
      } else {
        ASSERT_EQ(1, jg.EntSld4N());
        const TJwwEntSld4& q = jg.EntSld4[0];
        EXPECT_EQ(std::to_array(c.p),
                  (std::array<double, 8>{q.x1, q.y1, q.x2, q.y2, q.x3, q.y3, q.x4, q.y4}));
        EXPECT_EQ(want_att, Fields(q.att));
        EXPECT_EQ(65280, q.Color);
      }
    }
  }
}

// Every appender with kGiven must store exactly kGiven as the stamp, ignoring the writer state.
// The text still takes its kind, 3, from w_Mjs.
TEST(Appenders, GivenAttributesReplaceTheStamp) {
  TJGdata jg;
  SetWriterState(jg);
  jg.w_Mjs = 3;
  jg.Mojisyu[3] = TJwwMjsSize{4, 5, 0.5, 7};
  jg.A_Line(kGiven, 0, 0, 1, 0);
  jg.A_Circle(kGiven, 0, 0, 1);
  jg.A_Arc(kGiven, 0, 0, 1, 0, 1, 1, 0);
  jg.A_Ten(kGiven, 0, 0);
  jg.A_Mark(kGiven, 0, 0, 1, 0, 1);
  jg.A_Text(kGiven, 0, 0, 0, 1, 0, u"a");
  jg.A_Solid2(kGiven, 0, 0, 1, 0);
  jg.A_Solid3(kGiven, 0, 0, 1, 0, 0, 1);
  jg.A_SolidC(kGiven, 0, 0, 1, 1, 0, 0, 1, 100);
  jg.A_SolidD(kGiven, 0, 0, 1, 1, 0, 0, 1, 0);
  jg.A_SolidO(kGiven, 0, 0, 2, 1, 0, 0, 1, 1);
  jg.A_SolidG(kGiven, 0, 0, 2, 1, 0, 0, 1, 1);
  ASSERT_EQ(12, jg.EntN());
  const AttrFields want = Fields(kGiven);
  EXPECT_EQ(want, Fields(jg.EntLine[0].att));
  EXPECT_EQ(want, Fields(jg.EntCirc[0].att));
  EXPECT_EQ(want, Fields(jg.EntArc[0].att));
  // Points, marks and texts take the given colour instead of their own.
  EXPECT_EQ(want, Fields(jg.EntPnt[0].att));
  EXPECT_EQ(want, Fields(jg.EntMark[0].att));
  EXPECT_EQ(want, Fields(jg.EntText[0].att));
  EXPECT_EQ(3, jg.EntText[0].cn);
  EXPECT_EQ(want, Fields(jg.EntSld2[0].att));
  EXPECT_EQ(want, Fields(jg.EntSld3[0].att));
  EXPECT_EQ(want, Fields(jg.EntSldC[0].att));
  EXPECT_EQ(want, Fields(jg.EntSldE[0].att));
  EXPECT_EQ(want, Fields(jg.EntSldO[0].att));
  EXPECT_EQ(want, Fields(jg.EntSldG[0].att));
  // The solid colour is not an attribute.
  EXPECT_EQ(65280, jg.EntSld2[0].Color);
  EXPECT_EQ(65280, jg.EntSldG[0].Color);
}

// In a dimension, all parts take kGiven, except that the text colour comes from the character kind
// (7) when w_Mjs names one. With free size, the text takes the given colour 6.
TEST(Appenders, GivenAttributesOnADimension) {
  struct Case {
    const char* what;
    int32_t w_mjs;
    int32_t want_text_col;
  };
  const Case kCases[] = {
      {"text of a character kind keeps its kind's colour", 3, 7},
      {"free-size text takes the given colour", 0, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TJGdata jg;
    SetWriterState(jg);
    jg.w_Mjs = c.w_mjs;
    jg.Mojisyu[3] = TJwwMjsSize{4, 5, 0.5, 7};
    jg.A_Dim(kGiven, 0, 0, 3, 4, 1, 1, 10, 0, u"x");
    ASSERT_EQ(1, jg.EntDimN());
    const TJwwEntDim& d = jg.EntDim[0];
    EXPECT_EQ(Fields(kGiven), Fields(d.att));
    EXPECT_EQ(Fields(kGiven), Fields(d.lin.att));
    AttrFields want_txt = Fields(kGiven);
    // Index 3 is the colour in Fields order.
    want_txt[3] = c.want_text_col;
    EXPECT_EQ(want_txt, Fields(d.txt.att));
  }
}

// The given attributes are read from a record inside EntLine itself.
TEST(Appenders, GivenAttributesMayComeFromTheGrowingArray) {
  TJGdata jg;
  jg.A_Line(kGiven, 0, 0, 1, 0);
  // Fill the array to its capacity so that the next append moves it.
  while (jg.EntLine.size() < jg.EntLine.capacity()) jg.A_Line(0, 0, 2, 0);
  const size_t before = jg.EntLine.size();
  // This reference points into EntLine, which the append grows past its capacity. The test expects
  // the new record to still equal kGiven.
  jg.A_Line(jg.EntLine[0].att, 0, 0, 3, 0);
  ASSERT_EQ(before + 1, jg.EntLine.size());
  EXPECT_EQ(Fields(kGiven), Fields(jg.EntLine.back().att));
}

// Appends a line, a circle with kGiven and a degenerate line, then writes all entities to t_Mem.
// Only the changed attributes come before each record. The rejected zero-length line produces no
// record.
TEST(Appenders, AppendedEntitiesAreWrittenBackInTheirPlace) {
  TJGdata jg;
  jg.A_Col(3, 0);
  jg.A_Line(0, 0, 1, 0);
  jg.A_Circle(kGiven, 1, 2, 3);
  jg.A_Line(0, 0, 0, 0);
  jg.S_Init();
  // A stop check that always answers false, so the writer runs over all entities.
  jg.StopRequested = [] { return false; };
  jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  EXPECT_EQ(
      u"lg0\r\nly0\r\nlc3\r\nlt1\r\n0 0 1 0\r\nlg2\r\nly3\r\nlc6\r\nlt4\r\nz2\r\nci 1 2 3\r\n"
      u"lg0\r\nly0\r\n",
      TextFromUtf8(jg.t_Mem));
}

}  // namespace
