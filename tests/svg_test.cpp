// Tests of the SVG picture of a drawing model.
#include "app/svg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/Conversion.h"
#include "drawing/JwwGaibu.h"

namespace {

// Reads each line into a fresh model in the given order, then calls S_Init once after the last
// line; StopRequested is set first, so the model always sees "do not stop".
std::unique_ptr<TJGdata> Model(std::initializer_list<std::u16string_view> lines) {
  auto jg = std::make_unique<TJGdata>();
  jg->StopRequested = [] { return false; };
  for (std::u16string_view line : lines) jg->ReadTempLine(line);
  jg->S_Init();
  return jg;
}

// The search resumes one character past each match's start, so overlapping matches count: "aaa"
// holds "aa" twice.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
    ++n;
  }
  return n;
}

// The four numbers of the viewBox attribute.
std::vector<double> ViewBox(const std::string& svg) {
  // With no viewBox the result is empty; otherwise the 9 skips the text viewBox=" and the numbers
  // run up to the next quote.
  const size_t start = svg.find("viewBox=\"");
  if (start == std::string::npos) return {};
  std::istringstream in(svg.substr(start + 9, svg.find('"', start + 9) - start - 9));
  std::vector<double> box;
  // Reading stops at the first token that is not a number.
  for (double v; in >> v;) box.push_back(v);
  return box;
}

TEST(Svg, ColourOfPackedValues) {
  struct Case {
    int32_t packed;
    const char* expected;
  };
  // Red is the low byte, green the second, blue the third: 33023 is 0x0080FF, giving red ff, green
  // 80, blue 00.
  const Case kCases[] = {
      {255, "#ff0000"},         // red is the low byte
      {65280, "#00ff00"},       //
      {16711680, "#0000ff"},    // blue the third
      {33023, "#ff8000"},       // MakeRGB(255, 128, 0)
      {0x0A0B0C, "#0c0b0a"},    //
      {0, "#000000"},           //
      {0x7FFFFFFF, "#ffffff"},  // bits above the third byte play no part
  };
  for (const Case& c : kCases) EXPECT_EQ(c.expected, SvgColor(c.packed)) << c.packed;
  // Pen colours go through the same packed-value conversion.
  EXPECT_EQ("#00c0c0", SvgColor(TJGdata::GetColorDisp(1)));
  EXPECT_EQ("#ff0080", SvgColor(TJGdata::GetColorDisp(8)));
}

TEST(Svg, SolidsFilledInTheirColoursOthersStrokedInPenColours) {
  auto jg = Model({
      u"lc5",
      u" 0 0 100 50",               // pen 5: 192, 0, 192
      u"ci 10 10 5",                // a circle in pen 5
      u"lc10 255",                  // red solids
      u"sl 0 0 10 0 0 10",          //
      u"lc6",                       // pen 6: blue solids
      u"sl 20 0 30 0 30 10 20 10",  //
      u"BL 5 5 door",               // no picture of a block
  });
  const std::string svg = DrawSvg(*jg);
  const std::string kHairline =
      "stroke=\"#ffffff\" stroke-opacity=\"0.7\" stroke-width=\"0.5\" "
      "vector-effect=\"non-scaling-stroke\" ";
  // Solids are filled in their own colour with a white hairline outline, whatever pen drew them.
  EXPECT_EQ(1, Count(svg, "<path fill=\"#ff0000\" " + kHairline + "d=\"M0 0L10 0L0 10Z\""));
  EXPECT_EQ(1, Count(svg, "<path fill=\"#0000ff\" " + kHairline + "d=\"M20 0L30 0L30 10L20 10Z\""));
  EXPECT_EQ(1, Count(svg,
                     "<path stroke=\"#c000c0\" fill=\"none\" stroke-width=\"1\" "
                     "vector-effect=\"non-scaling-stroke\" d=\"M0 0L100 50\""));
  // One for the line and one for the circle, both in pen 5.
  EXPECT_EQ(2, Count(svg, "stroke=\"#c000c0\""));
  // Only the two solids are filled; the block adds no path.
  EXPECT_EQ(2, Count(svg, "<path fill="));
  EXPECT_EQ(1, Count(svg, "scale(1,-1)"));  // y points up
}

TEST(Svg, ViewFitsTheDrawingWithYUp) {
  auto jg = Model({u" 0 0 100 50"});
  const std::vector<double> box = ViewBox(DrawSvg(*jg));
  ASSERT_EQ(4u, box.size());
  // The box runs from x -2 to 102 and, flipped, from y -52 to 2: the drawing
  // plus a margin of 2 % of its larger side.
  EXPECT_DOUBLE_EQ(-2, box[0]);
  // The flip maps y to -y, so the top edge at 50 plus the margin of 2 gives -52.
  EXPECT_DOUBLE_EQ(-52, box[1]);
  EXPECT_DOUBLE_EQ(104, box[2]);
  EXPECT_DOUBLE_EQ(54, box[3]);
}

TEST(Svg, DrawsOnlyLiveEntriesAfterConversion) {
  auto jg = Model({u"lc10 255", u"sc 0 0 10 1 0 0 6.28318530717959 100", u"lc3",
                   u"so 50 0 10 1 0 0 3.14159265358979 5", u"lc4", u"ci 0 0 20"});
  ConversionChoices choices;
  choices.divisions = 5;
  choices.rings = false;
  // Asserted, so a failed conversion stops the test before any counting.
  ASSERT_TRUE(ConvertSolids(*jg, choices).ok);
  const std::string svg = DrawSvg(*jg);
  // With 5 divisions and rings off, only the triangles may be drawn red.
  EXPECT_EQ(5, Count(svg, "<path fill=\"#ff0000\""))
      << "the five triangles, not the withdrawn circle solid";
  EXPECT_EQ(1, Count(svg, "<path fill=\"#00c000\"")) << "the ring solid that was kept";
  // The pen 4 circle is still stroked in its pen colour after the conversion.
  EXPECT_EQ(1, Count(svg, "stroke=\"#c0c000\""));
}

TEST(Svg, TextIsEscapedAndFlippedBack) {
  auto jg = Model({u"lc2", u"ch 1 2 0 1 \"a<b&c> テ"});
  const std::string svg = DrawSvg(*jg);
  EXPECT_EQ(1, Count(svg, ">a&lt;b&amp;c&gt; \xE3\x83\x86</text>"));
  // Starts at (1, 2), turned a quarter by its direction (0, 1).
  EXPECT_EQ(1, Count(svg, "transform=\"translate(1 2) rotate(90) scale(1,-1)\""));
}

TEST(Svg, EmptyDrawingIsStillAPicture) {
  auto jg = Model({});
  const std::string svg = DrawSvg(*jg);
  // Even an empty model must start with the XML declaration, have four viewBox numbers and close
  // once.
  EXPECT_EQ(0u, svg.find("<?xml"));
  EXPECT_EQ(4u, ViewBox(svg).size());
  EXPECT_EQ(1, Count(svg, "</svg>"));
}

}  // namespace
