// What the user chooses to convert: which kinds of solid, and into how many
// pieces each (a fixed count, or the fewest within a tolerance).
#pragma once

#include <cstdint>

/// The fewest and the most divisions a solid may get.
inline constexpr int32_t kMinDivisions = 3;
inline constexpr int32_t kMaxDivisions = 999;

/// `n` brought into kMinDivisions..kMaxDivisions.
constexpr int32_t ClampDivisions(int32_t n) {
  return n < kMinDivisions ? kMinDivisions : n > kMaxDivisions ? kMaxDivisions : n;
}

/// What to convert.
struct ConversionChoices {
  /// Divisions, 3..999 (other values are clamped into that range): every
  /// solid's number of divisions, or with `byTolerance` the most one may get.
  int32_t divisions = 24;
  bool fullCircles = true;     ///< full-circle solids (fl 100)
  bool sectors = true;         ///< sector solids (fl 0)
  bool segments = true;        ///< segment solids (fl 5)
  bool outsideCircles = true;  ///< outside-of-circle solids (fl -1)
  bool rings = true;           ///< ring solids ("so" and "sg")
  /// False: every solid gets `divisions` divisions. True: each solid gets the fewest
  /// divisions from 3 to `divisions` that keep every point of its outline within
  /// `tolerance` of the true curve (SolidDivisions).
  bool byTolerance = false;
  /// Millimetres on paper, > 0 (not positive: every solid gets `divisions` and
  /// misses it). In drawing units that is tolerance times the scale of the
  /// solid's layer group (`hs`), or the tolerance itself when the data are
  /// paper sizes (`bz`); see ToleranceInDrawing.
  double tolerance = 0.05;
};

/// The tolerance the dialog and tamsu-convert start from: about half the
/// thinnest pen.
inline constexpr double kDefaultTolerance = 0.05;
