// What tamsu-convert says about a drawing (see summary.h).
#include "cli/summary.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "drawing/JwwGaibu.h"
#include "platform/text_codec.h"

// What the answer leaves out or keeps as it was, in one line; empty when
// everything selected comes back converted or as it was sent. Each reason is
// counted on its own: a kind not chosen can be chosen with -k, the others not.
std::string LeftOutNote(const TJGdata& jg, const ConversionChoices& choices) {
  const ConvertibleCount count = CountConvertible(jg, choices);
  // When -k leaves rings out, every so-ring and sg-ring solid is added to CountConvertible's
  // not-chosen count; int64_t keeps the sum of the int32_t counts from overflowing.
  const int64_t notChosen =
      count.notChosen + (choices.rings ? 0 : int64_t{jg.EntSldON()} + jg.EntSldGN());
  std::string note;
  // Counts of zero add nothing and parts are joined by "; ": 3 blocks and 2 se solids give the
  // block part, then the se part, and nothing to report gives an empty string.
  const auto add = [&note](int64_t n, const std::string& what) {
    if (n == 0) return;
    if (!note.empty()) note += "; ";
    note += std::to_string(n) + what;
  };
  add(jg.EntBlkN(),
      " block reference(s) are not written back: Jw_cad deletes them with the selection "
      "(its batch file keeps blocks out with #ht10)");
  add(notChosen, " solid(s) of kinds not chosen with -k left as they are");
  add(count.unknownShape,
      " circle solid(s) left as they are: their shape code is none of 100 (full), 0 (sector), "
      "5 (segment) and -1 (outside)");
  add(jg.EntSldEN(), " se solid(s) left as they are (they are never converted)");
  return note;
}

namespace {
// Both UTF-16 byte orders report one name; Ansi, and any value outside the listed ones, fall
// through to the name AnsiCodePageName returns.
std::string EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return "utf-8";
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
      return "utf-16";
    case TextEncoding::Ansi:
      break;
  }
  return AnsiCodePageName();
}
}  // namespace

// Why a chosen solid is left as it is (ConversionResult::kept).
const char* const kKeptReason =
    "every triangle or quadrilateral they would make has two corners in one place";

// What the conversion would make under `choices`, kind by kind.
void PrintNewSolids(const TJGdata& jg, const ConversionChoices& choices) {
  const NewSolidCount count = CountNewSolids(jg, choices);
  // The divisions printed are the clamped value the conversion uses, not the number given on the
  // command line.
  const int32_t divisions = ClampDivisions(choices.divisions);
  char tolerance[32];
  // %g drops trailing zeros, so a tolerance of 0.050 prints as 0.05.
  std::snprintf(tolerance, sizeof tolerance, "%g", choices.tolerance);
  if (choices.byTolerance) {
    std::printf("divisions: fewest within %s mm on paper, at most %d\n", tolerance,
                static_cast<int>(divisions));
  } else {
    std::printf("divisions: %d\n", static_cast<int>(divisions));
  }
  // Each row refers into `count`, which lives until the function returns; both ring kinds follow
  // the single choices.rings flag.
  const struct {
    const char* key;
    bool chosen;
    const NewSolidCount::Kind& kind;
    const char* made;
  } kKinds[] = {
      {"full", choices.fullCircles, count.full, "triangles"},
      {"sector", choices.sectors, count.sector, "triangles"},
      {"segment", choices.segments, count.segment, "triangles"},
      {"outside", choices.outsideCircles, count.outside, "triangles"},
      {"so-ring", choices.rings, count.ringO, "quadrilaterals"},
      {"sg-ring", choices.rings, count.ringG, "quadrilaterals"},
  };
  for (const auto& k : kKinds) {
    if (!k.chosen) {
      std::printf("convert %s: not chosen\n", k.key);
    } else if (k.kind.triangles == 0 || k.kind.triangles == k.kind.newSolids) {
      std::printf(
          "convert %s: %lld solids into %lld %s\n", k.key, static_cast<long long>(k.kind.solids),
          static_cast<long long>(k.kind.newSolids),
          k.kind.newSolids > 0 && k.kind.triangles == k.kind.newSolids ? "triangles" : k.made);
    } else {
      // A ring's band whose quadrilaterals are partly written as triangles.
      std::printf("convert %s: %lld solids into %lld quadrilaterals and %lld triangles\n", k.key,
                  static_cast<long long>(k.kind.solids),
                  static_cast<long long>(k.kind.newSolids - k.kind.triangles),
                  static_cast<long long>(k.kind.triangles));
    }
  }
  std::printf("new-triangle-solids: %lld\n", static_cast<long long>(count.triangles));
  std::printf("new-quadrilateral-solids: %lld\n", static_cast<long long>(count.quadrilaterals));
  // Printed only when divisions are chosen by tolerance.
  if (choices.byTolerance) {
    std::printf("at-most-and-beyond-tolerance: %lld\n",
                static_cast<long long>(count.missedTolerance));
  }
  // The line appears only when some chosen solid is kept as it is.
  if (count.kept > 0) {
    std::printf("left-as-they-are: %lld (%s)\n", static_cast<long long>(count.kept), kKeptReason);
  }
  std::printf("answer-bytes-about: %lld\n", static_cast<long long>(count.answerBytes));
}

void PrintInfo(const TJGdata& jg) {
  // Every count is widened to long long so that a single %lld format prints each row.
  const struct {
    const char* key;
    long long value;
  } kCounts[] = {
      {"entities", jg.EntN()},
      {"lines", jg.EntLineN()},
      {"circles", jg.EntCircN()},
      {"arcs", jg.EntArcN()},
      {"texts", jg.EntTextN()},
      {"points", jg.EntPntN()},
      {"marks", jg.EntMarkN()},
      {"dimensions", jg.EntDimN()},
      {"blocks", jg.EntBlkN()},
      {"two-point-solids", jg.EntSld2N()},
      {"triangle-solids", jg.EntSld3N()},
      {"quadrilateral-solids", jg.EntSld4N()},
      {"circle-solids", jg.EntSldCN()},
      {"se-solids", jg.EntSldEN()},
      {"so-ring-solids", jg.EntSldON()},
      {"sg-ring-solids", jg.EntSldGN()},
  };
  // The encoding comes first, then the counts in the table's order, one "key: value" line each.
  std::printf("encoding: %s\n", EncodingName(jg.LoadedEncoding()).c_str());
  for (const auto& count : kCounts) std::printf("%s: %lld\n", count.key, count.value);
}
