// The conversion's orchestration: each chosen solid weighed and divided,
// its fan or band appended as a run made as it is read, the order list
// spliced, then the answer in the model's output buffer. The pieces are
// FanPieces.h (the corners), DivisionPlanning.h (how many), NewSolids.h (the
// runs) and SelectionOrder.h (the order list).
#include "app/Conversion.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/NewSolids.h"
#include "app/SelectionOrder.h"
#include "drawing/JwwGaibu.h"

namespace {

int64_t entityLimit = kMaxEntries;  // lowered by tests only
// Progress is reported once per this many source solids, so that the loops
// pay for a callback only rarely.
constexpr int64_t kProgressEvery = 4096;

// Counts the source solids the loops have come through, and reports every
// kProgressEvery of them and at the end of a loop.
class ProgressReporter {
 public:
  ProgressReporter(const ProgressCallback& callback, int64_t total)
      : callback_(callback), total_(total) {}
  /// One more solid, reported first when it is the start of a stretch.
  void Step() {
    if (callback_ && done_ % kProgressEvery == 0) callback_(done_, total_);
    ++done_;
  }
  /// `solids` more, not reported.
  void Pass(int64_t solids) { done_ += solids; }
  void Finish() {
    if (callback_) callback_(done_, total_);
  }

 private:
  const ProgressCallback& callback_;
  int64_t total_;
  int64_t done_ = 0;
};

// Appends the fans of the chosen circle solids to EntSld3, but for the
// `kept` ones (their entries are placed by PlaceNewSolids). `divisions` gives
// each fan its pieces, by fan number.
template <class Divisions>
Fans<Divisions> ConvertCircleSolids(TJGdata& jg, const ConversionChoices& choices,
                                    Divisions divisions, const std::vector<int32_t>& kept,
                                    ProgressReporter& progress) {
  Fans<Divisions> fans;
  fans.base3 = jg.EntSld3N();
  const int64_t circleCount = jg.EntSldCN();

  // The fans are made from the solids themselves, which EntSldC goes on
  // showing unchanged.
  fans.solids = jg.EntSldC.Share();
  const auto& solids = *fans.solids;
  int64_t chosenCount = 0;
  for (int64_t i = 0; i < circleCount; ++i) {
    progress.Step();
    chosenCount += IsCircleSolidChosen(solids[static_cast<size_t>(i)], choices) ? 1 : 0;
  }
  chosenCount -= static_cast<int64_t>(kept.size());  // every kept solid is a chosen one
  // Which solids make fans needs saying only when not all of them do.
  auto chosen = std::make_shared<std::vector<int32_t>>();
  if (chosenCount < circleCount) {
    chosen->reserve(static_cast<size_t>(chosenCount));
    auto nextKept = kept.begin();
    for (int64_t i = 0; i < circleCount; ++i) {
      if (nextKept != kept.end() && *nextKept == i) {
        ++nextKept;
      } else if (IsCircleSolidChosen(solids[static_cast<size_t>(i)], choices)) {
        chosen->push_back(static_cast<int32_t>(i));
      }
    }
  }
  fans.chosen = std::move(chosen);
  fans.divisions = std::move(divisions);
  fans.made = static_cast<int64_t>(fans.divisions.Total(static_cast<size_t>(chosenCount)));
  if (fans.made > 0) {
    jg.EntSld3.Append(
        std::make_unique<FanMaker<Divisions>>(fans.solids, fans.chosen, fans.divisions));
  }
  progress.Finish();
  return fans;
}

// Takes the rings out of `rings` but for the `kept` ones, which stay there
// in their order.
Records<TJwwEntSldD> TakeRings(Records<TJwwEntSldD>& rings, const std::vector<int32_t>& kept) {
  Records<TJwwEntSldD> taken;
  if (kept.empty()) {
    taken.swap(rings);
    return taken;
  }
  Records<TJwwEntSldD> left;
  taken.reserve(rings.size() - kept.size());
  left.reserve(kept.size());
  auto nextKept = kept.begin();
  for (size_t i = 0; i < rings.size(); ++i) {
    if (nextKept != kept.end() && *nextKept == static_cast<int64_t>(i)) {
      left.push_back(rings[i]);
      ++nextKept;
    } else {
      taken.push_back(rings[i]);
    }
  }
  rings.swap(left);
  return taken;
}

// Appends the bands of the ring solids to EntSld4 and leaves in the ring
// arrays only the `kept` ones (the entries of the others are withdrawn and
// replaced by PlaceNewSolids).
template <class Divisions>
Bands<Divisions> ConvertRingSolids(TJGdata& jg, Divisions divisions, const KeptSolids& kept,
                                   ProgressReporter& progress) {
  Bands<Divisions> bands;
  bands.base4 = jg.EntSld4N();
  const int64_t solids = int64_t{jg.EntSldON()} + jg.EntSldGN();
  Records<TJwwEntSldD> ringsO = TakeRings(jg.EntSldO, kept.ringsO);
  Records<TJwwEntSldD> ringsG = TakeRings(jg.EntSldG, kept.ringsG);
  bands.ringsO = static_cast<int64_t>(ringsO.size());
  bands.ringsG = static_cast<int64_t>(ringsG.size());
  bands.divisions = std::move(divisions);
  bands.made =
      static_cast<int64_t>(bands.divisions.Total(static_cast<size_t>(bands.ringsO + bands.ringsG)));
  auto maker =
      std::make_unique<BandMaker<Divisions>>(std::move(ringsO), std::move(ringsG), bands.divisions);
  if (bands.made > 0) jg.EntSld4.Append(std::move(maker));
  progress.Pass(solids);
  progress.Finish();
  return bands;
}

// Withdraws the entries of the converted solids and puts the entries of
// their fans and bands right after them. The entries of the `kept` solids
// stay; with rings converted, only the kept rings are left in the ring
// arrays, so every other ring entry is withdrawn and a kept ring's is
// numbered by its place among them. With equal divisions the new entries
// before a converted solid's are counted from its place; with divisions of
// their own they are listed here.
template <class Divisions>
void PlaceNewSolids(TJGdata& jg, const ConversionChoices& choices, Divisions places, bool circles,
                    bool rings, const KeptSolids& kept, Fans<Divisions> fans,
                    Bands<Divisions> bands) {
  constexpr bool kListed = std::is_same_v<Divisions, ListedDivisions>;
  Records<TJwwEntNo> entries = jg.EntNo.TakeAll();
  std::vector<int32_t> converted;
  std::vector<uint32_t> before;
  if constexpr (kListed) before.push_back(0);
  const auto circleCount = static_cast<int64_t>(fans.solids ? fans.solids->size() : 0);
  for (size_t j = 0; j < entries.size(); ++j) {
    TJwwEntNo& entry = entries[j];
    bool replaced = false;
    if (entry.yn == kKindSolidC) {
      replaced = circles && entry.no >= 0 && entry.no < circleCount &&
                 IsCircleSolidChosen((*fans.solids)[static_cast<size_t>(entry.no)], choices) &&
                 !KeptSolids::Holds(kept.circles, entry.no);
      if constexpr (kListed) {
        if (replaced) {
          const auto fan = static_cast<size_t>(FanOf(*fans.chosen, entry.no));
          before.push_back(before.back() + static_cast<uint32_t>(fans.divisions.Of(fan)));
        }
      }
    } else if (rings && (entry.yn == kKindSolidO || entry.yn == kKindSolidG)) {
      const std::vector<int32_t>& keptOfKind = entry.yn == kKindSolidO ? kept.ringsO : kept.ringsG;
      const int64_t count = (entry.yn == kKindSolidO ? bands.ringsO : bands.ringsG) +
                            static_cast<int64_t>(keptOfKind.size());
      if (entry.no < 0 || entry.no >= count) {
        entry.yn = kKindRemoved;
      } else if (keptOfKind.empty()) {
        replaced = true;
      } else {
        // Numbered among the rings that make bands, or among the kept ones.
        const auto at = std::lower_bound(keptOfKind.begin(), keptOfKind.end(), entry.no);
        const auto keptBefore = static_cast<int32_t>(at - keptOfKind.begin());
        replaced = at == keptOfKind.end() || *at != entry.no;
        entry.no = replaced ? entry.no - keptBefore : keptBefore;
      }
      if constexpr (kListed) {
        if (replaced) {
          const auto band =
              static_cast<size_t>(entry.yn == kKindSolidO ? entry.no : bands.ringsO + entry.no);
          before.push_back(before.back() + static_cast<uint32_t>(bands.divisions.Of(band)));
        }
      }
    }
    if (replaced) converted.push_back(static_cast<int32_t>(j));
  }
  converted.shrink_to_fit();
  if constexpr (kListed) {
    before.shrink_to_fit();
    places.starts = std::make_shared<const std::vector<uint32_t>>(std::move(before));
  }
  jg.EntNo.Append(std::make_unique<SelectionOrder<Divisions>>(
      std::move(entries), std::move(converted), std::move(places), std::move(fans),
      std::move(bands)));
}

// Room for the answer, so that the output buffer is not copied from one
// allocation to the next while it grows: at least what the answer needs in
// all but unusual drawings. Pages never written cost no memory, so a
// generous bound is cheap; a short one costs one more copy, nothing else.
size_t AnswerBytesBound(const TJGdata& jg) {
  // The longest number ("-1.23456789012345E-100") and its blank; the
  // attribute lines one entity may need (layer group, layer, colour, line
  // type, width, flags, character settings).
  constexpr size_t kNumber = 24;
  constexpr size_t kAttributes = 64;
  constexpr size_t kLineEnd = 2;
  auto lines = [&](size_t count, size_t numbers) {
    return count * (kAttributes + 4 + numbers * kNumber + kLineEnd);
  };
  size_t bytes = 4096;  // "hd", "bz", the closing layer lines
  bytes += lines(jg.EntLine.size(), 4) + lines(jg.EntCirc.size(), 3) + lines(jg.EntArc.size(), 7);
  bytes += lines(jg.EntPnt.size(), 2) + lines(jg.EntMark.size(), 5);
  bytes += lines(jg.EntSld2.size(), 4) + lines(jg.EntSld3.size(), 6) + lines(jg.EntSld4.size(), 8);
  bytes += lines(jg.EntSldC.size(), 8) + lines(jg.EntSldE.size(), 8);
  bytes += lines(jg.EntSldO.size(), 8) + lines(jg.EntSldG.size(), 8);
  // A UTF-16 unit of a text or font takes at most three bytes.
  for (const TJwwEntText& t : jg.EntText) {
    bytes += lines(1, 4) + 3 * (t.st.size() + t.fo.size());
  }
  for (const TJwwEntDim& d : jg.EntDim) {
    bytes += 3 * kLineEnd + lines(2, 4) + 3 * (d.txt.st.size() + d.txt.fo.size()) + kNumber;
  }
  return bytes;
}

void Report(const StatusCallback& status, std::u16string_view text) {
  if (status) status(text);
}

ConversionResult& OutOfMemory(TJGdata& jg, ConversionResult& result) {
  jg.StopJwwGaibu();
  result.ok = false;
  result.error = "not enough memory for the converted drawing";
  return result;
}

}  // namespace

void SetEntityLimitForTesting(int64_t limit) {
  entityLimit = limit > 0 && limit < kMaxEntries ? limit : kMaxEntries;
}

namespace {

bool Refused(const TJGdata& jg, int64_t circleSlots, int64_t ringSlots, ConversionResult& result) {
  if (int64_t{jg.EntN()} + circleSlots + ringSlots > entityLimit ||
      int64_t{jg.EntSld3N()} + circleSlots > entityLimit ||
      int64_t{jg.EntSld4N()} + ringSlots > entityLimit) {
    result.tooLarge = true;
    result.error = "the drawing would hold more than " + std::to_string(entityLimit) +
                   " entities after the conversion";
    return true;
  }
  return false;
}

// Adds what the answer holds of one chosen solid (number `no` of its array)
// to `result`, or lists it among `kept` when it holds nothing of it. Returns
// the divisions the solid's fan or band gets: none when it is kept.
SolidDivisions Tally(const WeighedSolid& solid, int32_t no, std::vector<int32_t>& kept,
                     ConversionResult& result) {
  if (solid.Kept()) {
    kept.push_back(no);
    ++result.kept;
    return SolidDivisions{};
  }
  result.triangles += solid.written.triangles;
  result.quadrilaterals += solid.written.quadrilaterals;
  return solid.divisions;
}

// What the conversion converts: the choices, whether any kind of circle
// solid and the ring solids are chosen, and the chosen solids it keeps as
// they were.
struct ConversionScope {
  const ConversionChoices& choices;
  bool circles = false;
  bool rings = false;
  const KeptSolids& kept;
};

// How the fans, the bands and the new entries before each converted solid's
// are divided: equal everywhere, or listed (the places then by PlaceNewSolids).
template <class Divisions>
struct RunDivisions {
  Divisions fans;
  Divisions bands;
  Divisions places;
};

// Appends the fans and bands of `scope` as runs and splices their entries
// into the order list, reporting the status texts and the progress.
template <class Divisions>
void ConvertAll(TJGdata& jg, const ConversionScope& scope, RunDivisions<Divisions> divisions,
                const StatusCallback& status, ProgressReporter& progress) {
  Report(status, kStatusCircleSolids);
  Fans<Divisions> fans;
  if (scope.circles) {
    fans = ConvertCircleSolids(jg, scope.choices, std::move(divisions.fans), scope.kept.circles,
                               progress);
  }

  Report(status, kStatusRingSolids);
  Bands<Divisions> bands;
  if (scope.rings) bands = ConvertRingSolids(jg, std::move(divisions.bands), scope.kept, progress);

  if (scope.circles || scope.rings) {
    PlaceNewSolids(jg, scope.choices, std::move(divisions.places), scope.circles, scope.rings,
                   scope.kept, std::move(fans), std::move(bands));
  }
}

}  // namespace

ConversionResult ConvertSolidsInModel(TJGdata& jg, const ConversionChoices& choices,
                                      const StatusCallback& status,
                                      const ProgressCallback& progress) {
  ConversionResult result;
  const int32_t sep = ClampDivisions(choices.divisions);
  const bool circles =
      choices.fullCircles || choices.sectors || choices.segments || choices.outsideCircles;
  const bool rings = choices.rings;

  // Sizes in 64 bits: the order list and both solid arrays are indexed by
  // 32-bit numbers, so a result beyond that is refused before anything changes.
  if (!choices.byTolerance) {
    const int64_t circleSlots = circles ? int64_t{jg.EntSldCN()} * sep : 0;
    const int64_t ringSlots = rings ? (int64_t{jg.EntSldON()} + jg.EntSldGN()) * sep : 0;
    if (Refused(jg, circleSlots, ringSlots, result)) {
      jg.StopJwwGaibu();
      return result;
    }
  }

  try {
    const int64_t solids =
        (circles ? jg.EntSldCN() : 0) + (rings ? int64_t{jg.EntSldON()} + jg.EntSldGN() : 0);
    // What the answer will hold of each chosen solid, and which ones it
    // keeps as they were, counted solid by solid as CountNewSolids does.
    KeptSolids kept;
    const ConversionScope scope{choices, circles, rings, kept};
    int32_t no = 0;  // of the solid being weighed, in its array
    const auto circleSolid = [&](const TJwwEntSldC& solid) {
      const int32_t i = no++;
      if (!IsCircleSolidChosen(solid, choices)) return SolidDivisions{};
      return Tally(WeighCircleSolid(jg, solid, choices), i, kept.circles, result);
    };
    const auto ringSolid = [&](const TJwwEntSldD& ring, bool sgKind) {
      const int32_t i = no++;
      return Tally(WeighRingSolid(jg, ring, sgKind, choices), i, sgKind ? kept.ringsG : kept.ringsO,
                   result);
    };
    if (!choices.byTolerance) {
      ProgressReporter reporter(progress, solids);
      if (circles) {
        for (const TJwwEntSldC& solid : jg.EntSldC) circleSolid(solid);
      }
      if (rings) {
        for (const bool sgKind : {false, true}) {
          no = 0;
          for (const TJwwEntSldD& ring : sgKind ? jg.EntSldG : jg.EntSldO) ringSolid(ring, sgKind);
        }
      }
      const EqualDivisions equal{sep};
      ConvertAll(jg, scope, RunDivisions<EqualDivisions>{equal, equal, equal}, status, reporter);
    } else {
      // Each solid's divisions are worked out first, the solids read twice.
      ProgressReporter reporter(progress, 2 * solids);
      PlannedDivisions fanPlan, bandPlan;
      if (circles) {
        PlanDivisions(
            fanPlan, jg.EntSldC,
            [&](const TJwwEntSldC& solid) {
              reporter.Step();
              return circleSolid(solid);
            },
            result.missedTolerance);
      }
      if (rings) {
        for (const bool sgKind : {false, true}) {
          no = 0;
          PlanDivisions(
              bandPlan, sgKind ? jg.EntSldG : jg.EntSldO,
              [&](const TJwwEntSldD& ring) {
                reporter.Step();
                return ringSolid(ring, sgKind);
              },
              result.missedTolerance);
        }
      }
      if (Refused(jg, fanPlan.total, bandPlan.total, result)) {
        jg.StopJwwGaibu();
        return result;
      }
      reporter.Finish();
      ConvertAll(jg, scope,
                 RunDivisions<ListedDivisions>{ListedDivisions{std::move(fanPlan.starts)},
                                               ListedDivisions{std::move(bandPlan.starts)},
                                               ListedDivisions{}},
                 status, reporter);
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory(jg, result);
  } catch (const std::length_error&) {
    return OutOfMemory(jg, result);
  }
  result.ok = true;
  return result;
}

bool BuildAnswer(TJGdata& jg, ConversionResult& result) {
  try {
    jg.StoppedOnRequest = false;
    jg.SendMem(u"hd");
    jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  } catch (const std::bad_alloc&) {
    OutOfMemory(jg, result);
  } catch (const std::length_error&) {
    OutOfMemory(jg, result);
  }
  // Given up on Escape, the buffer holds at most the closing layer lines: an
  // answer of those would still replace the host's file, and the user meant
  // to cancel.
  if (result.ok && jg.StoppedOnRequest) {
    jg.StopJwwGaibu();
    result.ok = false;
    result.interrupted = true;
    result.error = "interrupted: Escape was held while the answer was written";
  }
  return result.ok;
}

ConversionResult ConvertSolids(TJGdata& jg, const ConversionChoices& choices,
                               const StatusCallback& status, const ProgressCallback& progress) {
  ConversionResult result = ConvertSolidsInModel(jg, choices, status, progress);
  if (!result.ok) return result;
  try {
    jg.t_Mem.reserve(jg.t_Mem.size() + AnswerBytesBound(jg));
    AdviseLargeBlock(jg.t_Mem.data(), jg.t_Mem.capacity());
  } catch (const std::bad_alloc&) {
    // Only the room is missing, not the memory for the answer itself.
  }
  if (BuildAnswer(jg, result)) Report(status, kStatusWriting);
  return result;
}
