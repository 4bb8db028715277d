// Entity appenders: attribute setters for the attributes in force, and one
// appender per entity kind that checks its arguments, stores a record and adds
// its entry to the order list. A rejected append changes nothing.
#include <cmath>

#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

/// Stamps the record just appended (the last of `records`) with `at` when the
/// array grew past `count_before`.
template <typename Records>
void StampIfAppended(Records& records, size_t count_before, const TJwwEntAttr& at) {
  // The wrapper compares sizes instead of reading a return value to learn whether the inner
  // appender accepted its input. A rejected append leaves the size unchanged, so the last record,
  // which belongs to an earlier entity, is not touched.
  if (records.size() > count_before) records.back().att = at;
}

}  // namespace

// ----- Attribute setters -------------------------------------------------------

void TJGdata::A_LGrp(int32_t lgrp) { w_LGrp = lgrp; }

void TJGdata::A_Lay(int32_t lay) { w_Lay = lay; }

// With mode 1 the number first goes through GetColorItems: 0 or below takes CurCol, 1..9 stay, and
// 10 and up gain 91, so 12 becomes 103. aCol then holds the RGB display value of the stored
// colour, or 0 for a number not in the table.
void TJGdata::A_Col(int32_t col, int32_t mode) {
  if (mode == 1) col = GetColorItems(col);
  w_Col = col;
  aCol = GetColorDisp(col);
}

// Mode 1 maps through GetLtypeItems: 0 or below takes CurLtp, 1..9 stay, 10..18 gain 1, and 19 and
// up gain 12, so 20 becomes 32.
void TJGdata::A_Ltp(int32_t ltp, int32_t mode) {
  if (mode == 1) ltp = GetLtypeItems(ltp);
  w_Ltp = ltp;
}

// -1 asks for CurWid. Anything outside 0..30000 after that, including a CurWid out of range, is
// stored as 0.
void TJGdata::A_Wid(int32_t wid) {
  if (wid == -1) wid = CurWid;
  if (wid < 0 || wid > 30000) wid = 0;
  w_Wid = wid;
}

// A kind outside 0..10 falls back to CurMjs. Only when that current kind is 0, the free size, are
// the given width, height, spacing and colour replaced by the current ones as well. A kind of
// 1..10 still stores the caller's size values, but StampTextStyle ignores them for such a kind.
void TJGdata::A_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode) {
  if (mode == 1) col = GetColorItems(col);
  if (mjs < 0 || mjs > 10) {
    mjs = CurMjs;
    if (CurMjs == 0) {
      mw = CurMjsW;
      mh = CurMjsH;
      md = CurMjsD;
      col = CurMjsC;
    }
  }
  w_MjsW = mw;
  w_MjsH = mh;
  w_MjsD = md;
  w_MjsC = col;
  w_Mjs = mjs;
  // The display colour follows the text colour, so whichever of A_Col, A_Mjs and A_PCol ran last
  // decides aCol.
  aCol = GetColorDisp(col);
}

// Any kind outside 0..8 is stored as 0.
void TJGdata::A_Mbs(int32_t mbs) { w_Mbs = (mbs < 0 || mbs > 8) ? 0 : mbs; }

// An empty name or "<>" selects CurFont. Any other name is copied into w_Font, so the view need
// not outlive the call.
void TJGdata::A_Font(std::u16string_view fnt) {
  if (fnt.empty() || fnt == u"<>") {
    w_Font = CurFont;
  } else {
    w_Font.assign(fnt);
  }
}

void TJGdata::A_PCol(int32_t col, int32_t mode) {
  if (mode == 1) col = GetColorItems(col);
  w_PtCol = col;
  aCol = GetColorDisp(col);
}

// Negative values and values wider than 24 bits become 0. The solid colour serves directly as its
// own display value, with no table lookup.
void TJGdata::A_SCol(int32_t col) {
  if (col < 0 || col > 0xFFFFFF) col = 0;
  w_SlCol = col;
  aSCol = col;
}

// Each component outside 0..255 becomes 0 before MakeRGB packs them, so (300, 128, -1) is packed
// as (0, 128, 0).
void TJGdata::A_SColRGB(int32_t r, int32_t g, int32_t b) {
  auto component = [](int32_t c) { return (c < 0 || c > 255) ? 0 : c; };
  const int32_t value = MakeRGB(component(r), component(g), component(b));
  w_SlCol = value;
  aSCol = value;
}

void TJGdata::A_Attr(int32_t att) {
  // "z5" excludes "z4"; bits above 16 mean nothing.
  int32_t flags = att & (1 | 2 | 4 | 8 | 16);
  // With both bits set the result keeps only z5: an att of 24 masks to 24, then bit 8 is cleared,
  // leaving 16. An att of 47 masks to 15 and stays 15.
  if ((flags & 16) != 0) flags &= ~8;
  w_Attr = flags;
}

// ----- Appenders with the attributes in force -------------------------------------

void TJGdata::A_Line(double ax1, double ay1, double ax2, double ay2) {
  // Every rejection test runs before SetEntNo, so a rejected call adds neither an order entry nor
  // a record. EntLineN() is read before the emplace, so the entry pairs the kind with the count of
  // lines before this one.
  if (PointsCoincide(ax1, ay1, ax2, ay2)) return;
  SetEntNo(kKindLine, EntLineN());
  TJwwEntLine& r = EntLine.emplace_back();
  // SetEntAttr copies IPNo, group, layer, colour, line type, width and attribute flags from the w_
  // fields in force.
  SetEntAttr(r.att);
  r.x1 = ax1;
  r.y1 = ay1;
  r.x2 = ax2;
  r.y2 = ay2;
}

void TJGdata::A_Circle(double ax, double ay, double ar) {
  // A radius not above kCoincidence rejects the circle; zero and negative radii fall under this
  // test.
  if (ar <= kCoincidence) return;
  SetEntNo(kKindCircle, EntCircN());
  TJwwEntCircle& r = EntCirc.emplace_back();
  SetEntAttr(r.att);
  r.cx = ax;
  r.cy = ay;
  r.cr = ar;
}

void TJGdata::A_Arc(double ax, double ay, double ar, double asa, double aea, double ah,
                    double aka) {
  if (ar <= kCoincidence) return;
  // A near-zero ah is replaced by 1.0 and the arc is stored, whereas S_Arc drops such an arc.
  if (NearZero(ah)) ah = 1.0;
  SetEntNo(kKindArc, EntArcN());
  TJwwEntArc& r = EntArc.emplace_back();
  SetEntAttr(r.att);
  r.cx = ax;
  r.cy = ay;
  r.cr = ar;
  r.sa = asa;
  r.ea = aea;
  r.he = ah;
  r.ka = aka;
}

// Kinds 1..10 take size and colour from the Mojisyu table. Any other kind uses w_MjsW, w_MjsH,
// w_MjsD and w_MjsC. Callers run SetEntAttr first, so the colour set here replaces the pen colour
// in att.Col.
void TJGdata::StampTextStyle(TJwwEntText& t) const {
  t.cc = w_Mbs;
  t.cn = w_Mjs;
  if (w_Mjs >= 1 && w_Mjs <= 10) {
    const TJwwMjsSize& kind = Mojisyu[w_Mjs];
    t.mw = kind.MjsW;
    t.mh = kind.MjsH;
    t.md = kind.MjsD;
    t.att.Col = kind.MjsC;
  } else {
    t.mw = w_MjsW;
    t.mh = w_MjsH;
    t.md = w_MjsD;
    t.att.Col = w_MjsC;
  }
  t.fo = w_Font;
}

void TJGdata::A_Text(int32_t ano, double ax1, double ay1, double ax2, double ay2,
                     std::u16string_view am) {
  // A number outside 0..9 is stored as 0 and the text is kept. Only ax2 and ay2 both near zero, or
  // a blank text, reject the entity.
  if (ano < 0 || ano > 9) ano = 0;
  if (NearZero(ax2) && NearZero(ay2)) return;
  if (IsBlankText(am)) return;
  SetEntNo(kKindText, EntTextN());
  TJwwEntText& r = EntText.emplace_back();
  SetEntAttr(r.att);
  r.no = ano;
  StampTextStyle(r);
  r.x1 = ax1;
  r.y1 = ay1;
  r.x2 = ax2;
  r.y2 = ay2;
  // The characters are copied, so the view need not outlive the call.
  r.st.assign(am);
}

void TJGdata::A_Ten(double ax, double ay) {
  SetEntNo(kKindPoint, EntPntN());
  TJwwEntPnt& r = EntPnt.emplace_back();
  SetEntAttr(r.att);
  r.px = ax;
  r.py = ay;
  // Points and marks take w_PtCol in place of the pen colour that SetEntAttr wrote.
  r.att.Col = w_PtCol;
}

void TJGdata::A_Mark(double ax, double ay, double abai, double aang, int32_t acod) {
  // Codes outside -7..11 become -3 and a near-zero scale becomes 1.0, so A_Mark never rejects its
  // input.
  if (acod < -7 || acod > 11) acod = -3;
  if (NearZero(abai)) abai = 1.0;
  SetEntNo(kKindMark, EntMarkN());
  TJwwEntMark& r = EntMark.emplace_back();
  SetEntAttr(r.att);
  r.px = ax;
  r.py = ay;
  r.bai = abai;
  r.ang = aang;
  r.cod = acod;
  r.att.Col = w_PtCol;
}

void TJGdata::A_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                    double tx2, double ty2, std::u16string_view m) {
  if (PointsCoincide(lx1, ly1, lx2, ly2)) return;
  if (NearZero(tx2) && NearZero(ty2)) return;
  SetEntNo(kKindDim, EntDimN());
  TJwwEntDim& r = EntDim.emplace_back();
  SetEntAttr(r.att);
  // The dimension record, its line and its text each receive the attributes in force.
  // StampTextStyle then overwrites the text's colour.
  SetEntAttr(r.lin.att);
  r.lin.CrvNo = 0;
  r.lin.x1 = lx1;
  r.lin.y1 = ly1;
  r.lin.x2 = lx2;
  r.lin.y2 = ly2;
  SetEntAttr(r.txt.att);
  // The embedded text always has number 2, the number whose keyword S_Dim writes.
  r.txt.no = 2;
  StampTextStyle(r.txt);
  r.txt.x1 = tx1;
  r.txt.y1 = ty1;
  r.txt.x2 = tx2;
  r.txt.y2 = ty2;
  if (IsBlankText(m)) {
    // An empty dimension text shows the line's length, rounded to 1e-10.
    const double d = PointDistance(lx1, ly1, lx2, ly2);
    // For a line from (0,0) to (3,4), d is 5 and the stored text is FloatToText(5). Adding 0.5
    // before trunc rounds a non-negative d to the nearest step.
    r.txt.st = FloatToText(std::trunc(d / kCoincidence + 0.5) * kCoincidence);
  } else {
    r.txt.st.assign(m);
  }
}

void TJGdata::A_Solid2(double ax1, double ay1, double ax2, double ay2) {
  if (PointsCoincide(ax1, ay1, ax2, ay2)) return;
  SetEntNo(kKindSolid2, EntSld2N());
  TJwwEntSld2& r = EntSld2.emplace_back();
  SetEntAttr(r.att);
  // Solids keep w_SlCol in their own Color field, while att.Col keeps the pen colour.
  r.Color = w_SlCol;
  r.x1 = ax1;
  r.y1 = ay1;
  r.x2 = ax2;
  r.y2 = ay2;
}

void TJGdata::A_Solid3(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3) {
  // Any two coinciding corners reject the triangle.
  if (PointsCoincide(ax1, ay1, ax2, ay2) || PointsCoincide(ax2, ay2, ax3, ay3) ||
      PointsCoincide(ax3, ay3, ax1, ay1))
    return;
  SetEntNo(kKindSolid3, EntSld3N());
  TJwwEntSld3& r = EntSld3.emplace_back();
  SetEntAttr(r.att);
  r.Color = w_SlCol;
  r.x1 = ax1;
  r.y1 = ay1;
  r.x2 = ax2;
  r.y2 = ay2;
  r.x3 = ax3;
  r.y3 = ay3;
}

void TJGdata::A_Solid4(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3,
                       double ax4, double ay4) {
  // Two corners in one place make a triangle, or nothing when they are opposite.
  if (PointsCoincide(ax1, ay1, ax2, ay2)) return A_Solid3(ax1, ay1, ax3, ay3, ax4, ay4);
  // The pairs 1 and 3, and 2 and 4, are opposite corners: when either pair coincides the whole
  // call is dropped. For an adjacent pair the shared corner is kept once, and the other three
  // corners go to A_Solid3, which can still reject them. The order list then records a kKindSolid3
  // entry.
  if (PointsCoincide(ax1, ay1, ax3, ay3)) return;
  if (PointsCoincide(ax1, ay1, ax4, ay4)) return A_Solid3(ax1, ay1, ax2, ay2, ax3, ay3);
  if (PointsCoincide(ax2, ay2, ax3, ay3)) return A_Solid3(ax1, ay1, ax2, ay2, ax4, ay4);
  if (PointsCoincide(ax2, ay2, ax4, ay4)) return;
  if (PointsCoincide(ax3, ay3, ax4, ay4)) return A_Solid3(ax1, ay1, ax2, ay2, ax3, ay3);
  SetEntNo(kKindSolid4, EntSld4N());
  TJwwEntSld4& r = EntSld4.emplace_back();
  SetEntAttr(r.att);
  r.Color = w_SlCol;
  r.x1 = ax1;
  r.y1 = ay1;
  r.x2 = ax2;
  r.y2 = ay2;
  r.x3 = ax3;
  r.y3 = ay3;
  r.x4 = ax4;
  r.y4 = ay4;
}

void TJGdata::A_SolidC(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, int32_t acod) {
  // Only the codes 100, 5, 0 and -1 are accepted, the same set S_SolidC checks with
  // IsCircleSolidCode.
  const bool known = acod == 100 || acod == 5 || acod == 0 || acod == -1;
  if (ar <= kCoincidence || NearZero(ah) || !known) return;
  SetEntNo(kKindSolidC, EntSldCN());
  TJwwEntSldC& r = EntSldC.emplace_back();
  SetEntAttr(r.att);
  r.Color = w_SlCol;
  r.cx = ax;
  r.cy = ay;
  r.cr = ar;
  r.he = ah;
  r.ka = aka;
  r.sa = asa;
  r.da = ada;
  r.fl = acod;
}

void TJGdata::A_SolidD(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, int32_t acod) {
  // Only codes 100 and 0 are accepted. The record goes to EntSldE under kKindSolidE.
  if (ar <= kCoincidence || NearZero(ah) || (acod != 100 && acod != 0)) return;
  SetEntNo(kKindSolidE, EntSldEN());
  TJwwEntSldC& r = EntSldE.emplace_back();
  SetEntAttr(r.att);
  r.Color = w_SlCol;
  r.cx = ax;
  r.cy = ay;
  r.cr = ar;
  r.he = ah;
  r.ka = aka;
  r.sa = asa;
  r.da = ada;
  r.fl = acod;
}

void TJGdata::A_SolidO(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, double ari) {
  // Rejection here depends only on IsRingDegenerate applied to ar, ah and ari; A_SolidG uses the
  // same test.
  if (IsRingDegenerate(ar, ah, ari)) return;
  SetEntNo(kKindSolidO, EntSldON());
  TJwwEntSldD& r = EntSldO.emplace_back();
  SetEntAttr(r.att);
  r.Color = w_SlCol;
  r.cx = ax;
  r.cy = ay;
  r.cr = ar;
  r.he = ah;
  r.ka = aka;
  r.sa = asa;
  r.da = ada;
  r.ri = ari;
}

void TJGdata::A_SolidG(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, double ari) {
  if (IsRingDegenerate(ar, ah, ari)) return;
  SetEntNo(kKindSolidG, EntSldGN());
  TJwwEntSldD& r = EntSldG.emplace_back();
  SetEntAttr(r.att);
  r.Color = w_SlCol;
  r.cx = ax;
  r.cy = ay;
  r.cr = ar;
  r.he = ah;
  r.ka = aka;
  r.sa = asa;
  r.da = ada;
  r.ri = ari;
}

// ----- Appenders with given attributes ----------------------------------------------
// `at` is copied first: it may be an element of the very array that grows.

void TJGdata::A_Line(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2) {
  const TJwwEntAttr copy = at;
  // The inner appender first stamps the attributes in force. StampIfAppended then replaces them
  // with the copy, but only if the size shows that a record was added.
  const size_t before = EntLine.size();
  A_Line(ax1, ay1, ax2, ay2);
  StampIfAppended(EntLine, before, copy);
}

void TJGdata::A_Circle(const TJwwEntAttr& at, double ax, double ay, double ar) {
  const TJwwEntAttr copy = at;
  const size_t before = EntCirc.size();
  A_Circle(ax, ay, ar);
  StampIfAppended(EntCirc, before, copy);
}

void TJGdata::A_Arc(const TJwwEntAttr& at, double ax, double ay, double ar, double asa, double aea,
                    double ah, double aka) {
  const TJwwEntAttr copy = at;
  const size_t before = EntArc.size();
  A_Arc(ax, ay, ar, asa, aea, ah, aka);
  StampIfAppended(EntArc, before, copy);
}

void TJGdata::A_Text(const TJwwEntAttr& at, int32_t ano, double ax1, double ay1, double ax2,
                     double ay2, std::u16string_view am) {
  const TJwwEntAttr copy = at;
  const size_t before = EntText.size();
  A_Text(ano, ax1, ay1, ax2, ay2, am);
  StampIfAppended(EntText, before, copy);
}

void TJGdata::A_Ten(const TJwwEntAttr& at, double ax, double ay) {
  const TJwwEntAttr copy = at;
  const size_t before = EntPnt.size();
  A_Ten(ax, ay);
  StampIfAppended(EntPnt, before, copy);
}

void TJGdata::A_Mark(const TJwwEntAttr& at, double ax, double ay, double abai, double aang,
                     int32_t acod) {
  const TJwwEntAttr copy = at;
  const size_t before = EntMark.size();
  A_Mark(ax, ay, abai, aang, acod);
  StampIfAppended(EntMark, before, copy);
}

void TJGdata::A_Dim(const TJwwEntAttr& at, double lx1, double ly1, double lx2, double ly2,
                    double tx1, double ty1, double tx2, double ty2, std::u16string_view m) {
  const TJwwEntAttr copy = at;
  const size_t before = EntDim.size();
  A_Dim(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, m);
  // A rejected dimension leaves EntDim unchanged, so nothing is overwritten.
  if (EntDim.size() <= before) return;
  TJwwEntDim& r = EntDim.back();
  // All three attribute sets are replaced, including the text colour that StampTextStyle set.
  r.att = copy;
  r.lin.att = copy;
  r.txt.att = copy;
  // A text of a character kind keeps its kind's colour.
  if (r.txt.cn >= 1 && r.txt.cn <= 10) r.txt.att.Col = Mojisyu[r.txt.cn].MjsC;
}

void TJGdata::A_Solid2(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2) {
  const TJwwEntAttr copy = at;
  const size_t before = EntSld2.size();
  A_Solid2(ax1, ay1, ax2, ay2);
  StampIfAppended(EntSld2, before, copy);
}

void TJGdata::A_Solid3(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2,
                       double ax3, double ay3) {
  const TJwwEntAttr copy = at;
  const size_t before = EntSld3.size();
  A_Solid3(ax1, ay1, ax2, ay2, ax3, ay3);
  StampIfAppended(EntSld3, before, copy);
}

void TJGdata::A_Solid4(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2,
                       double ax3, double ay3, double ax4, double ay4) {
  const TJwwEntAttr copy = at;
  // Either array can grow, because a collapsed quadrilateral is appended as a triangle. One call
  // adds at most one record to at most one of the two arrays, so at most one stamp takes effect.
  const size_t before4 = EntSld4.size();
  const size_t before3 = EntSld3.size();
  A_Solid4(ax1, ay1, ax2, ay2, ax3, ay3, ax4, ay4);
  // A collapsed quadrilateral went into the triangles.
  StampIfAppended(EntSld4, before4, copy);
  StampIfAppended(EntSld3, before3, copy);
}

void TJGdata::A_SolidC(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, int32_t acod) {
  const TJwwEntAttr copy = at;
  const size_t before = EntSldC.size();
  A_SolidC(ax, ay, ar, ah, aka, asa, ada, acod);
  StampIfAppended(EntSldC, before, copy);
}

void TJGdata::A_SolidD(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, int32_t acod) {
  const TJwwEntAttr copy = at;
  const size_t before = EntSldE.size();
  A_SolidD(ax, ay, ar, ah, aka, asa, ada, acod);
  StampIfAppended(EntSldE, before, copy);
}

void TJGdata::A_SolidO(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, double ari) {
  const TJwwEntAttr copy = at;
  const size_t before = EntSldO.size();
  A_SolidO(ax, ay, ar, ah, aka, asa, ada, ari);
  StampIfAppended(EntSldO, before, copy);
}

void TJGdata::A_SolidG(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, double ari) {
  const TJwwEntAttr copy = at;
  const size_t before = EntSldG.size();
  A_SolidG(ax, ay, ar, ah, aka, asa, ada, ari);
  StampIfAppended(EntSldG, before, copy);
}
