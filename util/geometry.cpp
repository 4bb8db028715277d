// Plane geometry: rotations, distances, points and tangent corners of flattened, tilted
// circles, and the intersection of two lines given by segments.
#include <algorithm>
#include <cmath>

#include "util/MyFunc.h"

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

}  // namespace

double RotateX(double x, double y, double cx, double cy, double ang) {
  return cx + (x - cx) * std::cos(ang) - (y - cy) * std::sin(ang);
}

double RotateY(double x, double y, double cx, double cy, double ang) {
  return cy + (x - cx) * std::sin(ang) + (y - cy) * std::cos(ang);
}

void RotatePoint(double& rx, double& ry, double x, double y, double cx, double cy, double ang) {
  rx = RotateX(x, y, cx, cy, ang);
  ry = RotateY(x, y, cx, cy, ang);
}

double PointDistance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

void EllipsePoint(double& px, double& py, double cx, double cy, double r, double he, double ka,
                  double t) {
  const double x0 = r * std::cos(t);
  const double y0 = r * he * std::sin(t);
  px = cx + RotateX(x0, y0, 0.0, 0.0, ka);
  py = cy + RotateY(x0, y0, 0.0, 0.0, ka);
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
  const double ax = r * std::cos(sa), ay = r * he * std::sin(sa);
  const double ax2 = ax + kTangentLength * std::cos(sa + kHalfPi);
  const double ay2 = ay + kTangentLength * he * std::sin(sa + kHalfPi);
  const double bx = r * std::cos(ea), by = r * he * std::sin(ea);
  const double bx2 = bx + kTangentLength * std::cos(ea - kHalfPi);
  const double by2 = by + kTangentLength * he * std::sin(ea - kHalfPi);
  double qx = 0.0, qy = 0.0;
  if (SegmentIntersection(qx, qy, ax, ay, ax2, ay2, bx, by, bx2, by2) == 0) {
    qx = 0.0;
    qy = 0.0;
  }
  px = cx + RotateX(qx, qy, 0.0, 0.0, ka);
  py = cy + RotateY(qx, qy, 0.0, 0.0, ka);
}
