// The circle-solid conversion: fans of triangle solids for circle solids,
// bands of quadrilateral solids for ring solids, then the answer in the
// model's output buffer.
#include "app/Conversion.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

constexpr int32_t kMinDivisions = 3;
constexpr int32_t kMaxDivisions = 999;
constexpr int64_t kMaxEntries = std::numeric_limits<int32_t>::max();
int64_t entityLimit = kMaxEntries;  // lowered by tests only
// Progress is reported once per this many source solids, so that the loops
// pay for a callback only rarely.
constexpr int64_t kProgressEvery = 4096;

struct Point {
  double x = 0;
  double y = 0;
};

Point RimPoint(double cx, double cy, double r, double he, double ka, double t) {
  Point p;
  EllipsePoint(p.x, p.y, cx, cy, r, he, ka, t);
  return p;
}

// Reports progress every kProgressEvery solids and at the end of a loop.
class ProgressReporter {
 public:
  ProgressReporter(const ProgressCallback& callback, int64_t total)
      : callback_(callback), total_(total) {}
  void Step(int64_t done) {
    if (callback_ && done % kProgressEvery == 0) callback_(done, total_);
  }
  void Finish(int64_t done) {
    if (callback_) callback_(done, total_);
  }

 private:
  const ProgressCallback& callback_;
  int64_t total_;
};

// Makes room for `count` records in `array`, allocating at most once (the arrays
// take large blocks that can be huge pages: filling fresh memory is most of the
// cost of a big conversion). The records are then appended in slot order, so
// that no slot is zero-filled first and written again.
template <typename Array>
void RoomOnce(Array& array, size_t count) {
  if (count > array.capacity()) array.reserve(count);
}

// Fills EntSld3 and EntNo with the fans of the chosen circle solids and
// withdraws their entries. Returns the number of triangles made.
int64_t ConvertCircleSolids(TJGdata& jg, const ConversionChoices& choices, int32_t sep,
                            ProgressReporter& progress, int64_t& solidsDone) {
  const int64_t base3 = jg.EntSld3N();
  const int64_t baseNo = jg.EntN();
  const int64_t circleCount = jg.EntSldCN();
  // Room for the largest possible result, made once; trimmed once below.
  RoomOnce(jg.EntSld3, static_cast<size_t>(base3 + circleCount * sep));
  RoomOnce(jg.EntNo, static_cast<size_t>(baseNo + circleCount * sep));

  int64_t made = 0;
  for (int64_t i = 0; i < circleCount; ++i) {
    progress.Step(solidsDone++);
    const TJwwEntSldC& c = jg.EntSldC[static_cast<size_t>(i)];
    if (!IsCircleSolidChosen(c, choices)) continue;

    // The parameter is accumulated by repeated addition; every rim point is
    // computed once and handed on as the next triangle's start point.
    const double step = c.da / sep;
    double t = c.sa;
    Point p = RimPoint(c.cx, c.cy, c.cr, c.he, c.ka, t);

    Point apex{c.cx, c.cy};  // full circle and sector
    if (c.fl == 5) {         // the chord's midpoint; the end point at sa + da exactly
      const Point e = RimPoint(c.cx, c.cy, c.cr, c.he, c.ka, c.sa + c.da);
      apex = Point{(p.x + e.x) / 2, (p.y + e.y) / 2};
    } else if (c.fl == -1) {
      TangentCorner(apex.x, apex.y, c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da);
    }
    for (int32_t k = 0; k < sep; ++k) {
      t += step;
      const Point q = RimPoint(c.cx, c.cy, c.cr, c.he, c.ka, t);
      const int64_t slot = base3 + made;
      TJwwEntSld3 s;
      s.att = c.att;
      s.Color = c.Color;
      s.x1 = p.x;
      s.y1 = p.y;
      s.x2 = q.x;
      s.y2 = q.y;
      s.x3 = apex.x;
      s.y3 = apex.y;
      jg.EntSld3.push_back(s);
      jg.EntNo.push_back(TJwwEntNo{kKindSolid3, static_cast<int32_t>(slot)});
      p = q;
      ++made;
    }
  }

  // Only the entries that existed before this step can name a circle solid.
  for (int64_t j = 0; j < baseNo; ++j) {
    TJwwEntNo& entry = jg.EntNo[static_cast<size_t>(j)];
    if (entry.yn != kKindSolidC || entry.no < 0 || entry.no >= circleCount) continue;
    if (IsCircleSolidChosen(jg.EntSldC[static_cast<size_t>(entry.no)], choices)) {
      entry.yn = kKindRemoved;
    }
  }

  progress.Finish(solidsDone);
  return made;
}

// Fills EntSld4 and EntNo with the bands of every ring solid, empties the
// ring arrays and withdraws their entries. Returns the number of
// quadrilaterals made.
int64_t ConvertRingSolids(TJGdata& jg, int32_t sep, ProgressReporter& progress,
                          int64_t& solidsDone) {
  const int64_t base4 = jg.EntSld4N();
  const int64_t baseNo = jg.EntN();
  const int64_t ringsO = jg.EntSldON();
  const int64_t ringCount = ringsO + jg.EntSldGN();
  // Every slot is filled below, in order: band g takes slots base4 + sep * g onwards.
  RoomOnce(jg.EntSld4, static_cast<size_t>(base4 + ringCount * sep));
  RoomOnce(jg.EntNo, static_cast<size_t>(baseNo + ringCount * sep));

  for (int64_t g = 0; g < ringCount; ++g) {
    progress.Step(solidsDone++);
    const bool sgKind = g >= ringsO;
    const TJwwEntSldD& r =
        sgKind ? jg.EntSldG[static_cast<size_t>(g - ringsO)] : jg.EntSldO[static_cast<size_t>(g)];
    const double hi = RingInnerFlattening(r, sgKind);
    const double step = r.da / sep;
    double t = r.sa;
    Point po = RimPoint(r.cx, r.cy, r.cr, r.he, r.ka, t);
    Point pi = RimPoint(r.cx, r.cy, r.ri, hi, r.ka, t);
    for (int32_t k = 0; k < sep; ++k) {
      t += step;
      const Point qo = RimPoint(r.cx, r.cy, r.cr, r.he, r.ka, t);
      const Point qi = RimPoint(r.cx, r.cy, r.ri, hi, r.ka, t);
      const int64_t offset = k + static_cast<int64_t>(sep) * g;
      const int64_t slot = base4 + offset;
      TJwwEntSld4 s;
      s.att = r.att;
      s.Color = r.Color;
      s.x1 = po.x;
      s.y1 = po.y;
      s.x2 = pi.x;
      s.y2 = pi.y;
      s.x3 = qi.x;
      s.y3 = qi.y;
      s.x4 = qo.x;
      s.y4 = qo.y;
      jg.EntSld4.push_back(s);
      jg.EntNo.push_back(TJwwEntNo{kKindSolid4, static_cast<int32_t>(slot)});
      po = qo;
      pi = qi;
    }
  }

  // Once the arrays are gone no entry may refer to them any more.
  decltype(jg.EntSldO)().swap(jg.EntSldO);
  decltype(jg.EntSldG)().swap(jg.EntSldG);
  for (int64_t j = 0; j < baseNo; ++j) {
    TJwwEntNo& entry = jg.EntNo[static_cast<size_t>(j)];
    if (entry.yn == kKindSolidO || entry.yn == kKindSolidG) entry.yn = kKindRemoved;
  }
  progress.Finish(solidsDone);
  return ringCount * sep;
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

bool IsCircleSolidChosen(const TJwwEntSldC& solid, const ConversionChoices& choices) {
  switch (solid.fl) {
    case 100:
      return choices.ch1;
    case 0:
      return choices.ch2;
    case 5:
      return choices.ch3;
    case -1:
      return choices.ch4;
    default:
      return false;
  }
}

double RingInnerFlattening(const TJwwEntSldD& ring, bool sgKind) {
  // An inner radius of 0 leaves the band formula without a divisor; the
  // inner curve is then a point anyway, so any finite flattening will do.
  if (!sgKind || ring.ri == 0) return ring.he;
  const double hi = (ring.cr * ring.he - ring.cr) / ring.ri + 1;
  return hi <= 1e-10 ? ring.he : hi;
}

ConversionResult ConvertSolidsInModel(TJGdata& jg, const ConversionChoices& choices,
                                      const StatusCallback& status,
                                      const ProgressCallback& progress) {
  ConversionResult result;
  const int32_t sep = std::clamp(choices.sep, kMinDivisions, kMaxDivisions);
  const bool circles = choices.ch1 || choices.ch2 || choices.ch3 || choices.ch4;
  const bool rings = choices.ch5;

  // Sizes in 64 bits: the order list and both solid arrays are indexed by
  // 32-bit numbers, so a result beyond that is refused before anything changes.
  const int64_t circleSlots = circles ? int64_t{jg.EntSldCN()} * sep : 0;
  const int64_t ringSlots = rings ? (int64_t{jg.EntSldON()} + jg.EntSldGN()) * sep : 0;
  if (int64_t{jg.EntN()} + circleSlots + ringSlots > entityLimit ||
      int64_t{jg.EntSld3N()} + circleSlots > entityLimit ||
      int64_t{jg.EntSld4N()} + ringSlots > entityLimit) {
    jg.StopJwwGaibu();
    result.error = "the drawing would hold more than " + std::to_string(entityLimit) +
                   " entities after the conversion";
    return result;
  }

  try {
    const int64_t total =
        (circles ? jg.EntSldCN() : 0) + (rings ? int64_t{jg.EntSldON()} + jg.EntSldGN() : 0);
    ProgressReporter reporter(progress, total);
    int64_t solidsDone = 0;
    // The order list grows for both kinds at once: not copied between them.
    RoomOnce(jg.EntNo, static_cast<size_t>(int64_t{jg.EntN()} + circleSlots + ringSlots));

    Report(status, kStatusCircleSolids);
    if (circles) result.triangles = ConvertCircleSolids(jg, choices, sep, reporter, solidsDone);

    Report(status, kStatusRingSolids);
    if (rings) result.quadrilaterals = ConvertRingSolids(jg, sep, reporter, solidsDone);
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
    jg.SendMem(u"hd");
    jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  } catch (const std::bad_alloc&) {
    OutOfMemory(jg, result);
  } catch (const std::length_error&) {
    OutOfMemory(jg, result);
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
