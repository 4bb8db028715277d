// Primitive drawing commands: one exchange-file line per entity (three for a
// dimension, a block for a polyline). They write no attributes and drop
// degenerate input silently.
#include <cmath>

#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

// These are the same four codes that A_SolidC accepts.
bool IsCircleSolidCode(int32_t cod) { return cod == 100 || cod == 5 || cod == 0 || cod == -1; }

/// Text keywords: entry 1..9 for keyword codes 1..9, entry 0 ("ch") for
/// every other code.
constexpr const char* kTextKeywords[] = {"ch", "cv", "cs", "cr", "co",
                                         "cp", "ct", "ck", "cz", "c2"};

}  // namespace

// A plain line is four numbers with no keyword. The reader counts a line that starts with a digit,
// a sign or a dot as one of these.
void TJGdata::S_Line(double x1, double y1, double x2, double y2) {
  if (PointsCoincide(x1, y1, x2, y2)) return;
  BeginLine();
  AppendNumbers({x1, y1, x2, y2});
  EndLine();
}

void TJGdata::S_PLineStart() { SendMem(u"pl"); }

void TJGdata::S_PLineEnd() { SendMem(u"#"); }

// Zero segments write nothing, and a single segment is written as a plain line without the "pl"
// and "#" brackets. Each segment still passes S_Line's coincidence test, so a bracketed block can
// hold fewer lines than t_PLine.
void TJGdata::S_PLine() {
  const int32_t n = t_PLineN();
  if (n <= 0) return;
  if (n == 1) {
    const TJwwPLine& p = t_PLine[0];
    S_Line(p.x1, p.y1, p.x2, p.y2);
    return;
  }
  S_PLineStart();
  for (const TJwwPLine& p : t_PLine) S_Line(p.x1, p.y1, p.x2, p.y2);
  S_PLineEnd();
}

// Swapping with an empty vector releases the storage. S_PLineSet then collects the segments for
// the next S_PLine.
void TJGdata::S_PLineReset() { std::vector<TJwwPLine>().swap(t_PLine); }

void TJGdata::S_PLineSet(double px1, double py1, double px2, double py2) {
  t_PLine.push_back(TJwwPLine{px1, py1, px2, py2});
}

// A point is "pt" followed by two numbers. A mark uses the same keyword and adds a scale, an angle
// and an integer code.
void TJGdata::S_Ten(double x, double y) {
  BeginLine();
  t_Mem.append("pt");
  AppendNumbers({x, y});
  EndLine();
}

void TJGdata::S_Mark(double x, double y, double bai, double ang, int32_t cod) {
  // Same clamping as A_Mark: a code outside -7..11 becomes -3, and a near-zero scale becomes 1.0.
  if (cod < -7 || cod > 11) cod = -3;
  if (NearZero(bai)) bai = 1.0;
  BeginLine();
  t_Mem.append("pt");
  AppendNumbers({x, y, bai, ang});
  AppendInteger(cod);
  EndLine();
}

void TJGdata::S_Circle(double x, double y, double r) {
  if (r <= kCoincidence) return;
  BeginLine();
  t_Mem.append("ci");
  AppendNumbers({x, y, r});
  EndLine();
}

// Unlike A_Arc, a near-zero h drops the arc instead of being replaced by 1.0.
void TJGdata::S_Arc(double x, double y, double r, double sa, double ea, double h, double ka) {
  if (r <= kCoincidence || NearZero(h)) return;
  BeginLine();
  t_Mem.append("ci");
  AppendNumbers({x, y, r, sa, ea, h, ka});
  EndLine();
}

void TJGdata::WriteTextLine(std::string_view keyword, double x1, double y1, double x2, double y2,
                            std::u16string_view m) {
  BeginLine();
  t_Mem.append(keyword);
  AppendNumbers({x1, y1, x2, y2});
  // The text runs to the end of the line after one quote; it is not closed.
  t_Mem.append(" \"");
  AppendText(m);
  EndLine();
}

void TJGdata::S_Text(int32_t no, double x1, double y1, double x2, double y2,
                     std::u16string_view m) {
  if (NearZero(x2) && NearZero(y2)) return;
  if (IsBlankText(m)) return;
  // Numbers 1..9 choose their keyword from kTextKeywords, so 3 writes "cr". Any other number, 0
  // included, writes "ch".
  const char* keyword = (no >= 1 && no <= 9) ? kTextKeywords[no] : kTextKeywords[0];
  WriteTextLine(keyword, x1, y1, x2, y2, m);
}

void TJGdata::S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                    double tx2, double ty2, std::u16string_view m) {
  if (PointsCoincide(lx1, ly1, lx2, ly2)) return;
  if (NearZero(tx2) && NearZero(ty2)) return;
  std::u16string length;
  if (IsBlankText(m)) {
    // An empty dimension text shows the line's length, rounded to 1e-10.
    const double d = PointDistance(lx1, ly1, lx2, ly2);
    length = FloatToText(std::trunc(d / kCoincidence + 0.5) * kCoincidence);
    // m now views the local string length, which lives until the function returns, so the view
    // stays valid when WriteTextLine reads it.
    m = length;
  }
  // A dimension is written as the "msg" line, then its line, then its text under "cs", which is
  // kTextKeywords[2] and matches the text number 2 that A_Dim stores.
  SendMem(u"msg");
  S_Line(lx1, ly1, lx2, ly2);
  WriteTextLine("cs", tx1, ty1, tx2, ty2, m);
}

void TJGdata::S_Solid2(double x1, double y1, double x2, double y2) {
  if (PointsCoincide(x1, y1, x2, y2)) return;
  BeginLine();
  t_Mem.append("sl");
  AppendNumbers({x1, y1, x2, y2});
  EndLine();
}

void TJGdata::S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!TriangleIsWritten(x1, y1, x2, y2, x3, y3)) return;
  BeginLine();
  t_Mem.append("sl");
  AppendNumbers({x1, y1, x2, y2, x3, y3});
  EndLine();
}

void TJGdata::S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4) {
  // QuadrilateralAsWritten reports how many corners to write and, when there are three, which
  // ones. A count of 0 drops the solid.
  const WrittenQuadrilateral written = QuadrilateralAsWritten(x1, y1, x2, y2, x3, y3, x4, y4);
  if (written.corners == 0) return;
  BeginLine();
  t_Mem.append("sl");
  if (written.corners == 3) {
    // The corners are placed in arrays so that the three reported indices can pick them.
    const double x[4] = {x1, x2, x3, x4};
    const double y[4] = {y1, y2, y3, y4};
    AppendNumbers({x[written.first], y[written.first], x[written.second], y[written.second],
                   x[written.third], y[written.third]});
  } else {
    AppendNumbers({x1, y1, x2, y2, x3, y3, x4, y4});
  }
  EndLine();
}

void TJGdata::S_SolidC(double x, double y, double r, double h, double ka, double sa, double da,
                       int32_t cod) {
  if (r <= kCoincidence || NearZero(h) || !IsCircleSolidCode(cod)) return;
  BeginLine();
  t_Mem.append("sc");
  AppendNumbers({x, y, r, h, ka, sa, da});
  AppendInteger(cod);
  EndLine();
}

void TJGdata::S_SolidD(double x, double y, double r, double h, double ka, double sa, double da,
                       int32_t cod) {
  // Only codes 100 and 0 are written, the same pair A_SolidD accepts.
  if (r <= kCoincidence || NearZero(h) || (cod != 100 && cod != 0)) return;
  BeginLine();
  t_Mem.append("se");
  AppendNumbers({x, y, r, h, ka, sa, da});
  AppendInteger(cod);
  EndLine();
}

void TJGdata::S_SolidO(double x, double y, double r, double h, double ka, double sa, double da,
                       double ri) {
  // The same IsRingDegenerate test guards both ring solids, "so" here and "sg" in S_SolidG.
  if (IsRingDegenerate(r, h, ri)) return;
  BeginLine();
  t_Mem.append("so");
  AppendNumbers({x, y, r, h, ka, sa, da, ri});
  EndLine();
}

void TJGdata::S_SolidG(double x, double y, double r, double h, double ka, double sa, double da,
                       double ri) {
  if (IsRingDegenerate(r, h, ri)) return;
  BeginLine();
  t_Mem.append("sg");
  AppendNumbers({x, y, r, h, ka, sa, da, ri});
  EndLine();
}
