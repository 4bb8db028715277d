// Tests of what the conversion counts: CountNewSolids and ConversionResult
// must be the "sl" lines the answer holds, the solids that would leave no
// piece are given back as they were, the warning before a huge answer, the
// estimate of the answer's size, and the buffer after Escape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/Conversion.h"
#include "drawing/JwwGaibu.h"
#include "tests/seeded_random.h"
#include "util/MyFunc.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;

std::unique_ptr<TJGdata> Model() {
  auto jg = std::make_unique<TJGdata>();
  jg->StopRequested = [] { return false; };
  jg->S_Init();
  return jg;
}

ConversionChoices Fixed(int32_t sep) {
  ConversionChoices c;
  c.divisions = sep;
  return c;
}

ConversionChoices ByTolerance(double tolerance, int32_t most = 999) {
  ConversionChoices c;
  c.byTolerance = true;
  c.tolerance = tolerance;
  c.divisions = most;
  return c;
}

using seeded_random::Random;

// The lines of the answer, split into words.
std::vector<std::vector<std::string>> AnswerWords(const TJGdata& jg) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(jg.t_Mem);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    lines.push_back(std::move(w));
  }
  return lines;
}

// What the answer draws of solids: "sl" lines of three corners (6 numbers)
// and of four (8), and circle and ring solid lines.
struct SolidLines {
  int64_t triangles = 0;
  int64_t quadrilaterals = 0;
  int64_t circleAndRingSolids = 0;
};

SolidLines CountSolidLines(const TJGdata& jg) {
  SolidLines n;
  for (const auto& w : AnswerWords(jg)) {
    if (w.empty()) continue;
    if (w[0] == "sl" && w.size() == 7) ++n.triangles;
    if (w[0] == "sl" && w.size() == 9) ++n.quadrilaterals;
    if (w[0] == "sc" || w[0] == "so" || w[0] == "sg") ++n.circleAndRingSolids;
  }
  return n;
}

// A drawing of `solids` circle and ring solids of every kind, mixing
// ordinary ones with those whose pieces lose corners: whole turns of
// segments (the chord's midpoint is the start point), spans of 0, rings of
// inner radius 0 (their quadrilaterals are triangles), start angles so large
// that a step adds nothing, radii so small that neighbouring rim points
// coincide at many divisions, whole turns less a sliver and flat curves. Every solid is one the
// writer writes back as a circle or ring solid (radius and flattening above 1e-10, a ring's inner
// radius inside it) unless it has an inner radius of 0.
void AddSolids(TJGdata& jg, Random& random, int solids) {
  constexpr int32_t kShapes[] = {100, 0, 5, -1};
  for (int i = 0; i < solids; ++i) {
    const int kind = random.Pick(6);  // 0..3 a circle solid's shape, 4 "so", 5 "sg"
    const double cx = random.Uniform(-1000, 1000), cy = random.Uniform(-1000, 1000);
    double r = random.LogUniform(1, 5000);
    double he = random.Pick(3) == 0 ? random.Uniform(0.2, 3) : 1;
    const double ka = random.Uniform(-kPi, kPi);
    double sa = random.Uniform(-kTurn, kTurn);
    double da = random.Uniform(-kTurn, kTurn);
    double ri = r * random.Uniform(0.1, 0.9);
    switch (random.Pick(8)) {
      case 0:  // a whole turn, or two
        da = (random.Pick(2) == 0 ? 1 : -1) * kTurn * (1 + random.Pick(2));
        break;
      case 1:
        da = 0;
        break;
      case 2:
        ri = 0;
        break;
      case 3:  // round: the tolerance of an ellipse is not planned at such a start
        sa = 1e17;
        he = 1;
        break;
      case 4:  // neighbouring rim points closer than 1e-10 at hundreds of divisions
        r = random.LogUniform(2e-9, 5e-8);
        ri = r / 2;
        he = 1;
        break;
      case 5:  // a whole turn less a sliver: a segment's apex all but on its rim
        da = (random.Pick(2) == 0 ? 1 : -1) * (kTurn - random.LogUniform(1e-13, 1e-6));
        break;
      case 6:  // all but flat
        he = random.LogUniform(1e-9, 1e-6);
        break;
      default:  // ordinary
        break;
    }
    // Read as the host writes them: the reader keeps a ring of inner radius
    // 0, which no appender would.
    std::u16string line = kind < 4 ? u"sc" : kind == 4 ? u"so" : u"sg";
    for (const double v : {cx, cy, r, he, ka, sa, da}) {
      line += u' ';
      line += FloatToText(v);
    }
    line += u' ';
    line += kind < 4 ? IntToText(kShapes[kind]) : FloatToText(ri);
    if (random.Pick(4) == 0) {
      std::u16string colour = u"lc";
      colour += IntToText(1 + random.Pick(8));
      jg.ReadTempLine(colour);
    }
    jg.ReadTempLine(line);
    if (i % 16 == 0) jg.A_Line(i, 0, i, 1);
  }
}

// The counts before OK (CountNewSolids), the counts of the conversion and the
// solids of the answer are one and the same, at a count and by tolerance: a
// piece the writer drops is not counted, a quadrilateral written as a
// triangle is counted as a triangle, and a solid given back as it was is
// counted apart.
TEST(ConversionCounts, CountsAreTheSolidLinesOfTheAnswer) {
  struct Case {
    const char* name;
    ConversionChoices choices;
  };
  ConversionChoices ringsAndSegments = Fixed(3);
  ringsAndSegments.fullCircles = ringsAndSegments.sectors = ringsAndSegments.outsideCircles = false;
  const Case kCases[] = {
      {"fixed 3", Fixed(3)},
      {"fixed 24", Fixed(24)},
      {"fixed 999", Fixed(999)},
      {"segments and rings, fixed 3", ringsAndSegments},
      {"tolerance 0.05", ByTolerance(0.05)},
      {"tolerance 0.05, most 24", ByTolerance(0.05, 24)},
      {"tolerance 0.0001", ByTolerance(0.0001)},
  };
  for (const Case& c : kCases) {
    for (const uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + ", drawing " + std::to_string(seed));
      auto jg = Model();
      Random random(seed);
      AddSolids(*jg, random, 240);
      const ConvertibleCount convertible = CountConvertible(*jg, c.choices);
      const int64_t leftByChoice = convertible.notChosen + convertible.unknownShape +
                                   (c.choices.rings ? 0 : int64_t{jg->EntSldON()} + jg->EntSldGN());
      const NewSolidCount count = CountNewSolids(*jg, c.choices);
      const ConversionResult result = ConvertSolids(*jg, c.choices);
      ASSERT_TRUE(result.ok) << result.error;
      const SolidLines written = CountSolidLines(*jg);

      EXPECT_EQ(written.triangles, count.triangles);
      EXPECT_EQ(written.quadrilaterals, count.quadrilaterals);
      EXPECT_EQ(written.triangles, result.triangles);
      EXPECT_EQ(written.quadrilaterals, result.quadrilaterals);
      EXPECT_EQ(count.kept, result.kept);
      EXPECT_EQ(written.circleAndRingSolids, leftByChoice + result.kept);
      EXPECT_EQ(count.missedTolerance, result.missedTolerance);

      // Kind by kind, the counts add up to the totals and to what was chosen.
      int64_t triangles = 0, quadrilaterals = 0, kept = 0, solids = 0;
      for (const NewSolidCount::Kind* kind : {&count.full, &count.sector, &count.segment,
                                              &count.outside, &count.ringO, &count.ringG}) {
        triangles += kind->triangles;
        quadrilaterals += kind->newSolids - kind->triangles;
        kept += kind->kept;
        solids += kind->solids + kind->kept;
      }
      EXPECT_EQ(count.triangles, triangles);
      EXPECT_EQ(count.quadrilaterals, quadrilaterals);
      EXPECT_EQ(count.kept, kept);
      EXPECT_EQ(convertible.circleSolids + convertible.ringSolids, solids);
      // The drawings hold what the test is about.
      EXPECT_GT(count.kept, 0);
      if (c.choices.rings) {
        EXPECT_GT(count.ringO.triangles + count.ringG.triangles, 0);
      }
    }
  }
}

// A solid that would leave no piece in the answer is written back as it
// was, in its place among the others, and counted apart; a kept ring keeps
// its place among the rings too when others of its kind are converted.
TEST(ConversionCounts, SolidWithNoPieceLeftIsWrittenBackInItsPlace) {
  struct Case {
    const char* name;
    const char* kept;  // the solid left as it was, as the answer writes it
  };
  const Case kCases[] = {
      {"full circle of span 0", "sc 5 6 10 1 0 0.5 0 100"},
      {"sector of span 0", "sc 5 6 10 1 0.3 2 0 0"},
      {"segment of span 0", "sc 5 6 10 0.5 0 1 0 5"},
      {"outside of span 0", "sc 5 6 10 1 0 1 0 -1"},
      {"sector whose steps add nothing to its start", "sc 5 6 10 1 0 1E17 3 0"},
      {"full circle whose steps add nothing to its start", "sc 5 6 10 1 0 -1E17 6 100"},
      {"so ring of span 0", "so 5 6 10 1 0 1 0 4"},
      {"sg ring of span 0", "sg 5 6 10 0.5 0 1 0 4"},
      {"so ring whose steps add nothing to its start", "so 5 6 10 1 0 1E17 6 4"},
  };
  const ConversionChoices kChoices[] = {Fixed(3), Fixed(24), ByTolerance(0.05)};
  for (const Case& c : kCases) {
    for (const ConversionChoices& choices : kChoices) {
      SCOPED_TRACE(std::string(c.name) + (choices.byTolerance ? ", by tolerance" : ", fixed ") +
                   (choices.byTolerance ? "" : std::to_string(choices.divisions)));
      // Between converted solids of its kind, and a line on either side.
      const std::string keyword = std::string(c.kept).substr(0, 2);
      const std::string other =
          keyword == "sc" ? "sc 50 0 10 1 0 0 3 0" : keyword + " 50 0 10 1 0 0 3 4";
      auto jg = Model();
      for (const std::string& line :
           {std::string(" 0 0 1 1"), other, std::string(c.kept), other, std::string(" 2 2 3 3")}) {
        jg->ReadTempLine(std::u16string(line.begin(), line.end()));
      }
      const NewSolidCount count = CountNewSolids(*jg, choices);
      EXPECT_EQ(1, count.kept);
      const ConversionResult result = ConvertSolids(*jg, choices);
      ASSERT_TRUE(result.ok) << result.error;
      EXPECT_EQ(1, result.kept);
      EXPECT_EQ(count.triangles, result.triangles);
      EXPECT_EQ(count.quadrilaterals, result.quadrilaterals);

      // What the answer draws, in order: the line, the first converted
      // solid's pieces, the kept solid as it was, the second's pieces, the
      // other line.
      std::vector<std::string> drawn;
      for (const auto& w : AnswerWords(*jg)) {
        const bool line =
            w.size() == 4 && w[0].find_first_not_of("-.0123456789") == std::string::npos;
        if (!line &&
            (w.empty() || (w[0] != "sl" && w[0] != "sc" && w[0] != "so" && w[0] != "sg"))) {
          continue;  // attributes
        }
        std::string text;
        for (const std::string& word : w) text += (text.empty() ? "" : " ") + word;
        if (w[0] == "sl") text = w.size() == 7 ? "triangle" : "quadrilateral";
        drawn.push_back(text);
      }
      const int64_t pieces = (result.triangles + result.quadrilaterals) / 2;
      ASSERT_GT(pieces, 0);
      const std::string piece = keyword == "sc" ? "triangle" : "quadrilateral";
      std::vector<std::string> expected{"0 0 1 1"};
      expected.insert(expected.end(), static_cast<size_t>(pieces), piece);
      expected.push_back(c.kept);
      expected.insert(expected.end(), static_cast<size_t>(pieces), piece);
      expected.push_back("2 2 3 3");
      EXPECT_EQ(expected, drawn);
    }
  }
}

// More than a million new solids, or an answer of more than 500 MB, is
// worth a warning; exactly that much is not.
TEST(ConversionCounts, HugeOnlyBeyondTheLimits) {
  struct Case {
    int64_t triangles, quadrilaterals, answerBytes;
    bool huge;
  };
  const Case kCases[] = {
      {kHugeNewSolids, 0, 1000, false},    {kHugeNewSolids + 1, 0, 1000, true},
      {0, kHugeNewSolids, 1000, false},    {600'000, 400'000, 1000, false},
      {600'000, 400'001, 1000, true},      {10, 0, kHugeAnswerBytes, false},
      {10, 0, kHugeAnswerBytes + 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.triangles) + " " + std::to_string(c.quadrilaterals) + " " +
                 std::to_string(c.answerBytes));
    NewSolidCount count;
    count.triangles = c.triangles;
    count.quadrilaterals = c.quadrilaterals;
    count.answerBytes = c.answerBytes;
    EXPECT_EQ(c.huge, count.Huge());
  }
  // Counted from a drawing: 1,000,000 triangles exactly, then one fan more.
  for (const int64_t circles : {int64_t{1'000'000 / 250}, int64_t{1'000'000 / 250 + 1}}) {
    auto jg = Model();
    for (int64_t i = 0; i < circles; ++i) {
      jg->A_SolidC(static_cast<double>(i), 0, 10, 1, 0, 0, kTurn, 100);
    }
    const NewSolidCount count = CountNewSolids(*jg, Fixed(250));
    EXPECT_EQ(circles * 250, count.triangles);
    EXPECT_EQ(circles * 250 > kHugeNewSolids, count.Huge());
  }
}

// The estimate of the answer's size counts a quadrilateral's eight numbers:
// on a drawing of rings alone it is within 5 % of the answer.
TEST(ConversionCounts, AnswerSizeEstimateOfRings) {
  const ConversionChoices kChoices[] = {Fixed(3), Fixed(24), Fixed(200), ByTolerance(0.05)};
  for (const ConversionChoices& choices : kChoices) {
    SCOPED_TRACE(choices.byTolerance ? std::string("by tolerance")
                                     : std::to_string(choices.divisions));
    auto jg = Model();
    Random random(11);
    for (int i = 0; i < 1000; ++i) {
      const double r = random.LogUniform(10, 5000);
      const double cx = random.Uniform(-1e4, 1e4), cy = random.Uniform(-1e4, 1e4);
      const double sa = random.Uniform(0, kTurn), da = random.Uniform(0.1, kTurn);
      if (random.Pick(2) == 0) {
        jg->A_SolidO(cx, cy, r, 1, 0, sa, da, r * random.Uniform(0.2, 0.9));
      } else {
        jg->A_SolidG(cx, cy, r, random.Uniform(0.3, 1), 0, sa, da, r * random.Uniform(0.2, 0.9));
      }
    }
    const NewSolidCount count = CountNewSolids(*jg, choices);
    ASSERT_GT(count.quadrilaterals, 0);
    ASSERT_EQ(0, count.triangles);
    ASSERT_TRUE(ConvertSolids(*jg, choices).ok);
    const auto bytes = static_cast<double>(jg->AnswerBytes().size());
    EXPECT_NEAR(1.0, static_cast<double>(count.answerBytes) / bytes, 0.05)
        << count.answerBytes << " estimated, " << bytes << " written";
  }
}

// Escape held while the answer is written: the conversion is interrupted and
// its buffer holds nothing, not even the closing layer lines, so that no
// answer can be saved from it.
TEST(ConversionCounts, EscapeLeavesTheAnswerBufferEmpty) {
  for (const int heldFromPoll : {1, 2, 3}) {
    SCOPED_TRACE(heldFromPoll);
    // Read in layer 5 of group 3, which the writer states again at its end.
    auto jg = std::make_unique<TJGdata>();
    int polls = 0;
    jg->StopRequested = [&polls, heldFromPoll] { return ++polls >= heldFromPoll; };
    jg->ReadTempLine(u"lg3");
    jg->ReadTempLine(u"ly5");
    for (int i = 0; i < 250; ++i) jg->A_SolidC(i, 0, 1, 1, 0, 0, 1, 100);
    jg->S_Init();
    const ConversionResult result = ConvertSolids(*jg, Fixed(3));
    EXPECT_EQ(heldFromPoll, polls);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.interrupted);
    EXPECT_TRUE(jg->t_Mem.empty()) << jg->t_Mem;
    EXPECT_EQ(0, jg->t_MemN);
    EXPECT_EQ("hq\r\n", jg->AnswerBytes());
  }
}

}  // namespace
