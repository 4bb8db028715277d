// The program's one piece of work, free of any dialog: turn the chosen
// circle solids into fans of triangle solids and the ring solids into bands
// of quadrilateral solids, then build the answer ("hd" and the converted
// selection) in the model's output buffer. The dialog and tamsu-convert
// both call it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TJGdata;
struct TJwwEntSldC;
struct TJwwEntSldD;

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

/// Receives the status texts as the work goes on.
using StatusCallback = std::function<void(std::u16string_view status)>;

/// Receives how far the solid loops have come: `done` of `total` source
/// solids (circle solids first, then ring solids). Called every few thousand
/// solids and once at the end of each loop, never per solid.
using ProgressCallback = std::function<void(int64_t done, int64_t total)>;

inline constexpr std::u16string_view kStatusCircleSolids = u"円ソリッドデータ参照中です";
inline constexpr std::u16string_view kStatusRingSolids = u"円環ソリッドデータ参照中です";
inline constexpr std::u16string_view kStatusWriting = u"ファイル生成中です";

/// Outcome of ConvertSolids.
struct ConversionResult {
  bool ok = false;           ///< false: too large for memory, or interrupted; write nothing
  bool interrupted = false;  ///< Escape was held while the answer was built (not ok)
  std::string error;         ///< why, when not ok
  /// Triangle solids the answer holds: the pieces of fans and bands as the
  /// writer writes them (SolidPieces.h), a quadrilateral with two corners in
  /// one place counted as the triangle it is written as, one with none of
  /// its area left not at all.
  int64_t triangles = 0;
  int64_t quadrilaterals = 0;  ///< quadrilateral solids the answer holds, as above
  int64_t missedTolerance =
      0;  ///< tolerance mode: solids given the most divisions that still miss it
  /// Chosen solids left as they were, because not one piece of their fan or
  /// band would be written (a span of 0, all rim points in one place).
  int64_t kept = 0;
};

/// Converts in place and fills jg's output buffer with the whole answer. Does
/// not save: the programs write the answer as it is built (ConvertAndWrite);
/// this is for tests and tools, which take it with jg.AnswerBytes() or
/// SaveAnswerFile, and only when `ok` is set (otherwise the buffer is empty
/// and nothing must be written). `status` and
/// `progress` may be empty.
///
/// The model afterwards: the new triangles and quadrilaterals follow the old
/// ones in EntSld3 (a fan per chosen circle solid, in the order of EntSldC)
/// and EntSld4 (a band per "so" ring, then per "sg" ring); the entries of
/// converted circle solids and of every ring solid (when ring solids are
/// chosen) have kind code 0, and each converted solid's entry is followed at
/// once by the entries of its fan or band, so that the answer draws every new
/// solid where its solid was in the selection's order (the host paints in
/// that order: a solid drawn over another stays over it). A chosen solid not
/// one piece of whose fan or band would be written (ConversionResult::kept)
/// makes none and keeps its entry: the answer gives it back as it was, in
/// its place. EntSldO and EntSldG then hold only such rings, in their order,
/// their entries numbered by their places there.
/// The new solids and their entries are made from the solids they come from
/// each time they are read (EntityArray), so that the model grows by little
/// more than a number per circle solid, whatever the number of divisions (by
/// tolerance, a few more: where each fan, band and entry run starts). By
/// tolerance each solid's divisions are worked out first (the progress then
/// counts every solid twice), and a drawing whose new solids would not fit
/// the 32-bit indexes is refused before anything changes, as at a fixed count.
ConversionResult ConvertSolids(TJGdata& jg, const ConversionChoices& choices,
                               const StatusCallback& status = {},
                               const ProgressCallback& progress = {});

/// The first half of ConvertSolids, for callers that write the answer as it
/// is made (ConvertAndWrite, WriteAnswer): the fans and bands in the model,
/// with the first two status texts; the output buffer is not touched unless
/// the conversion fails (not `ok`: the buffer is then empty).
ConversionResult ConvertSolidsInModel(TJGdata& jg, const ConversionChoices& choices,
                                      const StatusCallback& status = {},
                                      const ProgressCallback& progress = {});

/// The second half: "hd" and every entity the order list still holds, into
/// jg's output buffer. When memory runs out, or when Escape is held (which
/// the user means as Cancel), `result` is no longer `ok` and says why, the
/// buffer holds no answer, and the result is false.
bool BuildAnswer(TJGdata& jg, ConversionResult& result);

/// Test seam: ConvertSolids refuses a drawing that would hold more than
/// `limit` entities (as it refuses one beyond the 32-bit indexes). 0 restores
/// the real limit.
void SetEntityLimitForTesting(int64_t limit);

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

/// The flattening of a ring solid's inner curve. An "so" ring keeps `he`; an
/// "sg" ring makes the band equally wide at the ends of both axes:
/// (cr * he - cr) / ri + 1, or `he` when that is <= 1e-10 or when ri is 0.
/// Example: cr 10, he 0.5, ri 8 gives 0.375.
double RingInnerFlattening(const TJwwEntSldD& ring, bool sgKind);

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
