// What the writer makes of a triangle or quadrilateral solid. Two corners
// closer than kCoincidence in both coordinates are one point: a triangle with
// such a pair has no area and is not written, and a quadrilateral with one
// is written as the triangle of its other corners, or not at all when the
// pair is a diagonal. S_Solid3 and S_Solid4 write by this rule, and the
// conversion counts the solids of an answer by it, so that a count is what
// the answer holds.
#pragma once

#include <cstdint>

#include "drawing/Degenerate.h"

/// True when the triangle (x1, y1), (x2, y2), (x3, y3) is written: no two of
/// its corners coincide.
inline bool TriangleIsWritten(double x1, double y1, double x2, double y2, double x3, double y3) {
  return !PointsCoincide(x1, y1, x2, y2) && !PointsCoincide(x2, y2, x3, y3) &&
         !PointsCoincide(x3, y3, x1, y1);
}

/// What a quadrilateral solid is written as.
struct WrittenQuadrilateral {
  int32_t corners = 4;  ///< 4: the quadrilateral; 3: a triangle; 0: nothing
  /// The triangle's corners (corners == 3), as places 0..3 of the quadrilateral's.
  int32_t first = 0, second = 1, third = 2;
};

/// What the quadrilateral (x1, y1) .. (x4, y4) is written as. The first pair
/// found to coincide decides, in the order 1-2, 3-1, 4-1, 3-2, 4-2, 4-3: a
/// side leaves the triangle of the other corners (which may itself have no
/// area, and then nothing is written), a diagonal leaves nothing.
/// Example: corners (0,0) (0,0) (1,0) (0,1) are the triangle of places 0, 2, 3.
inline WrittenQuadrilateral QuadrilateralAsWritten(double x1, double y1, double x2, double y2,
                                                   double x3, double y3, double x4, double y4) {
  const double x[4] = {x1, x2, x3, x4};
  const double y[4] = {y1, y2, y3, y4};
  const auto triangle = [&](int32_t a, int32_t b, int32_t c) {
    if (!TriangleIsWritten(x[a], y[a], x[b], y[b], x[c], y[c])) return WrittenQuadrilateral{0};
    return WrittenQuadrilateral{3, a, b, c};
  };
  if (PointsCoincide(x1, y1, x2, y2)) return triangle(0, 2, 3);
  if (PointsCoincide(x3, y3, x1, y1)) return WrittenQuadrilateral{0};
  if (PointsCoincide(x4, y4, x1, y1)) return triangle(0, 1, 2);
  if (PointsCoincide(x3, y3, x2, y2)) return triangle(0, 1, 3);
  if (PointsCoincide(x4, y4, x2, y2)) return WrittenQuadrilateral{0};
  if (PointsCoincide(x4, y4, x3, y3)) return triangle(0, 1, 2);
  return WrittenQuadrilateral{};
}
