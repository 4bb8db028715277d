// Plane geometry: rotations, distances, points and tangent corners of flattened, tilted
// circles, and the intersection of two lines given by segments. Sines and cosines are
// Tamsu's own (trigonometry.h), so every build computes the same corners.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "util/MyFunc.h"
#include "util/trigonometry.h"

namespace {

// Tolerance of SegmentIntersection, for its zero test and its range test.
constexpr double kEpsilon = 1e-8;

constexpr double kHalfPi = 1.5707963267948966;

// Length, in drawing units, of the tangent segments TangentCorner intersects.
constexpr double kTangentLength = 10.0;

// v counts as zero when trunc(v / eps + 0.5) is 0, which holds for -1.5e-8 < v < 0.5e-8:
// -1e-8 counts as zero and +1e-8 does not.
bool CountsAsZero(double v) { return std::trunc(v / kEpsilon + 0.5) == 0.0; }

// True when (px, py) lies outside the bounding box of the segment, widened by eps.
bool OutsideSegment(double px, double py, double xa, double ya, double xb, double yb) {
  const double xlo = std::min(xa, xb), xhi = std::max(xa, xb);
  const double ylo = std::min(ya, yb), yhi = std::max(ya, yb);
  return xlo - kEpsilon > px || xhi + kEpsilon < px || ylo - kEpsilon > py || yhi + kEpsilon < py;
}

// The rotation of RotateX and RotateY by the angle whose cosine and sine are given.
double TurnedX(double x, double y, double cx, double cy, double cosine, double sine) {
  return cx + (x - cx) * cosine - (y - cy) * sine;
}

double TurnedY(double x, double y, double cx, double cy, double cosine, double sine) {
  return cy + (x - cx) * sine + (y - cy) * cosine;
}

}  // namespace

double RotateX(double x, double y, double cx, double cy, double ang) {
  double sine = 0.0, cosine = 0.0;
  PortableSinCos(ang, sine, cosine);
  return TurnedX(x, y, cx, cy, cosine, sine);
}

double RotateY(double x, double y, double cx, double cy, double ang) {
  double sine = 0.0, cosine = 0.0;
  PortableSinCos(ang, sine, cosine);
  return TurnedY(x, y, cx, cy, cosine, sine);
}

void RotatePoint(double& rx, double& ry, double x, double y, double cx, double cy, double ang) {
  double sine = 0.0, cosine = 0.0;
  PortableSinCos(ang, sine, cosine);
  rx = TurnedX(x, y, cx, cy, cosine, sine);
  ry = TurnedY(x, y, cx, cy, cosine, sine);
}

double PointDistance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

void EllipsePoint(double& px, double& py, double cx, double cy, double r, double he, double ka,
                  double t) {
  double sineT = 0.0, cosineT = 0.0, sineKa = 0.0, cosineKa = 0.0;
  PortableSinCos(t, sineT, cosineT);
  PortableSinCos(ka, sineKa, cosineKa);
  EllipsePointFrom(px, py, cx, cy, r, he, sineKa, cosineKa, sineT, cosineT);
}

void EllipsePointFrom(double& px, double& py, double cx, double cy, double r, double he,
                      double sineKa, double cosineKa, double sineT, double cosineT) {
  const double x0 = r * cosineT;
  const double y0 = r * he * sineT;
  px = cx + TurnedX(x0, y0, 0.0, 0.0, cosineKa, sineKa);
  py = cy + TurnedY(x0, y0, 0.0, 0.0, cosineKa, sineKa);
}

int SegmentIntersection(double& px, double& py, double x1, double y1, double x2, double y2,
                        double x3, double y3, double x4, double y4) {
  const bool first_vertical = CountsAsZero(x1 - x2);
  const bool second_vertical = CountsAsZero(x3 - x4);
  double x = 0.0, y = 0.0;
  if (first_vertical && second_vertical) return 0;
  if (first_vertical) {
    const double m2 = (y4 - y3) / (x4 - x3);
    x = x1;
    y = y3 + m2 * (x1 - x3);
  } else if (second_vertical) {
    const double m1 = (y2 - y1) / (x2 - x1);
    x = x3;
    y = y1 + m1 * (x3 - x1);
  } else {
    const double m1 = (y2 - y1) / (x2 - x1);
    const double b1 = y1 - m1 * x1;
    const double m2 = (y4 - y3) / (x4 - x3);
    const double b2 = y3 - m2 * x3;
    if (CountsAsZero(m1 - m2)) return 0;
    x = (b2 - b1) / (m1 - m2);
    y = m1 * x + b1;
  }
  px = x;
  py = y;
  if (OutsideSegment(x, y, x1, y1, x2, y2) || OutsideSegment(x, y, x3, y3, x4, y4)) return 2;
  return 1;
}

void TangentCorner(double& px, double& py, double cx, double cy, double r, double he, double ka,
                   double sa, double da) {
  const double ea = sa + da;
  const double ax = r * PortableCos(sa), ay = r * he * PortableSin(sa);
  const double ax2 = ax + kTangentLength * PortableCos(sa + kHalfPi);
  const double ay2 = ay + kTangentLength * he * PortableSin(sa + kHalfPi);
  const double bx = r * PortableCos(ea), by = r * he * PortableSin(ea);
  const double bx2 = bx + kTangentLength * PortableCos(ea - kHalfPi);
  const double by2 = by + kTangentLength * he * PortableSin(ea - kHalfPi);
  double qx = 0.0, qy = 0.0;
  if (SegmentIntersection(qx, qy, ax, ay, ax2, ay2, bx, by, bx2, by2) == 0) {
    qx = 0.0;
    qy = 0.0;
  }
  double sineKa = 0.0, cosineKa = 0.0;
  PortableSinCos(ka, sineKa, cosineKa);
  px = cx + TurnedX(qx, qy, 0.0, 0.0, cosineKa, sineKa);
  py = cy + TurnedY(qx, qy, 0.0, 0.0, cosineKa, sineKa);
}
