// Tests of ConvertSolids: the fans and bands it builds, what it withdraws,
// the answer it leaves in the buffer, and that the answer reads back as the
// model that was written.
#include "app/Conversion.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/AnswerFile.h"
#include "drawing/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

// A model as the dialog has it before the conversion: lines read, writer reset.
std::unique_ptr<TJGdata> Model(std::initializer_list<std::u16string_view> lines = {}) {
  auto jg = std::make_unique<TJGdata>();
  jg->StopRequested = [] { return false; };
  for (std::u16string_view line : lines) jg->ReadTempLine(line);
  jg->S_Init();
  return jg;
}

ConversionChoices Choices(int32_t sep, bool ch1 = true, bool ch2 = true, bool ch3 = true,
                          bool ch4 = true, bool ch5 = true) {
  ConversionChoices c;
  c.divisions = sep;
  c.fullCircles = ch1;
  c.sectors = ch2;
  c.segments = ch3;
  c.outsideCircles = ch4;
  c.rings = ch5;
  return c;
}

struct Xy {
  double x, y;
};

Xy Rim(double cx, double cy, double r, double he, double ka, double t) {
  // Written out here rather than through EllipsePoint, so that a swapped
  // argument order in the conversion shows.
  const double x0 = r * std::cos(t), y0 = r * he * std::sin(t);
  return {cx + x0 * std::cos(ka) - y0 * std::sin(ka), cy + x0 * std::sin(ka) + y0 * std::cos(ka)};
}

// ASCII as it is, everything else as \uXXXX.
std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

// The first word of each answer line that draws something, in order, with
// "sl" split by its number count into "sl2", "sl3" and "sl4"; attribute
// lines are left out. Circle solids of a shape code the host does not know
// are left out too: whether they pass through is the writer's business.
std::vector<std::string> DrawnKinds(const TJGdata& jg) {
  std::vector<std::string> kinds;
  for (const std::u16string& line16 : jg.OutputLines()) {
    std::istringstream in(Narrow(line16));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;
    const std::string& k = words[0];
    if (k == "sl") {
      kinds.push_back("sl" + std::to_string((words.size() - 1) / 2));
    } else if (k == "sc" && words.size() == 9 && words[8] != "100" && words[8] != "0" &&
               words[8] != "5" && words[8] != "-1") {
      continue;
    } else if (k == "hd" || k == "sc" || k == "se" || k == "so" || k == "sg" || k == "ci" ||
               k == "pt" || k == "ch") {
      kinds.push_back(k);
    } else if (words.size() == 4 &&
               (std::isdigit(static_cast<unsigned char>(k[0])) || k[0] == '-' || k[0] == '.')) {
      kinds.push_back("line");
    }
  }
  return kinds;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tamsu-conversion-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// ---------------------------------------------------------------------------

TEST(Conversion, FanApexForEachKind) {
  struct Case {
    const char* name;
    double cx, cy, r, he, ka, sa, da;
    int32_t fl;
    double apexX, apexY;
  };
  const Case kCases[] = {
      {"full circle: the centre", 2, 3, 1, 1, 0, 0, 2 * kPi, 100, 2, 3},
      {"sector: the centre", -4, 7, 5, 0.5, 0.3, 0.2, 1.0, 0, -4, 7},
      {"segment of a quarter: the chord's midpoint", 0, 0, 1, 1, 0, 0, kPi / 2, 5, 0.5, 0.5},
      {"segment of a half: the centre", 0, 0, 1, 1, 0, 0, kPi, 5, 0, 0},
      // S = (10, 22) and E = (9, 20): flattening and tilt both count.
      {"tilted flat segment", 10, 20, 2, 0.5, kPi / 2, 0, kPi / 2, 5, 9.5, 21},
      {"outside of a quarter: the tangent corner", 0, 0, 1, 1, 0, 0, kPi / 2, -1, 1, 1},
      {"outside of a half: parallel tangents give the centre", 0, 0, 1, 1, 0, 0, kPi, -1, 0, 0},
      {"outside, tilted by a quarter", 100, 50, 2, 1, kPi / 2, 0, kPi / 2, -1, 98, 52},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto jg = Model();
    jg->A_SolidC(c.cx, c.cy, c.r, c.he, c.ka, c.sa, c.da, c.fl);
    ASSERT_EQ(1, jg->EntSldCN());
    const ConversionResult result = ConvertSolids(*jg, Choices(6));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(6, result.triangles);
    ASSERT_EQ(6, jg->EntSld3N());
    for (int k = 0; k < 6; ++k) {
      const TJwwEntSld3& t = jg->EntSld3[k];
      EXPECT_NEAR(c.apexX, t.x3, 1e-12) << "triangle " << k;
      EXPECT_NEAR(c.apexY, t.y3, 1e-12) << "triangle " << k;
      const Xy p = Rim(c.cx, c.cy, c.r, c.he, c.ka, c.sa + c.da * k / 6);
      const Xy q = Rim(c.cx, c.cy, c.r, c.he, c.ka, c.sa + c.da * (k + 1) / 6);
      EXPECT_NEAR(p.x, t.x1, 1e-12);
      EXPECT_NEAR(p.y, t.y1, 1e-12);
      EXPECT_NEAR(q.x, t.x2, 1e-12);
      EXPECT_NEAR(q.y, t.y2, 1e-12);
      if (k > 0) {  // each rim point is handed on unchanged
        EXPECT_EQ(jg->EntSld3[k - 1].x2, t.x1);
        EXPECT_EQ(jg->EntSld3[k - 1].y2, t.y1);
      }
    }
  }
}

TEST(Conversion, RimParameterGrowsByRepeatedAddition) {
  // For a full turn in 24 steps, sa + k * step and the running sum differ in
  // their last bits at several k; the rim points must follow the running sum.
  auto jg = Model();
  jg->A_SolidC(0, 0, 1000, 1, 0, 0, 2 * kPi, 100);
  ASSERT_TRUE(ConvertSolids(*jg, Choices(24)).ok);
  ASSERT_EQ(24, jg->EntSld3N());
  const double step = 2 * kPi / 24;
  double t = 0;
  int differing = 0;
  for (int k = 0; k < 24; ++k) {
    t += step;
    double x = 0, y = 0;
    EllipsePoint(x, y, 0, 0, 1000, 1, 0, t);
    EXPECT_EQ(x, jg->EntSld3[k].x2) << "step " << k;
    EXPECT_EQ(y, jg->EntSld3[k].y2) << "step " << k;
    double mx = 0, my = 0;
    EllipsePoint(mx, my, 0, 0, 1000, 1, 0, step * (k + 1));
    differing += (mx != x || my != y);
  }
  EXPECT_GT(differing, 0) << "the case no longer tells the two ways apart";
}

TEST(Conversion, ZeroAndNegativeSpans) {
  struct Case {
    double da;
    bool clockwise;
  };
  for (const Case& c : {Case{0, false}, Case{-kPi / 2, true}, Case{kPi / 2, false}}) {
    SCOPED_TRACE(c.da);
    auto jg = Model();
    jg->A_SolidC(0, 0, 1, 1, 0, 0, c.da, 0);
    const ConversionResult result = ConvertSolids(*jg, Choices(3));
    ASSERT_TRUE(result.ok);
    if (c.da == 0) {
      // Every triangle would have its rim corners in one place: the solid
      // is left as it was, its entry kept.
      EXPECT_EQ(0, jg->EntSld3N());
      EXPECT_EQ(1, result.kept);
      EXPECT_EQ(kKindSolidC, jg->EntNo[0].yn);
      continue;
    }
    ASSERT_EQ(3, jg->EntSld3N());
    for (const TJwwEntSld3& t : jg->EntSld3) {
      // The turn from the start point to the end point seen from the centre.
      const double cross = t.x1 * t.y2 - t.y1 * t.x2;
      EXPECT_EQ(c.clockwise, cross < 0);
    }
  }
}

TEST(Conversion, DivisionCountSetsTheFan) {
  struct Case {
    int32_t divisions;
    int32_t triangles;
  };
  // Counts outside 3..999 are brought into the range, as the dialog does.
  const Case kCases[] = {{3, 3}, {999, 999}, {24, 24}, {2, 3}, {-5, 3}, {1000, 999}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.divisions);
    auto jg = Model();
    jg->A_Line(0, 0, 1, 1);
    jg->A_SolidC(0, 0, 1, 1, 0, 0, 2 * kPi, 100);
    jg->A_SolidC(5, 5, 1, 1, 0, 0, kPi, 0);
    ASSERT_TRUE(ConvertSolids(*jg, Choices(c.divisions)).ok);
    ASSERT_EQ(2 * c.triangles, jg->EntSld3N());
    ASSERT_EQ(3 + 2 * c.triangles, jg->EntN());
    // Each fan follows the withdrawn entry of its solid.
    for (int32_t fan = 0; fan < 2; ++fan) {
      const int32_t withdrawn = 1 + fan * (1 + c.triangles);
      EXPECT_EQ(kKindRemoved, jg->EntNo[withdrawn].yn);
      for (int32_t k = 0; k < c.triangles; ++k) {
        EXPECT_EQ(kKindSolid3, jg->EntNo[withdrawn + 1 + k].yn);
        ASSERT_EQ(fan * c.triangles + k, jg->EntNo[withdrawn + 1 + k].no);
      }
    }
    EXPECT_EQ(5, jg->EntSld3[c.triangles].x3) << "the second fan follows the first";
  }
}

TEST(Conversion, ChosenKindsAreWithdrawnOthersKeepTheirEntries) {
  struct Case {
    const char* name;
    ConversionChoices choices;
    bool converted[5];  // fl 100, 0, 5, -1, 7
    bool rings;
  };
  const Case kCases[] = {
      {"all", Choices(3), {true, true, true, true, false}, true},
      {"full unticked", Choices(3, false), {false, true, true, true, false}, true},
      {"sector unticked", Choices(3, true, false), {true, false, true, true, false}, true},
      {"segment unticked", Choices(3, true, true, false), {true, true, false, true, false}, true},
      {"outside unticked",
       Choices(3, true, true, true, false),
       {true, true, true, false, false},
       true},
      {"rings unticked",
       Choices(3, true, true, true, true, false),
       {true, true, true, true, false},
       false},
      {"rings only",
       Choices(3, false, false, false, false, true),
       {false, false, false, false, false},
       true},
      // Each circle kind alone: the other three boxes off must not switch it off too.
      {"full only",
       Choices(3, true, false, false, false, false),
       {true, false, false, false, false},
       false},
      {"sector only",
       Choices(3, false, true, false, false, false),
       {false, true, false, false, false},
       false},
      {"segment only",
       Choices(3, false, false, true, false, false),
       {false, false, true, false, false},
       false},
      {"outside only",
       Choices(3, false, false, false, true, false),
       {false, false, false, true, false},
       false},
  };
  const int32_t kFl[5] = {100, 0, 5, -1, 7};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto jg = Model();
    for (int32_t fl : kFl) jg->A_SolidC(0, 0, 1, 1, 0, 0, kPi, fl == 7 ? 0 : fl);
    jg->EntSldC.Settled()[4].fl =
        7;  // the appender refuses unknown shape codes; the reader keeps them
    jg->A_SolidO(0, 0, 2, 1, 0, 0, kPi, 1);
    jg->A_SolidG(0, 0, 2, 1, 0, 0, kPi, 1);
    jg->A_SolidD(9, 9, 1, 1, 0, 0, kPi, 100);

    const ConversionResult result = ConvertSolids(*jg, c.choices);
    ASSERT_TRUE(result.ok);
    // A converted solid's entry is withdrawn, keeping its index, and followed
    // by its fan or band; the others keep their entries. What is not
    // converted is written back in its place, each fan and band in its solid's.
    std::vector<std::pair<int32_t, int32_t>> entries;  // kind, and index for the old ones
    std::vector<std::string> drawn = {"hd"};
    int chosen = 0;
    for (int i = 0; i < 5; ++i) {
      entries.emplace_back(c.converted[i] ? kKindRemoved : kKindSolidC, i);
      if (c.converted[i]) {
        entries.insert(entries.end(), 3, {kKindSolid3, -1});
        drawn.insert(drawn.end(), 3, "sl3");
      } else if (i < 4) {
        drawn.push_back("sc");
      }
      chosen += c.converted[i];
    }
    for (const auto& [kind, name] : {std::pair{kKindSolidO, "so"}, std::pair{kKindSolidG, "sg"}}) {
      entries.emplace_back(c.rings ? kKindRemoved : kind, 0);
      if (c.rings) {
        entries.insert(entries.end(), 3, {kKindSolid4, -1});
        drawn.insert(drawn.end(), 3, "sl4");
      } else {
        drawn.push_back(name);
      }
    }
    entries.emplace_back(kKindSolidE, 0);  // se solids are never converted
    drawn.push_back("se");
    ASSERT_EQ(static_cast<int32_t>(entries.size()), jg->EntN());
    for (size_t j = 0; j < entries.size(); ++j) {
      EXPECT_EQ(entries[j].first, jg->EntNo[j].yn) << "entry " << j;
      if (entries[j].second >= 0) {
        EXPECT_EQ(entries[j].second, jg->EntNo[j].no) << "entry " << j;
      }
    }
    EXPECT_EQ(5, jg->EntSldCN()) << "circle solids stay in their array";
    EXPECT_EQ(c.rings ? 0 : 1, jg->EntSldON());
    EXPECT_EQ(c.rings ? 0 : 1, jg->EntSldGN());
    EXPECT_EQ(3 * chosen, result.triangles);
    EXPECT_EQ(c.rings ? 6 : 0, result.quadrilaterals);
    // The arrays hold exactly the solids made, no more.
    EXPECT_EQ(3 * chosen, jg->EntSld3N());
    EXPECT_EQ(c.rings ? 6 : 0, jg->EntSld4N());
    EXPECT_EQ(8 + 3 * chosen + (c.rings ? 6 : 0), jg->EntN());
    EXPECT_EQ(drawn, DrawnKinds(*jg));
  }
}

TEST(Conversion, RingBandsNumberedSoFirstThenSg) {
  auto jg = Model();
  jg->A_Solid3(0, 0, 1, 0, 0, 1);                   // an old triangle keeps index 0
  jg->A_Solid4(0, 0, 1, 0, 1, 1, 0, 1);             // an old quadrilateral keeps index 0
  jg->A_SolidG(100, 0, 10, 0.5, 0, 0, 2 * kPi, 8);  // band 2 although it comes first
  jg->A_SolidO(0, 0, 4, 1, 0, 0, kPi, 2);           // band 0
  jg->A_SolidO(50, 0, 4, 1, 0, 0, kPi, 2);          // band 1
  jg->A_SolidC(0, 0, 1, 1, 0, 0, kPi, 0);
  const ConversionResult result = ConvertSolids(*jg, Choices(4));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(12, result.quadrilaterals);
  ASSERT_EQ(13, jg->EntSld4N());
  ASSERT_EQ(5, jg->EntSld3N());

  EXPECT_EQ(kKindSolid3, jg->EntNo[0].yn);
  EXPECT_EQ(0, jg->EntNo[0].no);
  EXPECT_EQ(kKindSolid4, jg->EntNo[1].yn);
  EXPECT_EQ(0, jg->EntNo[1].no);
  EXPECT_EQ(1, jg->EntSld3[0].x2);
  EXPECT_EQ(1, jg->EntSld4[0].x3);
  // Entries: each band or fan after the withdrawn entry of its solid, so the
  // sg ring's band 2 (quadrilaterals 9 to 12) comes first.
  ASSERT_EQ(6 + 4 + 12, jg->EntN());
  struct Run {
    int32_t withdrawn, kind, first;
  };
  for (const Run& run : {Run{2, kKindSolid4, 9}, Run{7, kKindSolid4, 1}, Run{12, kKindSolid4, 5},
                         Run{17, kKindSolid3, 1}}) {
    EXPECT_EQ(kKindRemoved, jg->EntNo[run.withdrawn].yn) << run.withdrawn;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(run.kind, jg->EntNo[run.withdrawn + 1 + k].yn) << run.withdrawn;
      EXPECT_EQ(run.first + k, jg->EntNo[run.withdrawn + 1 + k].no) << run.withdrawn;
    }
  }
  struct Band {
    int first;
    double outerStartX, innerStartX;
  };
  for (const Band& b : {Band{1, 4, 2}, Band{5, 54, 52}, Band{9, 110, 108}}) {
    EXPECT_NEAR(b.outerStartX, jg->EntSld4[b.first].x1, 1e-12);
    EXPECT_NEAR(b.innerStartX, jg->EntSld4[b.first].x2, 1e-12);
  }
  // Corners run outer start, inner start, inner end, outer end.
  const TJwwEntSld4& q = jg->EntSld4[1];  // so at (0,0), r 4, ri 2, steps of pi/4
  EXPECT_NEAR(2 * std::cos(kPi / 4), q.x3, 1e-12);
  EXPECT_NEAR(2 * std::sin(kPi / 4), q.y3, 1e-12);
  EXPECT_NEAR(4 * std::cos(kPi / 4), q.x4, 1e-12);
  EXPECT_NEAR(4 * std::sin(kPi / 4), q.y4, 1e-12);
  EXPECT_EQ(jg->EntSld4[1].x4, jg->EntSld4[2].x1) << "rim points are handed on";
  EXPECT_EQ(jg->EntSld4[1].x3, jg->EntSld4[2].x2);
}

TEST(Conversion, InnerFlatteningOfRingSolids) {
  struct Case {
    const char* name;
    bool sgKind;
    double cr, he, ri;
    double expected;
  };
  const Case kCases[] = {
      {"sg: band equally wide", true, 10, 0.5, 8, 0.375},
      {"sg: formula gives -0.25, so he", true, 10, 0.5, 4, 0.5},
      {"sg: formula gives exactly 0, so he", true, 10, 0.5, 5, 0.5},
      {"sg: round ring stays round", true, 10, 1, 3, 1},
      {"sg: inner radius 0 takes he", true, 10, 0.5, 0, 0.5},
      {"sg: inner radius 0 of a round ring", true, 10, 1, 0, 1},
      {"so: always he", false, 10, 0.5, 8, 0.5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TJwwEntSldD ring;
    ring.cr = c.cr;
    ring.he = c.he;
    ring.ri = c.ri;
    ring.da = 2 * kPi;
    EXPECT_EQ(c.expected, RingInnerFlattening(ring, c.sgKind));

    // And the band's inner curve passes (0, ri * hi) a quarter turn on.
    auto jg = Model();
    if (c.sgKind) {
      jg->EntSldG.push_back(ring);
      jg->SetEntNo(kKindSolidG, 0);
    } else {
      jg->EntSldO.push_back(ring);
      jg->SetEntNo(kKindSolidO, 0);
    }
    ASSERT_TRUE(ConvertSolids(*jg, Choices(4)).ok);
    ASSERT_EQ(4, jg->EntSld4N());
    const TJwwEntSld4& first = jg->EntSld4[0];
    EXPECT_NEAR(0, first.x3, 1e-12);
    EXPECT_NEAR(c.ri * c.expected, first.y3, 1e-12);
    for (const TJwwEntSld4& q : jg->EntSld4) {
      EXPECT_TRUE(std::isfinite(q.x2) && std::isfinite(q.y2) && std::isfinite(q.x3) &&
                  std::isfinite(q.y3));
    }
  }
}

TEST(Conversion, NewSolidsCopyAttributesAndColourOfTheirSource) {
  TJwwEntAttr at;
  at.IPNo = 3;
  at.LGrp = 2;
  at.Lay = 11;
  at.Col = 10;
  at.Ltp = 4;
  at.Wid = 7;
  at.Attr = 5;
  auto jg = Model();
  jg->A_SCol(0x123456);
  jg->A_SolidC(at, 0, 0, 1, 1, 0, 0, kPi, 100);
  jg->A_SCol(0x654321);
  jg->A_SolidG(at, 0, 0, 2, 1, 0, 0, kPi, 1);
  jg->A_SCol(0);  // the attributes in force at conversion time play no part
  jg->A_Col(3, 0);
  ASSERT_TRUE(ConvertSolids(*jg, Choices(3)).ok);
  auto same = [&at](const TJwwEntAttr& a) {
    return a.IPNo == at.IPNo && a.LGrp == at.LGrp && a.Lay == at.Lay && a.Col == at.Col &&
           a.Ltp == at.Ltp && a.Wid == at.Wid && a.Attr == at.Attr;
  };
  for (const TJwwEntSld3& t : jg->EntSld3) {
    EXPECT_TRUE(same(t.att));
    EXPECT_EQ(0x123456, t.Color);
  }
  for (const TJwwEntSld4& q : jg->EntSld4) {
    EXPECT_TRUE(same(q.att));
    EXPECT_EQ(0x654321, q.Color);
  }
}

TEST(Conversion, FansAndBandsAreTheSameInAnyReadingOrder) {
  // The new solids are made as they are read; reading them backwards, out of
  // order or twice must give the bits reading them forwards gives.
  auto build = [] {
    auto jg = Model({u"sc 0 0 10 1 0 0 6.283185307179586 100", u"sc 5 5 3 0.5 0.3 1 2 0",
                     u"sc -4 2 7 0.8 0.1 0.2 1.5 5", u"sc 9 -3 2 1 0 0.4 1.1 -1",
                     // An sg ring whose inner flattening is its own, (8 * 0.9 - 8) / 6 + 1,
                     // not the outer one it falls back to.
                     u"so 0 0 10 0.5 0 0 6.283185307179586 4", u"sg 1 1 8 0.9 0.2 0.1 3 6"});
    EXPECT_TRUE(ConvertSolids(*jg, Choices(7)).ok);
    return jg;
  };
  auto forward = build();
  ASSERT_EQ(28, forward->EntSld3N());
  ASSERT_EQ(14, forward->EntSld4N());
  std::vector<TJwwEntSld3> triangles(forward->EntSld3.begin(), forward->EntSld3.end());
  std::vector<TJwwEntSld4> quadrilaterals(forward->EntSld4.begin(), forward->EntSld4.end());
  auto same3 = [](const TJwwEntSld3& a, const TJwwEntSld3& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.x3 == b.x3 &&
           a.y3 == b.y3 && a.Color == b.Color && a.att.Col == b.att.Col;
  };
  auto same4 = [](const TJwwEntSld4& a, const TJwwEntSld4& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.x3 == b.x3 &&
           a.y3 == b.y3 && a.x4 == b.x4 && a.y4 == b.y4 && a.Color == b.Color;
  };
  auto other = build();
  for (const int i : {27, 0, 13, 12, 12, 20, 3, 26, 6, 7}) {
    EXPECT_TRUE(same3(triangles[i], other->EntSld3[i])) << "triangle " << i;
  }
  for (const int i : {13, 0, 8, 7, 7, 1}) {
    EXPECT_TRUE(same4(quadrilaterals[i], other->EntSld4[i])) << "quadrilateral " << i;
  }
  // Stored for a change, they are the same records again.
  other->EntSld3.Settled();
  other->EntSld4.Settled();
  for (size_t i = 0; i < triangles.size(); ++i) EXPECT_TRUE(same3(triangles[i], other->EntSld3[i]));
  for (size_t i = 0; i < quadrilaterals.size(); ++i) {
    EXPECT_TRUE(same4(quadrilaterals[i], other->EntSld4[i]));
  }
  EXPECT_TRUE(forward->AnswerBytes() == other->AnswerBytes());
}

TEST(Conversion, WritingTheAnswerStoresNoNewSolid) {
  // The new solids are what a big drawing's memory would go to: the answer is
  // written from the solids they come from, and none of them is kept.
  auto jg = Model(
      {u"sc 0 0 10 1 0 0 6.283185307179586 100", u"sg 1 1 8 0.7 0.2 0.1 3 2", u"sl 0 0 1 0 1 1"});
  TempDir temp;
  ConversionResult result = ConvertSolidsInModel(*jg, Choices(24));
  ASSERT_TRUE(result.ok);
  std::string error;
  ASSERT_TRUE(WriteAnswerFile(
      *jg, temp.path() / "JWC_TEMP.TXT", [&] { return BuildAnswer(*jg, result); }, &error))
      << error;
  EXPECT_EQ(24u, jg->EntSld3.MadeCount());
  EXPECT_EQ(24u, jg->EntSld4.MadeCount());
  EXPECT_EQ(51u, jg->EntNo.size());
  EXPECT_EQ(51u, jg->EntNo.MadeCount()) << "the order list, new entries among the old, is made";

  // An entity appended afterwards follows them, as in an array of stored ones.
  jg->A_Solid3(0, 0, 5, 0, 5, 5);
  ASSERT_EQ(26, jg->EntSld3N());
  EXPECT_EQ(0u, jg->EntSld3.MadeCount());
  const TJwwEntNo last = jg->EntNo[jg->EntNo.size() - 1];
  EXPECT_EQ(kKindSolid3, last.yn);
  EXPECT_EQ(25, last.no);
  EXPECT_EQ(5.0, jg->EntSld3[25].x2);
}

TEST(Conversion, AnswerOrderAndStatusTexts) {
  auto jg = Model({
      u"lc1",
      u" 0 0 1 1",
      u"so 0 0 2 1 0 0 3 1",
      u"sc 0 0 1 1 0 0 3 100",
      u"sg 10 0 2 1 0 0 3 1",
      u"se 5 5 1 1 0 0 3 100",
      u"sc 9 9 1 1 0 0 3 7",
      u"pt 1 2",
  });
  std::vector<std::u16string> statuses;
  const ConversionResult result = ConvertSolids(
      *jg, Choices(3), [&statuses](std::u16string_view s) { statuses.emplace_back(s); });
  ASSERT_TRUE(result.ok);
  const std::vector<std::u16string> expectedStatuses = {std::u16string(kStatusCircleSolids),
                                                        std::u16string(kStatusRingSolids),
                                                        std::u16string(kStatusWriting)};
  EXPECT_EQ(expectedStatuses, statuses);
  // The circle solid with shape code 7 is not converted.
  EXPECT_EQ(kKindRemoved, jg->EntNo[1].yn);
  EXPECT_EQ(kKindSolidC, jg->EntNo[14].yn);
  // Each fan and band where its solid was.
  const std::vector<std::string> expected = {"hd",  "line", "sl4", "sl4", "sl4", "sl3", "sl3",
                                             "sl3", "sl4",  "sl4", "sl4", "se",  "pt"};
  EXPECT_EQ(expected, DrawnKinds(*jg));
  // The so ring's band before the sg ring's, though the sg ring came first.
  EXPECT_NEAR(2, jg->EntSld4[0].x1, 1e-12);
  EXPECT_NEAR(12, jg->EntSld4[3].x1, 1e-12);
  const std::vector<std::u16string> lines = jg->OutputLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(u"hd", lines.front());
}

TEST(Conversion, EachFanAndBandTakesItsSolidsPlace) {
  // Jw_cad paints in the order of the data: a white triangle laid over a red
  // circle solid masks part of it, and must still be drawn over its fan.
  const std::initializer_list<std::u16string_view> kInput = {
      u"lc2",
      u"sc 0 0 10 1 0 0 6.283185307179586 100",  // red disc
      u"lc10 16777215",
      u"sl 0 0 5 0 5 5",  // white mask over it
      u"lc3",
      u"sc 30 0 10 1 0 0 1.5 0",  // sector
      u"so 60 0 10 1 0 0 3 5",    // ring
      u" 0 0 1 1",
      u"sc 90 0 10 1 0 0 3 5",  // segment
      u"sg 120 0 10 0.5 0 0 3 8",
  };
  struct Case {
    const char* name;
    ConversionChoices choices;
    std::vector<std::string> drawn;
    std::vector<double> rimStarts;  // x of each fan's or band's first corner, in list order
  };
  const Case kCases[] = {
      {"all kinds",
       Choices(3),
       {"hd", "sl3", "sl3", "sl3", "sl3", "sl3", "sl3", "sl3", "sl4", "sl4", "sl4", "line", "sl3",
        "sl3", "sl3", "sl4", "sl4", "sl4"},
       {10, 40, 70, 100, 130}},
      // Sectors kept: the segment's fan is the second of EntSld3's new ones.
      {"sectors kept, rings kept",
       Choices(3, true, false, true, true, false),
       {"hd", "sl3", "sl3", "sl3", "sl3", "sc", "so", "line", "sl3", "sl3", "sl3", "sg"},
       {10, 100}},
      {"rings only",
       Choices(3, false, false, false, false, true),
       {"hd", "sc", "sl3", "sc", "sl4", "sl4", "sl4", "line", "sc", "sl4", "sl4", "sl4"},
       {70, 130}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto jg = Model(kInput);
    const int32_t sent = jg->EntN();
    const ConversionResult result = ConvertSolids(*jg, c.choices);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(c.drawn, DrawnKinds(*jg));
    EXPECT_EQ(sent + result.triangles + result.quadrilaterals, jg->EntN());

    // Each withdrawn entry is followed by the entries of its own fan or band,
    // in the order of rising step: the first new solid starts on the rim of
    // the solid that was withdrawn (at cx + 10, each solid having radius 10
    // and start angle 0).
    std::vector<TJwwEntNo> entries(jg->EntNo.begin(), jg->EntNo.end());
    std::vector<double> rimStarts;
    for (size_t j = 0; j < entries.size(); ++j) {
      if (entries[j].yn != kKindRemoved) continue;
      ASSERT_LT(j + 3, entries.size());
      const int32_t kind = entries[j + 1].yn;
      ASSERT_TRUE(kind == kKindSolid3 || kind == kKindSolid4) << "entry " << j + 1;
      rimStarts.push_back(kind == kKindSolid3 ? jg->EntSld3[entries[j + 1].no].x1
                                              : jg->EntSld4[entries[j + 1].no].x1);
      for (size_t k = 2; k <= 3; ++k) {
        EXPECT_EQ(kind, entries[j + k].yn) << "entry " << j + k;
        EXPECT_EQ(entries[j + k - 1].no + 1, entries[j + k].no) << "entry " << j + k;
      }
    }
    ASSERT_EQ(c.rimStarts.size(), rimStarts.size());
    for (size_t k = 0; k < rimStarts.size(); ++k) EXPECT_NEAR(c.rimStarts[k], rimStarts[k], 1e-9);
    // Read backwards and at random, the list is the list read forwards.
    for (size_t j = entries.size(); j-- > 0;) {
      EXPECT_EQ(entries[j].yn, jg->EntNo[j].yn) << j;
      EXPECT_EQ(entries[j].no, jg->EntNo[j].no) << j;
    }
    for (const size_t j : {size_t{5}, size_t{0}, entries.size() - 1, size_t{9}, size_t{1}}) {
      EXPECT_EQ(entries[j].yn, jg->EntNo[j].yn) << j;
      EXPECT_EQ(entries[j].no, jg->EntNo[j].no) << j;
    }
  }

  // The mask's own lines: its colour comes after the fan's and before the mask.
  auto jg = Model(kInput);
  ASSERT_TRUE(ConvertSolids(*jg, Choices(3)).ok);
  const std::vector<std::u16string> lines = jg->OutputLines();
  const auto at = [&lines](std::u16string_view line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  EXPECT_LT(at(u"lc2"), at(u"lc10 16777215"));
  EXPECT_EQ(at(u"lc10 16777215") + 1, at(u"sl 0 0 5 0 5 5"));
  EXPECT_EQ(at(u"lc2") + 4, at(u"lc10 16777215")) << "the red fan's three triangles between";
}

TEST(Conversion, StatusTextsEvenWhenNothingIsChosen) {
  auto jg = Model({u" 0 0 1 1", u"sc 0 0 1 1 0 0 3 100", u"so 0 0 2 1 0 0 3 1"});
  std::vector<std::u16string> statuses;
  const ConversionResult result =
      ConvertSolids(*jg, Choices(3, false, false, false, false, false),
                    [&statuses](std::u16string_view s) { statuses.emplace_back(s); });
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(3u, statuses.size());
  EXPECT_EQ(3, jg->EntN());
  EXPECT_EQ((std::vector<std::string>{"hd", "line", "sc", "so"}), DrawnKinds(*jg));
}

TEST(Conversion, ProgressEndsAtTheTotal) {
  auto jg = Model();
  for (int i = 0; i < 5000; ++i) jg->A_SolidC(i, 0, 1, 1, 0, 0, kPi, 100);
  for (int i = 0; i < 3000; ++i) jg->A_SolidO(i, 0, 2, 1, 0, 0, kPi, 1);
  std::vector<std::pair<int64_t, int64_t>> calls;
  ASSERT_TRUE(ConvertSolids(*jg, Choices(3), {}, [&calls](int64_t done, int64_t total) {
                calls.emplace_back(done, total);
              }).ok);
  ASSERT_FALSE(calls.empty());
  EXPECT_LT(calls.size(), 20u) << "progress must not be reported per solid";
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_LE(calls[i - 1].first, calls[i].first);
  EXPECT_EQ(8000, calls.back().first);
  EXPECT_EQ(8000, calls.back().second);
}

TEST(Conversion, RefusesResultsBeyondThirtyTwoBitCounts) {
  // 2 150 000 circle solids in 999 divisions make more triangles than a
  // 32-bit count holds: nothing may be converted and nothing written.
  auto jg = Model({u" 0 0 1 1"});
  jg->EntSldC.Settled().resize(2150000);
  jg->SendMem(u"left over");
  const ConversionResult result = ConvertSolids(*jg, Choices(999));
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(0, jg->t_MemN);
  EXPECT_TRUE(jg->t_Mem.empty());
  EXPECT_EQ(1, jg->EntN());
  EXPECT_EQ(0, jg->EntSld3N());
}

// ---------------------------------------------------------------------------
// Whole answers, compared with the hand-made files of tests/data/golden.

TEST(Conversion, GoldenAnswers) {
  struct Case {
    const char* name;
    ConversionChoices choices;
  };
  const Case kCases[] = {
      {"full-circle-and-ring", Choices(3)},
      {"segment-utf8", Choices(4, false, false, true, false, true)},
      {"nothing-chosen", Choices(24, true, false, false, false, false)},
  };
  const fs::path dir = fs::path(TAMSU_SOURCE_DIR) / "tests" / "data" / "golden";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto jg = Model();
    ASSERT_TRUE(jg->OpenTempFile(dir / (std::string(c.name) + ".in.txt")));
    jg->S_Init();
    ASSERT_TRUE(ConvertSolids(*jg, c.choices).ok);
    EXPECT_EQ(ReadBytes(dir / (std::string(c.name) + ".out.txt")), jg->AnswerBytes());
  }
}

// The answer written to the file as it is made is the buffered answer, byte
// for byte, whatever the size of the pieces it goes out in: the golden files
// and every Jw_cad fixture, at three division counts.
TEST(Conversion, AnswersWrittenAsBuiltAreTheBufferedAnswers) {
  const fs::path data = fs::path(TAMSU_SOURCE_DIR) / "tests" / "data";
  std::vector<fs::path> inputs;
  for (const char* name : {"full-circle-and-ring", "segment-utf8", "nothing-chosen"}) {
    inputs.push_back(data / "golden" / (std::string(name) + ".in.txt"));
  }
  for (const auto& entry : fs::directory_iterator(data / "jwcad")) {
    if (entry.path().extension() == ".txt") inputs.push_back(entry.path());
  }
  inputs.push_back(fs::path(TAMSU_SOURCE_DIR) / "samples" / "JWC_TEMP.TXT");
  TempDir temp;
  const fs::path out = temp.path() / "JWC_TEMP.TXT";
  for (const fs::path& input : inputs) {
    for (const int32_t sep : {3, 24, 999}) {
      auto buffered = Model();
      ASSERT_TRUE(buffered->OpenTempFile(input));
      buffered->S_Init();
      ASSERT_TRUE(ConvertSolids(*buffered, Choices(sep)).ok);
      const std::string want = buffered->AnswerBytes();
      for (const size_t piece : {size_t{1}, size_t{300}, size_t{1} << 20}) {
        SCOPED_TRACE(input.filename().string() + ", " + std::to_string(sep) +
                     " divisions, pieces of " + std::to_string(piece));
        auto jg = Model();
        ASSERT_TRUE(jg->OpenTempFile(input));
        jg->S_Init();
        jg->AnswerPieceBytes = piece;
        ConversionResult result = ConvertSolidsInModel(*jg, Choices(sep));
        ASSERT_TRUE(result.ok);
        std::string error;
        ASSERT_TRUE(WriteAnswerFile(
            *jg, out, [&] { return BuildAnswer(*jg, result); }, &error))
            << error;
        EXPECT_TRUE(ReadBytes(out) == want);
        EXPECT_EQ(buffered->t_MemN, jg->t_MemN);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Round trip: the answer, read back, holds the entities that were written.

// A number as the answer carries it: 15 significant digits.
std::string Digits15(double v) {
  if (v == 0) return "0";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

// One written entity in a form that survives the trip: the fields the
// answer states for its kind.
std::string Describe(const TJGdata& jg, const TJwwEntNo& entry) {
  std::string d = std::to_string(entry.yn);
  auto num = [&d](double v) { d += ' ' + Digits15(v); };
  auto att = [&d](const TJwwEntAttr& a, bool colour, bool lineType, bool width) {
    d +=
        " L" + std::to_string(a.LGrp) + "/" + std::to_string(a.Lay) + " z" + std::to_string(a.Attr);
    if (colour) d += " c" + std::to_string(a.Col);
    if (lineType) d += " t" + std::to_string(a.Ltp);
    if (width) d += " w" + std::to_string(a.Wid);
  };
  auto solidColour = [&d](const TJwwEntAttr& a, int32_t color) {
    d += a.Col == 10 ? " rgb" + std::to_string(color) : " c" + std::to_string(a.Col);
  };
  auto text = [&](const TJwwEntText& t) {
    d += " no" + std::to_string(t.no) + " cc" + std::to_string(t.cc) + " cn" + std::to_string(t.cn);
    if (t.cn < 1 || t.cn > 10) {  // a free size travels with the text
      num(t.mw);
      num(t.mh);
      num(t.md);
      d += " c" + std::to_string(t.att.Col);
    }
    for (double v : {t.x1, t.y1, t.x2, t.y2}) num(v);
    d += " [" + Narrow(t.fo) + "|" + Narrow(t.st) + "]";
  };
  const size_t i = static_cast<size_t>(entry.no);
  switch (entry.yn) {
    case kKindLine: {
      const auto& e = jg.EntLine[i];
      att(e.att, true, true, true);
      for (double v : {e.x1, e.y1, e.x2, e.y2}) num(v);
      break;
    }
    case kKindCircle: {
      const auto& e = jg.EntCirc[i];
      att(e.att, true, true, true);
      for (double v : {e.cx, e.cy, e.cr}) num(v);
      break;
    }
    case kKindArc: {
      const auto& e = jg.EntArc[i];
      att(e.att, true, true, true);
      for (double v : {e.cx, e.cy, e.cr, e.sa, e.ea, e.he, e.ka}) num(v);
      break;
    }
    case kKindText: {
      const auto& e = jg.EntText[i];
      att(e.att, false, false, false);
      text(e);
      break;
    }
    case kKindPoint: {
      const auto& e = jg.EntPnt[i];
      att(e.att, true, false, true);
      for (double v : {e.px, e.py}) num(v);
      break;
    }
    case kKindMark: {
      const auto& e = jg.EntMark[i];
      att(e.att, true, false, true);
      for (double v : {e.px, e.py, e.bai, e.ang}) num(v);
      d += " " + std::to_string(e.cod);
      break;
    }
    case kKindDim: {
      const auto& e = jg.EntDim[i];
      // The dimension line's own layer and flags are not written; its pen is.
      att(e.att, false, false, false);
      d += " c" + std::to_string(e.lin.att.Col) + " t" + std::to_string(e.lin.att.Ltp) + " w" +
           std::to_string(e.lin.att.Wid);
      for (double v : {e.lin.x1, e.lin.y1, e.lin.x2, e.lin.y2}) num(v);
      text(e.txt);
      break;
    }
    case kKindSolid2: {
      const auto& e = jg.EntSld2[i];
      att(e.att, false, false, true);
      solidColour(e.att, e.Color);
      for (double v : {e.x1, e.y1, e.x2, e.y2}) num(v);
      break;
    }
    case kKindSolid3: {
      const auto& e = jg.EntSld3[i];
      att(e.att, false, false, false);
      solidColour(e.att, e.Color);
      for (double v : {e.x1, e.y1, e.x2, e.y2, e.x3, e.y3}) num(v);
      break;
    }
    case kKindSolid4: {
      const auto& e = jg.EntSld4[i];
      att(e.att, false, false, false);
      solidColour(e.att, e.Color);
      for (double v : {e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4}) num(v);
      break;
    }
    case kKindSolidC:
    case kKindSolidE: {
      const auto& e = entry.yn == kKindSolidC ? jg.EntSldC[i] : jg.EntSldE[i];
      att(e.att, false, false, entry.yn == kKindSolidE);
      solidColour(e.att, e.Color);
      for (double v : {e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da}) num(v);
      d += " fl" + std::to_string(e.fl);
      break;
    }
    case kKindSolidO:
    case kKindSolidG: {
      const auto& e = entry.yn == kKindSolidO ? jg.EntSldO[i] : jg.EntSldG[i];
      att(e.att, false, false, false);
      solidColour(e.att, e.Color);
      for (double v : {e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri}) num(v);
      break;
    }
    default:
      return {};
  }
  return d;
}

std::vector<std::string> WrittenEntities(const TJGdata& jg) {
  std::vector<std::string> out;
  for (const TJwwEntNo& entry : jg.EntNo) {
    std::string d = Describe(jg, entry);
    if (!d.empty()) out.push_back(std::move(d));
  }
  return out;
}

// An input with every kind of entity and attribute, in random order.
std::string GeneratedInput(unsigned seed, int entities) {
  std::mt19937 random(seed);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto coord = [&random]() {
    return std::to_string(static_cast<int>(random() % 20000) - 10000) + "." +
           std::to_string(random() % 1000);
  };
  std::string s = "hq\r\nhk 0\r\nlg0\r\nly0\r\nlc2\r\nlt1\r\nlw1\r\ncn3\r\ncn\"$Gothic\r\n#\r\n";
  const char* const kAngles[] = {"0", "0.5", "1.5707963267949", "3.14159265358979", "-1.2"};
  for (int i = 0; i < entities; ++i) {
    switch (pick(6)) {  // attributes now and then
      case 0:
        s += "lg" + std::string(1, "0123456789ABCDEF"[pick(16)]) + "\r\n";
        break;
      case 1:
        s += "ly" + std::string(1, "0123456789abcdef"[pick(16)]) + "\r\n";
        break;
      case 2:
        s += pick(2) ? "lc" + std::to_string(1 + pick(9)) + "\r\n"
                     : "lc10 " + std::to_string(random() % 16777216) + "\r\n";
        break;
      case 3:
        s += "lt" + std::to_string(1 + pick(9)) + "\r\nlw" + std::to_string(pick(5)) + "\r\n";
        break;
      case 4:
        s += pick(2) ? "z1\r\n" : "z2\r\nz5\r\n";
        break;
      default:
        break;
    }
    const std::string c1 = coord(), c2 = coord(), c3 = coord(), c4 = coord();
    const std::string r = std::to_string(10 + pick(500));
    // Spans other than a full turn, except for full circles: a segment of a
    // full turn has its apex on the rim, and the writer drops such triangles.
    const std::string a1 = kAngles[pick(5)], a2 = kAngles[1 + pick(4)];
    switch (pick(9)) {
      case 0:
        s += " " + c1 + " " + c2 + " " + c3 + " " + c4 + "\r\n";
        break;
      case 1:
        s += "ci " + c1 + " " + c2 + " " + r + "\r\n";
        break;
      case 2:
        s += "ci " + c1 + " " + c2 + " " + r + " 10 200 0.5 30\r\n";
        break;
      case 3:
        s += "pn" + std::to_string(1 + pick(9)) + "\r\npt " + c1 + " " + c2 + "\r\n";
        break;
      case 4:
        s += pick(2) ? "cn" + std::to_string(1 + pick(10)) + "\r\n" : "cn0 2.5 3 0.5 4\r\n";
        s += "ch " + c1 + " " + c2 + " 1 0 \"text " + std::to_string(i) + "\r\n";
        break;
      case 5:
        s += "sl " + c1 + " " + c2 + " " + c3 + " " + c4 + " " + coord() + " " + coord() + "\r\n";
        break;
      case 6: {
        const char* const kFl[] = {"100", "0", "5", "-1"};
        const int kind = pick(4);
        s += "sc " + c1 + " " + c2 + " " + r + " " + (pick(2) ? "1" : "0.6") + " " + a1 + " " + a1 +
             " " + (kind == 0 ? "6.28318530717959" : a2) + " " + kFl[kind] + "\r\n";
        break;
      }
      case 7:
        s += std::string(pick(2) ? "so " : "sg ") + c1 + " " + c2 + " " + r + " " +
             (pick(2) ? "1" : "0.5") + " " + a1 + " " + a1 + " " + a2 + " " +
             std::to_string(1 + pick(9)) + "\r\n";
        break;
      default:
        s += "msg\r\n " + c1 + " " + c2 + " " + c3 + " " + c4 + "\r\ncs " + c1 + " " + c2 +
             " 1 0 \"" + std::to_string(i) + "\r\n";
        break;
    }
  }
  return s;
}

TEST(Conversion, AnswerReadsBackAsTheWrittenModel) {
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  std::vector<fs::path> inputs = {fs::path(TAMSU_SOURCE_DIR) / "samples" / "JWC_TEMP.TXT"};
  for (const auto& entry : fs::directory_iterator(TAMSU_FIXTURES_DIR)) {
    if (entry.path().extension() == ".txt") inputs.push_back(entry.path());
  }
  const fs::path generated = temp.path() / "generated.txt";
  {
    std::ofstream out(generated, std::ios::binary);
    out << GeneratedInput(7, 3000);
  }
  inputs.push_back(generated);

  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    auto written = Model();
    ASSERT_TRUE(written->OpenTempFile(input));
    written->S_Init();
    ASSERT_TRUE(ConvertSolids(*written, Choices(7)).ok);
    const fs::path answer = temp.path() / "answer.txt";
    ASSERT_TRUE(SaveAnswerFile(*written, answer));

    auto reread = Model();
    ASSERT_TRUE(reread->OpenTempFile(answer));
    const std::vector<std::string> expected = WrittenEntities(*written);
    const std::vector<std::string> actual = WrittenEntities(*reread);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(expected[k], actual[k]) << "entity " << k;
    }
  }
}

// Earlier versions wrote every fan and band after all other entities; the
// answers they gave are kept as NAME.appended.out.txt. Each answer now holds
// the same drawing lines, and read back the same entities with the same
// attributes, only in the selection's order.
TEST(Conversion, GoldenAnswersHoldTheEntitiesOfTheAppendedOrder) {
  const fs::path dir = fs::path(TAMSU_SOURCE_DIR) / "tests" / "data" / "golden";
  // Lines that set attributes: written only where a value changes, so their
  // number follows the order. Every other line draws an entity.
  const auto drawingLines = [](const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(path));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      bool attribute = false;
      for (const char* key : {"hd", "bz", "lg", "ly", "lc", "lt", "lw", "cn", "cc", "pn", "z"}) {
        attribute = attribute || line.rfind(key, 0) == 0;
      }
      if (!attribute) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const auto entities = [](const fs::path& path) {
    auto jg = Model();
    EXPECT_TRUE(jg->OpenTempFile(path)) << path;
    std::vector<std::string> found = WrittenEntities(*jg);
    std::sort(found.begin(), found.end());
    return found;
  };
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = ".appended.out.txt";
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    SCOPED_TRACE(name);
    const fs::path now = dir / (name.substr(0, name.size() - suffix.size()) + ".out.txt");
    EXPECT_NE(ReadBytes(entry.path()), ReadBytes(now)) << "the order has changed";
    const std::vector<std::string> lines = drawingLines(now);
    EXPECT_EQ(drawingLines(entry.path()), lines);
    EXPECT_GT(lines.size(), 5u);
    EXPECT_EQ(entities(entry.path()), entities(now));
    ++compared;
  }
  EXPECT_EQ(1, compared) << "segment-utf8 is the golden answer whose order changed";
}

}  // namespace
