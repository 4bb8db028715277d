// The generator's entities: lines and polylines, circles and arcs, texts,
// dimensions, points and marks, and every kind of solid, each with the
// attribute lines that go with it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/exchange_generator_detail.h"

namespace bench::generation {

// Below(81) picks one of 81 slots, which the thresholds split 38, 6, 3, 4, 9, 5, 5, 1, 4, 4 and 2.
// Polylines have only 6 slots yet give about 24 entities per 81 picks, as each averages four
// lines. Circle and ring solids are not among these choices.
int64_t Generator::Other(int64_t budget) {
  // Weighted by entities: plain lines 38 %, lines of polylines 24 % (four
  // to a polyline on average), texts 9 %, dimensions and points 5 % each,
  // circles, arcs and solids of points 3 to 4 % each, "se" and marks less.
  const int64_t pick = Below(81);
  if (pick < 38) return PlainLine();
  if (pick < 44) return Polyline(budget);
  if (pick < 47) return Circle();
  if (pick < 51) return Arc();
  if (pick < 60) return Text();
  if (pick < 65) return Dimension();
  if (pick < 70) return Point();
  if (pick < 71) return Mark();
  if (pick < 75) return Triangle();
  if (pick < 79) return Quadrilateral();
  return SolidE();
}

void Generator::Segment(double x, double y, double& x2, double& y2) {
  // Of the ten directions, 0..3 move in x only, 4..7 in y only, and 8 and 9 in both. So segments
  // are 40 % horizontal, 40 % vertical and 20 % diagonal.
  const int64_t direction = Below(10);
  const double dx = direction < 4 || direction >= 8 ? Toward(x, 20000) : 0;
  const double dy = direction >= 4 ? Toward(y, 14000) : 0;
  x2 = x + dx;
  y2 = y + dy;
}

double Generator::Toward(double v, double limit) {
  const double length = Signed(Length(50, 6000));
  // Flipping the sign keeps the end in range. From v = 19000, a step of +3000 would reach 22000 >
  // 20000, so -3000 is taken instead, ending at 16000. A step is at most 6000, far below either
  // limit, so the flipped step stays in range too.
  return std::abs(v + length) > limit ? -length : length;
}

int64_t Generator::PlainLine() {
  LineAttributes(true);
  CloseGroup(false);
  const double x1 = X(), y1 = Y();
  double x2, y2;
  Segment(x1, y1, x2, y2);
  Num(x1);
  Num(y1);
  Num(x2);
  Num(y2);
  EndLine();
  // Only the start point enters the pool, so later coordinates can reuse it as a shared corner.
  Remember(x1, y1);
  ++stats_.lines;
  return 1;
}

int64_t Generator::Polyline(int64_t budget) {
  // 2 + Below(5) gives 2..6 lines, four on average. The count is cut to the budget so the total is
  // not overshot; with a budget of 1 a plain line is written instead.
  const int64_t count = std::min<int64_t>(2 + Below(5), budget);
  if (count < 2) return PlainLine();
  LineAttributes(true);
  // A "pl" ends any open group, so here its "#" may be left out; the other entities pass false.
  CloseGroup(true);
  Line("pl");
  double x = X(), y = Y();
  for (int64_t i = 0; i < count; ++i) {
    double x2, y2;
    Segment(x, y, x2, y2);
    // Each line starts where the previous one ended, so the group is one connected chain.
    Num(x);
    Num(y);
    Num(x2);
    Num(y2);
    EndLine();
    x = x2;
    y = y2;
  }
  Remember(x, y);
  // The group is left open; the next entity's CloseGroup writes or omits its "#".
  groupOpen_ = true;
  ++stats_.polylines;
  stats_.lines += count;
  return count;
}

int64_t Generator::Circle() {
  LineAttributes(true);
  CloseGroup(false);
  Raw("ci");
  Num(X());
  Num(Y());
  Num(Length(10, 3000));
  EndLine();
  ++stats_.circles;
  return 1;
}

int64_t Generator::Arc() {
  LineAttributes(true);
  CloseGroup(false);
  // In 30 % of arcs the start is a multiple of 15 degrees (0..345). The span of 5..355 keeps the
  // end below 715, so one subtraction brings it under 360: a start of 300 plus a span of 100 gives
  // 400, which is written as 40.
  const double start = Chance(0.3) ? 15.0 * static_cast<double>(Below(24)) : Uniform(0, 360);
  double end = start + Uniform(5, 355);
  if (end >= 360) end -= 360;
  Raw("ci");
  Num(X());
  Num(Y());
  Num(Length(10, 3000));
  Num(start);
  Num(end);
  // After the end angle come the flattening and, in 15 % of arcs, a tilt of 0..180 degrees.
  Num(Flattening());
  Num(Chance(0.85) ? 0.0 : Uniform(0, 180));
  EndLine();
  ++stats_.arcs;
  return 1;
}

void Generator::TextContent(std::string& s) {
  s.clear();
  // Each of the eight cases has the same chance, except room names, which take cases 0 and 1; half
  // of those get a mat count of 3..20.
  switch (Below(8)) {
    case 0:
    case 1:
      s += kRoomWords[Below(std::size(kRoomWords))];
      if (Chance(0.5)) {
        s += ' ';
        s += std::to_string(3 + Below(18));
        s += kMats;
      }
      break;
    case 2:
      s += kRoomWords[0];
      s += kMiddleDot;
      s += kDining;
      break;
    case 3: {
      char buffer[40];
      const int n = FormatJwNumber(buffer, std::floor(Uniform(1, 200) * 100) / 100);
      s.append(buffer, static_cast<size_t>(n));
      s += kSquareMetre;
      break;
    }
    case 4:  // circled digits (1) to (10): 0x87 0x40 .. 0x87 0x49
      s += '\x87';
      s += static_cast<char>(0x40 + Below(10));
      break;
    case 5:
      // A grid label such as "X3" or "Y7".
      s += Chance(0.5) ? 'X' : 'Y';
      s += std::to_string(1 + Below(9));
      break;
    case 6:
      s += Chance(0.5) ? kTest : kToilet;
      s += kIdeographicSpace;
      // This puts the 0x5C trail byte of kCircleSolid into text content.
      s += kCircleSolid;
      break;
    default: {
      constexpr std::string_view kWords[] = {kDimension, kOutline, kBoundary};
      s += kWords[Below(3)];
      if (Chance(0.3)) s += " A-1";
    }
  }
}

void Generator::TextDirection(double length, double& dx, double& dy) {
  const int64_t kind = Below(100);
  if (kind < 80) {
    dx = length;
    dy = 0;
  } else if (kind < 92) {
    // Vertical: Jw_cad writes the cosine's rounding error as it is.
    dx = -Uniform(1e-6, 4e-5);
    dy = length * 0.999999999999999;
  } else {
    // Any angle, from a point of the unit circle with rational coordinates.
    const double t = Uniform(-1, 1);
    // With t in -1..1 the angle runs from -90 to 90 degrees. For example, t = 0.5 gives (0.6,
    // 0.8), a unit vector, which is then scaled by length; no sin or cos is needed.
    dx = length * (1 - t * t) / (1 + t * t);
    dy = length * 2 * t / (1 + t * t);
  }
}

void Generator::WriteText(std::string_view keyword, double x, double y, std::string_view content) {
  const double width = charWidth_ * 100;  // 1:100 drawing
  double dx, dy;
  // The baseline is the character width times half the byte count, since a full-width CP932
  // character takes two bytes. Character kind 3 gives a width of 300, so a four-byte room word
  // gives a length of 600.
  TextDirection(width * static_cast<double>(content.size()) / 2, dx, dy);
  Raw(keyword);
  Num(x);
  Num(y);
  Num(dx);
  Num(dy);
  // The content follows an opening quote and runs to the line end, with no closing quote.
  Raw(" \"");
  Raw(content);
  EndLine();
}

int64_t Generator::Text() {
  LineAttributes(false);
  CharacterKind();
  CloseGroup(false);
  TextContent(text_);
  WriteText(Chance(0.25) ? "cs" : "ch", X(), Y(), text_);
  ++stats_.texts;
  return 1;
}

int64_t Generator::Dimension() {
  // Texts and dimensions take a pen colour but no line type.
  LineAttributes(false);
  CharacterKind();
  CloseGroup(false);
  const double x1 = X(), y1 = Y();
  const double length = Length(100, 9000);
  const bool horizontal = Chance(0.6);
  const double x2 = horizontal ? x1 + length : x1;
  const double y2 = horizontal ? y1 : y1 + length;
  // A dimension counts as one entity, although it writes four lines.
  Line("msg");
  Num(x1);
  Num(y1);
  Num(x2);
  Num(y2);
  EndLine();
  // The length with thousands separators: "1,820".
  const std::string digits = std::to_string(static_cast<int64_t>(std::floor(length + 0.5)));
  text_.clear();
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it. For "1820", i =
    // 1 leaves 3 digits after it, giving "1,820".
    if (i > 0 && (digits.size() - i) % 3 == 0) text_ += ',';
    text_ += digits[i];
  }
  // The text sits 20 above the middle of a horizontal dimension, or 20 to the left of a vertical
  // one.
  const double tx = horizontal ? (x1 + x2) / 2 : x1 - 20;
  const double ty = horizontal ? y1 + 20 : (y1 + y2) / 2;
  WriteText("cs", tx, ty, text_);
  Line("#");
  ++stats_.dimensions;
  return 1;
}

int64_t Generator::Point() {
  PointColour();
  CloseGroup(false);
  Raw("pt");
  Num(X());
  Num(Y());
  EndLine();
  ++stats_.points;
  return 1;
}

int64_t Generator::Mark() {
  PointColour();
  CloseGroup(false);
  Raw("pt");
  Num(X());
  Num(Y());
  // After the position come a size of 1 or 2, an angle of 0 or 90, and an integer code of 1..11.
  Num(static_cast<double>(1 + Below(2)));
  Num(Chance(0.8) ? 0.0 : 90.0);
  Int(1 + Below(11));
  EndLine();
  ++stats_.marks;
  return 1;
}

double Generator::Offset(double reach) {
  const double v = Uniform(20, reach);
  return Signed(v);
}

int64_t Generator::Triangle() {
  SolidAttributes();
  CloseGroup(false);
  const double x = X(), y = Y();
  // Corners on three sides of the start point: never equal to each other.
  Raw("sl");
  Num(x);
  Num(y);
  // The second corner lies 20..800 to the right of the start and the third 20..800 to the left.
  Num(x + Uniform(20, 800));
  Num(y + Offset(800));
  Num(x - Uniform(20, 800));
  Num(y + Uniform(20, 800));
  EndLine();
  ++stats_.triangles;
  return 1;
}

int64_t Generator::Quadrilateral() {
  SolidAttributes();
  CloseGroup(false);
  const double x = X(), y = Y();
  // Length keeps w and h at 20 or more, well above the ±10 jitter of each corner, so the corners
  // keep their order around the shape.
  const double w = Length(20, 1500), h = Length(20, 1500);
  Raw("sl");
  Num(x);
  Num(y);
  Num(x + w);
  Num(y + Uniform(-10, 10));
  Num(x + w + Uniform(-10, 10));
  Num(y + h);
  Num(x + Uniform(-10, 10));
  Num(y + h + Uniform(-10, 10));
  EndLine();
  ++stats_.quadrilaterals;
  return 1;
}

// Writes the keyword and seven numbers without ending the line; each caller appends its last
// fields and then calls EndLine.
void Generator::SolidGeometry(std::string_view keyword, double r, double start, double span) {
  Raw(keyword);
  Num(X());
  Num(Y());
  Num(r);
  Num(Flattening());
  Num(Tilt());
  Num(start);
  Num(span);
}

int64_t Generator::CircleSolid() {
  SolidAttributes();
  CloseGroup(false);
  const double r = Length(10, 2500);
  const int64_t kind = Below(100);
  // Out of 100: full 40, sector 25, segment 20, outside 15. The fill flag follows the geometry as
  // an integer.
  if (kind < 40) {
    SolidGeometry("sc", r, Chance(0.85) ? 0.0 : Uniform(0, kTwoPi), kTwoPi);
    Int(100);
    ++stats_.circleFull;
  } else if (kind < 65) {
    // Spans stay 0.05 short of a full turn, so a sector or segment never covers a whole circle.
    SolidGeometry("sc", r, Uniform(0, kTwoPi), Uniform(0.05, kTwoPi - 0.05));
    Int(0);
    ++stats_.circleSector;
  } else if (kind < 85) {
    SolidGeometry("sc", r, Uniform(0, kTwoPi), Uniform(0.05, kTwoPi - 0.05));
    Int(5);
    ++stats_.circleSegment;
  } else {
    // Outside solids take at most 3.0 radians of span.
    SolidGeometry("sc", r, Uniform(0, kTwoPi), Uniform(0.05, 3.0));
    Int(-1);
    ++stats_.circleOutside;
  }
  EndLine();
  return 1;
}

int64_t Generator::SolidE() {
  SolidAttributes();
  CloseGroup(false);
  if (Chance(0.6)) {
    SolidGeometry("se", Length(10, 2500), 0, kTwoPi);
    Int(100);
  } else {
    SolidGeometry("se", Length(10, 2500), Uniform(0, kTwoPi), Uniform(0.05, kTwoPi - 0.05));
    Int(0);
  }
  EndLine();
  ++stats_.solidsE;
  return 1;
}

int64_t Generator::RingSolid() {
  SolidAttributes();
  CloseGroup(false);
  // One draw decides both the keyword and which counter grows.
  const bool o = Chance(0.5);
  const double r = Length(20, 2500);
  if (Chance(0.6)) {
    SolidGeometry(o ? "so" : "sg", r, 0, kTwoPi);
  } else {
    SolidGeometry(o ? "so" : "sg", r, Uniform(0, kTwoPi), Uniform(0.05, kTwoPi - 0.05));
  }
  // The last field is an inner radius of 20 % to 90 % of r, so it always stays below the outer
  // radius.
  Num(r * Uniform(0.2, 0.9));
  EndLine();
  ++(o ? stats_.ringsO : stats_.ringsG);
  return 1;
}

}  // namespace bench::generation
