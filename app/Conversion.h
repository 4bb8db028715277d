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

#include "app/ConversionChoices.h"
#include "app/DivisionPlanning.h"
#include "app/FanPieces.h"

class TJGdata;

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
  /// Refused before anything changed: the new solids would not fit the
  /// entity indexes (not ok). Otherwise a failure that is not `interrupted`
  /// is memory running out.
  bool tooLarge = false;
  std::string error;  ///< why, when not ok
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
