// The division planning: how many pieces each solid gets (a fixed count, or
// the fewest within a tolerance), what the answer will hold of each fan and
// band, and what a drawing holds for the conversion, counted and estimated
// without converting anything.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "app/ConversionChoices.h"
#include "drawing/Records.h"

class TJGdata;

/// The most entries the order list and each solid array may hold: they are
/// indexed by 32-bit numbers.
inline constexpr int64_t kMaxEntries = std::numeric_limits<int32_t>::max();

/// What a drawing holds for the conversion under `choices`.
struct ConvertibleCount {
  int64_t circleSolids = 0;  ///< circle solids of a chosen kind: each makes a fan
  int64_t ringSolids = 0;    ///< ring solids, when chosen: each makes a band
  int64_t notChosen = 0;     ///< circle solids of one of the four kinds whose box is unticked
  int64_t unknownShape = 0;  ///< circle solids whose shape code is none of the four kinds
  /// Nothing would be converted: the answer would only give the selection
  /// back as it was, so the exchange file is best left as the host wrote it.
  bool Nothing() const { return circleSolids == 0 && ringSolids == 0; }
};
ConvertibleCount CountConvertible(const TJGdata& jg, const ConversionChoices& choices);

/// True when ConvertSolids turns this circle solid into triangles under
/// `choices`: its `fl` is 100, 0, 5 or -1 and the matching box is ticked.
bool IsCircleSolidChosen(const TJwwEntSldC& solid, const ConversionChoices& choices);

/// The tolerance in drawing units for a solid of layer group `layerGroup`:
/// `paperMillimetres` times the group's `hs` scale, or unchanged when "bz"
/// was read (the data are paper sizes). A scale that is not a positive finite
/// number (an `hs` field left empty reads as 0), and a group outside 0..15,
/// count as 1:1.
double ToleranceInDrawing(const TJGdata& jg, int32_t layerGroup, double paperMillimetres);

/// The divisions of one solid under `choices`.
struct SolidDivisions {
  int32_t divisions = 0;         ///< pieces of its fan or band
  bool missesTolerance = false;  ///< tolerance mode: even the most misses the tolerance
};

/// The divisions of a circle solid's fan: `divisions` (clamped to 3..999), or in
/// tolerance mode the fewest from 3 to that many that keep the chords of its
/// curve and the curve within the tolerance of each other, both ways
/// (FewestChordDivisions). The other edges of every
/// kind are exact: the radii of sectors and full circles, the chord of a
/// segment, the tangents of an outside-of-circle solid all run to the apex the
/// fan is built around.
SolidDivisions CircleSolidDivisions(const TJGdata& jg, const TJwwEntSldC& solid,
                                    const ConversionChoices& choices);

/// The divisions of a ring solid's band, as CircleSolidDivisions: in
/// tolerance mode both its outer curve and its inner one (flattened by
/// RingInnerFlattening) keep within the tolerance.
SolidDivisions RingSolidDivisions(const TJGdata& jg, const TJwwEntSldD& ring, bool sgKind,
                                  const ConversionChoices& choices);

/// What OK (or tamsu-convert) would make under `choices`, counted without
/// converting.
struct NewSolidCount {
  /// New triangle solids, as ConversionResult counts them: what the answer holds.
  int64_t triangles = 0;
  int64_t quadrilaterals = 0;   ///< new quadrilateral solids, as above
  int64_t missedTolerance = 0;  ///< solids that got the most divisions and still miss the tolerance
  int64_t kept = 0;             ///< chosen solids left as they were (ConversionResult::kept)
  int64_t answerBytes = 0;      ///< estimate of the answer's size in bytes
  struct Kind {
    int64_t solids = 0;     ///< solids of this kind that are converted
    int64_t newSolids = 0;  ///< triangles or quadrilaterals the answer holds of them
    /// Of newSolids, the triangles: all of a circle solid's, and the
    /// quadrilaterals of a ring's band written as triangles.
    int64_t triangles = 0;
    int64_t kept = 0;  ///< chosen solids of this kind left as they were
  };
  Kind full, sector, segment, outside;  ///< circle solids of fl 100, 0, 5, -1 (chosen ones only)
  Kind ringO, ringG;                    ///< "so" and "sg" rings (when chosen)
  /// More than kHugeNewSolids new solids, or an answer of more than
  /// kHugeAnswerBytes: worth a warning before OK, as Jw_cad reads all of it back.
  bool Huge() const;
};
inline constexpr int64_t kHugeNewSolids = 1'000'000;
inline constexpr int64_t kHugeAnswerBytes = int64_t{500} * 1024 * 1024;

/// Counts what ConvertSolids would make of `jg` under `choices`: the same
/// triangles and quadrilaterals, solid for solid, as the answer holds them,
/// without changing anything. Quick enough to run on every change of the
/// dialog's choices: bounds prove of nearly every solid that none of its
/// pieces loses a corner, and only the others have their pieces made.
NewSolidCount CountNewSolids(const TJGdata& jg, const ConversionChoices& choices);

/// The pieces of one fan or band as the answer holds them: the writer drops
/// a piece with two corners in one place (SolidPieces.h).
struct WrittenPieces {
  int64_t triangles = 0;
  int64_t quadrilaterals = 0;
  bool None() const { return triangles == 0 && quadrilaterals == 0; }
};

/// What the answer holds of the fan of `c` in `divisions` triangles.
WrittenPieces FanAsWritten(const TJwwEntSldC& c, int32_t divisions);

/// What the answer holds of the band of `r` in `divisions` quadrilaterals: a
/// quadrilateral with two corners in one place is a triangle, or nothing.
WrittenPieces BandAsWritten(const TJwwEntSldD& r, bool sgKind, int32_t divisions);

/// A chosen solid's divisions, and what the answer holds of its fan or band:
/// when nothing, the solid is kept as it was.
struct WeighedSolid {
  SolidDivisions divisions;
  WrittenPieces written;
  bool Kept() const { return written.None(); }
};
WeighedSolid WeighCircleSolid(const TJGdata& jg, const TJwwEntSldC& solid,
                              const ConversionChoices& choices);
WeighedSolid WeighRingSolid(const TJGdata& jg, const TJwwEntSldD& ring, bool sgKind,
                            const ConversionChoices& choices);

/// The pieces of every fan and band when each solid gets its own number:
/// where each one starts in its run, and how many new solids that makes (no
/// longer listed once that exceeds the 32-bit indexes, which the caller
/// refuses).
struct PlannedDivisions {
  std::shared_ptr<std::vector<uint32_t>> starts = std::make_shared<std::vector<uint32_t>>(1, 0);
  int64_t total = 0;
};

/// Lists the pieces `divisionsOf` gives each of `solids` after those of
/// `plan`; solids given none make no fan or band. `divisionsOf` returns a
/// SolidDivisions; those that miss the tolerance are added to
/// `missedTolerance`.
template <class Solids, class DivisionsOf>
void PlanDivisions(PlannedDivisions& plan, const Solids& solids, const DivisionsOf& divisionsOf,
                   int64_t& missedTolerance) {
  std::vector<uint32_t>& starts = *plan.starts;
  starts.reserve(starts.size() + solids.size());
  for (const auto& solid : solids) {
    const SolidDivisions d = divisionsOf(solid);
    const int32_t pieces = d.divisions;
    missedTolerance += d.missesTolerance ? 1 : 0;
    if (pieces == 0 || plan.total > kMaxEntries) continue;
    plan.total += pieces;
    if (plan.total <= kMaxEntries) starts.push_back(static_cast<uint32_t>(plan.total));
  }
}
