// The tests by which the command writer and the appenders drop degenerate
// input: points that coincide, sizes that are as good as zero, rings with no
// band between their curves.
#pragma once

#include <cmath>

/// Distance below which two coordinates are one (both the writer and the
/// appenders compare by it; it has nothing to do with the user's tolerance).
inline constexpr double kCoincidence = 1e-10;

/// Two points coincide when both differences are strictly below kCoincidence.
inline bool PointsCoincide(double x1, double y1, double x2, double y2) {
  return std::fabs(x2 - x1) < kCoincidence && std::fabs(y2 - y1) < kCoincidence;
}

/// A size (a flattening, a length) that is as good as zero.
inline bool NearZero(double v) { return std::fabs(v) <= kCoincidence; }

/// A ring solid of outer radius r, flattening h and inner radius ri that has
/// no band to draw.
inline bool IsRingDegenerate(double r, double h, double ri) {
  return r <= kCoincidence || ri <= kCoincidence || ri >= r - kCoincidence || NearZero(h);
}
