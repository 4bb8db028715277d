// Attribute commands (write only what changed) and primitive commands (one
// exchange-file line per entity, degenerate input dropped).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "drawing/JwwGaibu.h"

namespace {

/// One call and the text it is expected to append to the buffer.
struct Step {
  const char* what;
  std::function<void(TJGdata&)> call;
  std::u16string_view wrote;
};

/// Runs `steps` in order on one model that has just been through S_Init,
/// checking what each step appends.
void RunSteps(std::initializer_list<Step> steps, const std::function<void(TJGdata&)>& setup = {}) {
  // One model serves every step, so each step sees the attribute state the earlier steps left
  // behind; the cases where a repeated value writes nothing depend on that carried state.
  TJGdata jg;
  // Setup runs before S_Init, so any field it sets is already in place when S_Init runs and stays
  // in place for every step after it.
  if (setup) setup(jg);
  jg.S_Init();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Only the text appended after this point is compared, so each step is judged on its own
    // output rather than on the whole buffer.
    const size_t before = jg.t_Mem.size();
    s.call(jg);
    // t_Mem is viewed as bytes and decoded from UTF-8 before it is compared with the UTF-16
    // expectation; an empty expectation means the step must append nothing.
    EXPECT_EQ(s.wrote, TextFromUtf8(std::string_view(jg.t_Mem).substr(before)));
  }
}

/// One call on a fresh model and everything it writes.
struct Single {
  const char* what;
  // Unlike Step::call, this runs on a model that has never been through S_Init.
  std::function<void(TJGdata&)> call;
  std::u16string_view wrote;
};

// Each case gets its own new model with no S_Init call, and its whole buffer is compared, so no
// case can see another case's state.
void RunSingles(std::initializer_list<Single> cases) {
  for (const Single& c : cases) {
    SCOPED_TRACE(c.what);
    TJGdata jg;
    c.call(jg);
    EXPECT_EQ(c.wrote, TextFromUtf8(jg.t_Mem));
  }
}

// ----- Attribute commands -----------------------------------------------------------

TEST(AttributeCommands, LayerGroupLineForcesTheLayerLine) {
  // A group line is forced on first use, and any group line makes the next layer line write even
  // when the layer is unchanged; a layer line does not force a later group line. Values are
  // written in upper-case hex, and -1 appears as its 32-bit unsigned form FFFFFFFF.
  RunSteps({
      {"first group is forced", [](TJGdata& jg) { jg.S_LGrp(0); }, u"lg0\r\n"},
      {"same group", [](TJGdata& jg) { jg.S_LGrp(0); }, u""},
      {"layer after a group line", [](TJGdata& jg) { jg.S_Lay(0); }, u"ly0\r\n"},
      {"same layer", [](TJGdata& jg) { jg.S_Lay(0); }, u""},
      {"group 10 in hex", [](TJGdata& jg) { jg.S_LGrp(10); }, u"lgA\r\n"},
      {"same layer after a new group", [](TJGdata& jg) { jg.S_Lay(0); }, u"ly0\r\n"},
      {"layer 15 in hex", [](TJGdata& jg) { jg.S_Lay(15); }, u"lyF\r\n"},
      {"layer line forces no group line", [](TJGdata& jg) { jg.S_LGrp(10); }, u""},
      {"wide value", [](TJGdata& jg) { jg.S_LGrp(0x1F0); }, u"lg1F0\r\n"},
      {"negative as unsigned", [](TJGdata& jg) { jg.S_Lay(-1); }, u"lyFFFFFFFF\r\n"},
  });
}

// S_SCol writes colour 10 with an RGB value, and colour 10 then counts as the pen in force.
// Switching to pen 5 makes the next S_SCol write again even with the same value. Out-of-range
// values become 0: after -5 has written 0, the value 16777216 also becomes 0 and so writes
// nothing.
TEST(AttributeCommands, PenColourAndSolidColourShareColourTen) {
  RunSteps({
      {"pen colour", [](TJGdata& jg) { jg.S_Col(5, 0); }, u"lc5\r\n"},
      {"solid colour", [](TJGdata& jg) { jg.S_SCol(255); }, u"lc10 255\r\n"},
      {"colour 10 is in force", [](TJGdata& jg) { jg.S_Col(10, 0); }, u""},
      {"same solid colour", [](TJGdata& jg) { jg.S_SCol(255); }, u""},
      {"back to a pen", [](TJGdata& jg) { jg.S_Col(5, 0); }, u"lc5\r\n"},
      {"solid colour again after a pen", [](TJGdata& jg) { jg.S_SCol(255); }, u"lc10 255\r\n"},
      {"negative value is 0", [](TJGdata& jg) { jg.S_SCol(-5); }, u"lc10 0\r\n"},
      {"too large value is 0", [](TJGdata& jg) { jg.S_SCol(16777216); }, u""},
      {"pure blue", [](TJGdata& jg) { jg.S_SCol(16711680); }, u"lc10 16711680\r\n"},
      {"largest value", [](TJGdata& jg) { jg.S_SCol(16777215); }, u"lc10 16777215\r\n"},
  });
  // On a second model, plain pen 10 writes "lc10" with no value, and value 0 then counts as
  // already in force. Setting either w_FlgCol or w_FlgSCol makes S_SCol write the line again.
  RunSteps({
      {"pen 10 clears the solid force", [](TJGdata& jg) { jg.S_Col(10, 0); }, u"lc10\r\n"},
      {"value 0 is already in force", [](TJGdata& jg) { jg.S_SCol(0); }, u""},
      {"a forced pen colour forces the value",
       [](TJGdata& jg) {
         // The flag is set directly on the model, and the expected line shows that this flag alone
         // is enough to force the write.
         jg.w_FlgCol = true;
         jg.S_SCol(0);
       },
       u"lc10 0\r\n"},
      {"a forced solid colour as well",
       [](TJGdata& jg) {
         jg.w_FlgSCol = true;
         jg.S_SCol(0);
       },
       u"lc10 0\r\n"},
  });
  // The components combine as red + green*256 + blue*65536, and any out-of-range component becomes
  // 0. For example, (300, 20, 10) gives 0 + 5120 + 655360 = 660480, and (1, 2, -3) gives 1 + 512 +
  // 0 = 513. Unlike S_SCol, S_SColRGB leaves pen 5 in force, so the next S_Col(5, 0) writes
  // nothing.
  RunSteps({
      {"pen colour", [](TJGdata& jg) { jg.S_Col(5, 0); }, u"lc5\r\n"},
      {"RGB components", [](TJGdata& jg) { jg.S_SColRGB(255, 0, 0); }, u"lc10 255\r\n"},
      {"the pen stays in force", [](TJGdata& jg) { jg.S_Col(5, 0); }, u""},
      {"same RGB", [](TJGdata& jg) { jg.S_SColRGB(255, 0, 0); }, u""},
      {"out-of-range red is 0", [](TJGdata& jg) { jg.S_SColRGB(300, 20, 10); }, u"lc10 660480\r\n"},
      {"negative blue is 0", [](TJGdata& jg) { jg.S_SColRGB(1, 2, -3); }, u"lc10 513\r\n"},
  });
}

TEST(AttributeCommands, ListPositionsMapWithModeOne) {
  // A mode of 1 treats the first argument as a list position and maps it, while a mode of 0 uses
  // it as the number itself. The expected mappings are colour 12 to 103, line type 18 to 19 and 19
  // to 31, and point colour 10 to 101. Colour position 0 yields CurCol, set to 7 below. The mapped
  // point colour 101 then matches S_PCol(101, 0), so that call writes nothing.
  RunSteps(
      {
          {"colour position 12", [](TJGdata& jg) { jg.S_Col(12, 1); }, u"lc103\r\n"},
          {"colour number 12", [](TJGdata& jg) { jg.S_Col(12, 0); }, u"lc12\r\n"},
          {"position 0 is the current colour", [](TJGdata& jg) { jg.S_Col(0, 1); }, u"lc7\r\n"},
          {"line type position 18", [](TJGdata& jg) { jg.S_Ltp(18, 1); }, u"lt19\r\n"},
          {"line type position 19", [](TJGdata& jg) { jg.S_Ltp(19, 1); }, u"lt31\r\n"},
          {"line type number 19", [](TJGdata& jg) { jg.S_Ltp(19, 0); }, u"lt19\r\n"},
          {"point colour position 10", [](TJGdata& jg) { jg.S_PCol(10, 1); }, u"pn101\r\n"},
          {"same point colour", [](TJGdata& jg) { jg.S_PCol(101, 0); }, u""},
          {"point colour number", [](TJGdata& jg) { jg.S_PCol(3, 0); }, u"pn3\r\n"},
      },
      [](TJGdata& jg) { jg.CurCol = 7; });
}

// WidF is set here only so that S_Wid writes at all; the width test below shows that without it
// S_Wid writes nothing.
TEST(AttributeCommands, ForceFlagsWriteTheFirstLineOfEachKind) {
  // Directly after S_Init every value equals its default, yet each first
  // command writes; the second writes nothing.
  RunSteps(
      {
          {"colour", [](TJGdata& jg) { jg.S_Col(1, 0); }, u"lc1\r\n"},
          {"colour again", [](TJGdata& jg) { jg.S_Col(1, 0); }, u""},
          {"line type", [](TJGdata& jg) { jg.S_Ltp(1, 0); }, u"lt1\r\n"},
          {"line type again", [](TJGdata& jg) { jg.S_Ltp(1, 0); }, u""},
          {"width", [](TJGdata& jg) { jg.S_Wid(0); }, u"lw0\r\n"},
          {"width again", [](TJGdata& jg) { jg.S_Wid(0); }, u""},
          {"text style", [](TJGdata& jg) { jg.S_Mjs(1, 2, 2, 0, 1, 0); }, u"cn1\r\n"},
          {"text style again", [](TJGdata& jg) { jg.S_Mjs(1, 2, 2, 0, 1, 0); }, u""},
          {"cc", [](TJGdata& jg) { jg.S_Mbs(0); }, u"cc0\r\n"},
          {"cc again", [](TJGdata& jg) { jg.S_Mbs(0); }, u""},
          {"point colour", [](TJGdata& jg) { jg.S_PCol(1, 0); }, u"pn1\r\n"},
          {"point colour again", [](TJGdata& jg) { jg.S_PCol(1, 0); }, u""},
      },
      [](TJGdata& jg) { jg.WidF = true; });
}

TEST(AttributeCommands, WidthOnlyWhenTheInputStatedOne) {
  TJGdata jg;
  jg.S_Init();
  // Without WidF, S_Wid writes nothing and leaves w_Wid at 0, and w_FlgWid stays true, so the
  // forced first write is still pending.
  jg.S_Wid(3);
  EXPECT_EQ(u"", TextFromUtf8(jg.t_Mem));
  EXPECT_EQ(0, jg.w_Wid);
  EXPECT_TRUE(jg.w_FlgWid);

  // With WidF set, -1 stands for CurWid (7 here), 30000 is the largest width kept, and both 30001
  // and -2 become 0.
  RunSteps(
      {
          {"-1 is the current width", [](TJGdata& jg) { jg.S_Wid(-1); }, u"lw7\r\n"},
          {"same width", [](TJGdata& jg) { jg.S_Wid(7); }, u""},
          {"largest width", [](TJGdata& jg) { jg.S_Wid(30000); }, u"lw30000\r\n"},
          {"above the largest is 0", [](TJGdata& jg) { jg.S_Wid(30001); }, u"lw0\r\n"},
          {"a width", [](TJGdata& jg) { jg.S_Wid(5); }, u"lw5\r\n"},
          {"-2 is 0", [](TJGdata& jg) { jg.S_Wid(-2); }, u"lw0\r\n"},
          {"current width out of range",
           [](TJGdata& jg) {
             jg.S_Wid(9);
             // After "lw9" has been written, CurWid is pushed past 30000. S_Wid(-1) then picks up
             // 40000, which falls out of range and is written as 0.
             jg.CurWid = 40000;
             jg.S_Wid(-1);
           },
           u"lw9\r\nlw0\r\n"},
      },
      [](TJGdata& jg) {
        jg.WidF = true;
        jg.CurWid = 7;
      });
}

TEST(AttributeCommands, TextStyleKindOrFreeSize) {
  // A non-zero kind writes just "cnK", and its size, colour and mode arguments are ignored. Kind 0
  // writes width, height, spacing and colour, and a change in any one of the four rewrites the
  // line. Colour position 12 maps to 103, as it does for S_Col. After a kind line, a free size
  // equal to the last one is written again.
  RunSteps({
      {"kind", [](TJGdata& jg) { jg.S_Mjs(3, 1, 1, 1, 5, 0); }, u"cn3\r\n"},
      {"kind ignores size and colour", [](TJGdata& jg) { jg.S_Mjs(3, 9, 9, 9, 9, 0); }, u""},
      {"free size", [](TJGdata& jg) { jg.S_Mjs(0, 2.5, 2.5, 0, 1, 0); }, u"cn0 2.5 2.5 0 1\r\n"},
      {"same free size", [](TJGdata& jg) { jg.S_Mjs(0, 2.5, 2.5, 0, 1, 0); }, u""},
      {"colour only", [](TJGdata& jg) { jg.S_Mjs(0, 2.5, 2.5, 0, 2, 0); }, u"cn0 2.5 2.5 0 2\r\n"},
      {"width only", [](TJGdata& jg) { jg.S_Mjs(0, 3, 2.5, 0, 2, 0); }, u"cn0 3 2.5 0 2\r\n"},
      {"height only", [](TJGdata& jg) { jg.S_Mjs(0, 3, 4, 0, 2, 0); }, u"cn0 3 4 0 2\r\n"},
      {"spacing only", [](TJGdata& jg) { jg.S_Mjs(0, 3, 4, 0.25, 2, 0); }, u"cn0 3 4 0.25 2\r\n"},
      {"colour position", [](TJGdata& jg) { jg.S_Mjs(0, 3, 4, 0.25, 12, 1); },
       u"cn0 3 4 0.25 103\r\n"},
      {"back to a kind", [](TJGdata& jg) { jg.S_Mjs(10, 0, 0, 0, 0, 0); }, u"cn10\r\n"},
      {"free size after a kind is written again",
       [](TJGdata& jg) { jg.S_Mjs(0, 3, 4, 0.25, 103, 0); }, u"cn0 3 4 0.25 103\r\n"},
  });
}

TEST(AttributeCommands, TextStyleOutOfRangeFallsBackToTheCurrentStyle) {
  // Kinds outside the accepted range, here 11 and -1, fall back to CurMjs, so both resolve to 4
  // and the second call writes nothing.
  RunSteps(
      {
          {"kind 11 is the current kind", [](TJGdata& jg) { jg.S_Mjs(11, 1, 1, 1, 1, 0); },
           u"cn4\r\n"},
          {"kind -1 likewise", [](TJGdata& jg) { jg.S_Mjs(-1, 1, 1, 1, 1, 0); }, u""},
      },
      [](TJGdata& jg) { jg.CurMjs = 4; });
  // When the fallback kind is 0, the current width, height, spacing and colour replace every
  // argument. So colour position 12 in mode 1 is ignored, and CurMjsC 6 is written.
  RunSteps(
      {
          {"current free size replaces size and colour",
           [](TJGdata& jg) { jg.S_Mjs(11, 1, 1, 1, 12, 1); }, u"cn0 3.5 4 0.5 6\r\n"},
      },
      [](TJGdata& jg) {
        jg.CurMjs = 0;
        jg.CurMjsW = 3.5;
        jg.CurMjsH = 4;
        jg.CurMjsD = 0.5;
        jg.CurMjsC = 6;
      });
}

TEST(AttributeCommands, CcValue) {
  // Both 9 and -1 become 0, so -1 writes nothing after 9 has written "cc0"; 8 is kept.
  RunSteps({
      {"9 is 0", [](TJGdata& jg) { jg.S_Mbs(9); }, u"cc0\r\n"},
      {"-1 is 0 as well", [](TJGdata& jg) { jg.S_Mbs(-1); }, u""},
      {"8", [](TJGdata& jg) { jg.S_Mbs(8); }, u"cc8\r\n"},
      {"8 again", [](TJGdata& jg) { jg.S_Mbs(8); }, u""},
  });
}

TEST(AttributeCommands, FontLine) {
  // A font line is "cn\"$" followed by the name, forced on first use. Both an empty name and "<>"
  // stand for CurFont, which is empty on this model: the empty name therefore writes an empty
  // font, and "<>" then matches it and writes nothing. Names are compared with case and trailing
  // blanks kept.
  RunSteps({
      {"default font is forced", [](TJGdata& jg) { jg.S_Font(u"<ＭＳ ゴシック>"); },
       u"cn\"$<ＭＳ ゴシック>\r\n"},
      {"same font", [](TJGdata& jg) { jg.S_Font(u"<ＭＳ ゴシック>"); }, u""},
      {"empty is the current font, here empty", [](TJGdata& jg) { jg.S_Font(u""); }, u"cn\"$\r\n"},
      {"<> is the current font", [](TJGdata& jg) { jg.S_Font(u"<>"); }, u""},
      {"case matters", [](TJGdata& jg) { jg.S_Font(u"arial"); }, u"cn\"$arial\r\n"},
      {"other case", [](TJGdata& jg) { jg.S_Font(u"Arial"); }, u"cn\"$Arial\r\n"},
      {"trailing blank kept", [](TJGdata& jg) { jg.S_Font(u"Arial "); }, u"cn\"$Arial \r\n"},
  });
  // With CurFont set, "<>" writes that font, and the empty name then resolves to the same font and
  // writes nothing.
  RunSteps(
      {
          {"<> with a current font", [](TJGdata& jg) { jg.S_Font(u"<>"); },
           u"cn\"$<ＭＳ 明朝>\r\n"},
          {"empty with a current font", [](TJGdata& jg) { jg.S_Font(u""); }, u""},
      },
      [](TJGdata& jg) { jg.CurFont = u"<ＭＳ 明朝>"; });
}

TEST(AttributeCommands, FlagLinesEveryTime) {
  // Flag lines are written on every call, with no comparison to earlier calls. Bits 1, 2, 4, 8 and
  // 16 give z1 to z5, always in that order, and bit 16 suppresses z4. Bit 32 writes nothing. The
  // five-argument overloads map their arguments in order to z1 to z5 under the same suppression
  // rule, and an integer argument counts as set whenever it is non-zero.
  RunSingles({
      {"1 and 4", [](TJGdata& jg) { jg.S_Attr(5); }, u"z1\r\nz3\r\n"},
      {"16 wins over 8", [](TJGdata& jg) { jg.S_Attr(24); }, u"z5\r\n"},
      {"8", [](TJGdata& jg) { jg.S_Attr(8); }, u"z4\r\n"},
      {"2", [](TJGdata& jg) { jg.S_Attr(2); }, u"z2\r\n"},
      {"none", [](TJGdata& jg) { jg.S_Attr(0); }, u""},
      {"unknown bit", [](TJGdata& jg) { jg.S_Attr(32); }, u""},
      {"all bits", [](TJGdata& jg) { jg.S_Attr(-1); }, u"z1\r\nz2\r\nz3\r\nz5\r\n"},
      {"no memory",
       [](TJGdata& jg) {
         jg.S_Attr(1);
         jg.S_Attr(1);
       },
       u"z1\r\nz1\r\n"},
      {"booleans", [](TJGdata& jg) { jg.S_Attr(true, false, true, true, false); },
       u"z1\r\nz3\r\nz4\r\n"},
      {"booleans, z5 wins", [](TJGdata& jg) { jg.S_Attr(false, true, false, true, true); },
       u"z2\r\nz5\r\n"},
      {"integers, non-zero is set",
       [](TJGdata& jg) { jg.S_Attr(int32_t{0}, int32_t{-3}, int32_t{0}, int32_t{7}, int32_t{0}); },
       u"z2\r\nz4\r\n"},
  });
}

// ----- Primitive commands -----------------------------------------------------------

TEST(Primitives, LinesPointsAndMarks) {
  // A line is dropped when its ends lie closer than 1e-10 in both axes: 1e-11 apart is dropped,
  // while exactly 1e-10 apart is written, formatted as "1E-10". For marks, a scale of 0 or a tiny
  // negative scale becomes 1, while -2 is kept. Codes 12 and -8 are written as -3, and codes -7
  // and 11 are kept as given.
  RunSingles({
      {"zero-length line", [](TJGdata& jg) { jg.S_Line(0, 0, 0, 0); }, u""},
      {"line", [](TJGdata& jg) { jg.S_Line(0, 0, 1, 0); }, u"0 0 1 0\r\n"},
      {"fractions", [](TJGdata& jg) { jg.S_Line(1.5, 2, 3, -4.25); }, u"1.5 2 3 -4.25\r\n"},
      {"within 1e-11 coincides", [](TJGdata& jg) { jg.S_Line(5, 5, 5 + 1e-11, 5 - 1e-11); }, u""},
      {"exactly 1e-10 apart does not coincide", [](TJGdata& jg) { jg.S_Line(0, 0, 1e-10, 0); },
       u"0 0 1E-10 0\r\n"},
      {"1e-9 apart in x", [](TJGdata& jg) { jg.S_Line(5, 5, 5.000000001, 5); },
       u"5 5 5.000000001 5\r\n"},
      {"1e-9 apart in y", [](TJGdata& jg) { jg.S_Line(5, 5, 5, 5.000000001); },
       u"5 5 5 5.000000001\r\n"},
      {"point", [](TJGdata& jg) { jg.S_Ten(1, 2); }, u"pt 1 2\r\n"},
      {"mark code 12 and scale 0", [](TJGdata& jg) { jg.S_Mark(1, 2, 0, 45, 12); },
       u"pt 1 2 1 45 -3\r\n"},
      {"mark code -7", [](TJGdata& jg) { jg.S_Mark(1, 2, 0.5, 0, -7); }, u"pt 1 2 0.5 0 -7\r\n"},
      {"mark code -8", [](TJGdata& jg) { jg.S_Mark(1, 2, 2, 0, -8); }, u"pt 1 2 2 0 -3\r\n"},
      {"mark code 11", [](TJGdata& jg) { jg.S_Mark(1, 2, -2, 30, 11); }, u"pt 1 2 -2 30 11\r\n"},
      {"tiny negative scale", [](TJGdata& jg) { jg.S_Mark(1, 2, -1e-10, 0, 1); },
       u"pt 1 2 1 0 1\r\n"},
  });
}

TEST(Primitives, CirclesAndArcs) {
  // A radius at or below 1e-10 is dropped, including exactly 1e-10. An arc is dropped when its
  // flattening is 0 or near 0, or when its radius is negative. Equal start and end angles and a
  // negative flattening such as -0.5 are still written.
  RunSingles({
      {"radius 0", [](TJGdata& jg) { jg.S_Circle(0, 0, 0); }, u""},
      {"negative radius", [](TJGdata& jg) { jg.S_Circle(0, 0, -1); }, u""},
      {"radius at the tolerance", [](TJGdata& jg) { jg.S_Circle(0, 0, 1e-10); }, u""},
      {"circle", [](TJGdata& jg) { jg.S_Circle(1, 2, 3); }, u"ci 1 2 3\r\n"},
      {"arc with flattening 0", [](TJGdata& jg) { jg.S_Arc(0, 0, 5, 0, 1, 0, 0); }, u""},
      {"arc with tiny negative flattening", [](TJGdata& jg) { jg.S_Arc(0, 0, 5, 0, 1, -1e-10, 0); },
       u""},
      {"arc with negative radius", [](TJGdata& jg) { jg.S_Arc(0, 0, -5, 0, 1, 1, 0); }, u""},
      {"arc with equal angles", [](TJGdata& jg) { jg.S_Arc(0, 0, 5, 0, 0, 1, 0); },
       u"ci 0 0 5 0 0 1 0\r\n"},
      {"elliptic arc, negative ratio kept",
       [](TJGdata& jg) { jg.S_Arc(1, 2, 5, 0.25, 1.5, -0.5, 30); },
       u"ci 1 2 5 0.25 1.5 -0.5 30\r\n"},
  });
}

TEST(Primitives, TextKeywordsAndQuote) {
  struct Case {
    int32_t no;
    std::u16string_view keyword;
  };
  // Text numbers 1 to 9 choose their own keyword, and 0, 10 and -1 all fall back to "ch".
  const Case kCases[] = {{1, u"cv"}, {2, u"cs"}, {3, u"cr"}, {4, u"co"}, {5, u"cp"},  {6, u"ct"},
                         {7, u"ck"}, {8, u"cz"}, {9, u"c2"}, {0, u"ch"}, {10, u"ch"}, {-1, u"ch"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.no);
    TJGdata jg;
    jg.S_Text(c.no, 0, 0, 10, 0, u"abc");
    // The text follows a single opening quote and has no closing quote.
    EXPECT_EQ(std::u16string(c.keyword) + u" 0 0 10 0 \"abc\r\n", TextFromUtf8(jg.t_Mem));
  }
  // Text made only of blanks, ideographic spaces and control characters counts as empty and is
  // dropped. So is text whose direction point (the last two numbers) lies within the line
  // tolerance of (0, 0); a zero x alone is fine. Content that is written keeps its blanks, tabs
  // and quotes unchanged.
  RunSingles({
      {"two ideographic spaces", [](TJGdata& jg) { jg.S_Text(0, 0, 0, 10, 0, u"　　"); }, u""},
      {"blanks and controls", [](TJGdata& jg) { jg.S_Text(0, 0, 0, 10, 0, u" \t \x1F"); }, u""},
      {"empty", [](TJGdata& jg) { jg.S_Text(0, 0, 0, 10, 0, u""); }, u""},
      {"direction at the origin", [](TJGdata& jg) { jg.S_Text(0, 1, 1, 0, 1e-10, u"abc"); }, u""},
      {"only x2 is 0", [](TJGdata& jg) { jg.S_Text(0, 1, 1, 0, 10, u"abc"); },
       u"ch 1 1 0 10 \"abc\r\n"},
      {"blanks, tab and quotes kept",
       [](TJGdata& jg) { jg.S_Text(4, 0, 0, 1, 1, u"  a\t\"b\"　"); },
       u"co 0 0 1 1 \"  a\t\"b\"　\r\n"},
  });
}

TEST(Primitives, DimensionThreeLines) {
  // A dimension writes three lines: "msg", the measured line, and a "cs" text line. Empty or blank
  // text is replaced by the line length, rounded to ten decimals: 3-4 gives 5, and (1, 1) gives
  // 1.4142135624. A zero-length line or a zero text direction drops all three lines.
  RunSingles({
      {"empty text is the length", [](TJGdata& jg) { jg.S_Dim(0, 0, 3, 4, 1, 1, 10, 0, u""); },
       u"msg\r\n0 0 3 4\r\ncs 1 1 10 0 \"5\r\n"},
      {"blank text is the length", [](TJGdata& jg) { jg.S_Dim(0, 0, 3, 4, 1, 1, 10, 0, u" "); },
       u"msg\r\n0 0 3 4\r\ncs 1 1 10 0 \"5\r\n"},
      {"length rounded to 1e-10", [](TJGdata& jg) { jg.S_Dim(0, 0, 1, 1, 1, 1, 10, 0, u"　"); },
       u"msg\r\n0 0 1 1\r\ncs 1 1 10 0 \"1.4142135624\r\n"},
      {"text kept", [](TJGdata& jg) { jg.S_Dim(0, 0, 3, 4, 1, 1, 0, 10, u" 12.5mm"); },
       u"msg\r\n0 0 3 4\r\ncs 1 1 0 10 \" 12.5mm\r\n"},
      {"zero-length line", [](TJGdata& jg) { jg.S_Dim(2, 2, 2, 2, 1, 1, 10, 0, u"x"); }, u""},
      {"text direction at the origin", [](TJGdata& jg) { jg.S_Dim(0, 0, 3, 4, 1, 1, 0, 0, u"x"); },
       u""},
  });
}

TEST(Primitives, SolidsAndTheirDegenerateForms) {
  // Circle solids accept codes 100, 5, 0 and -1 and reject 3, while "se" accepts only 100 and 0 of
  // the codes tried. A radius or flattening of 0 drops the solid. Rings are dropped when the inner
  // radius is 0, equals the outer radius, or lies within 1e-11 of it.
  RunSingles({
      {"two-point solid", [](TJGdata& jg) { jg.S_Solid2(0, 0, 1, 1); }, u"sl 0 0 1 1\r\n"},
      {"two-point solid, one point", [](TJGdata& jg) { jg.S_Solid2(1, 1, 1, 1); }, u""},
      {"triangle", [](TJGdata& jg) { jg.S_Solid3(0, 0, 1, 0, 0, 1); }, u"sl 0 0 1 0 0 1\r\n"},
      {"triangle P1 = P2", [](TJGdata& jg) { jg.S_Solid3(0, 0, 0, 0, 0, 1); }, u""},
      {"triangle P2 = P3", [](TJGdata& jg) { jg.S_Solid3(0, 0, 1, 0, 1, 0); }, u""},
      {"triangle P3 = P1", [](TJGdata& jg) { jg.S_Solid3(0, 0, 1, 0, 0, 0); }, u""},
      {"circle solid, full", [](TJGdata& jg) { jg.S_SolidC(1, 2, 3, 0.5, 0.25, 0, 6.5, 100); },
       u"sc 1 2 3 0.5 0.25 0 6.5 100\r\n"},
      {"circle solid, segment", [](TJGdata& jg) { jg.S_SolidC(1, 2, 3, 1, 0, 0, 1, 5); },
       u"sc 1 2 3 1 0 0 1 5\r\n"},
      {"circle solid, sector", [](TJGdata& jg) { jg.S_SolidC(1, 2, 3, 1, 0, 0, 1, 0); },
       u"sc 1 2 3 1 0 0 1 0\r\n"},
      {"circle solid, outside", [](TJGdata& jg) { jg.S_SolidC(1, 2, 3, 1, 0, 0, 1, -1); },
       u"sc 1 2 3 1 0 0 1 -1\r\n"},
      {"circle solid, code 3", [](TJGdata& jg) { jg.S_SolidC(1, 2, 3, 1, 0, 0, 1, 3); }, u""},
      {"circle solid, radius 0", [](TJGdata& jg) { jg.S_SolidC(1, 2, 0, 1, 0, 0, 1, 100); }, u""},
      {"circle solid, flattening 0", [](TJGdata& jg) { jg.S_SolidC(1, 2, 3, 0, 0, 0, 1, 100); },
       u""},
      {"se, full", [](TJGdata& jg) { jg.S_SolidD(1, 2, 3, 1, 0, 0, 1, 100); },
       u"se 1 2 3 1 0 0 1 100\r\n"},
      {"se, sector", [](TJGdata& jg) { jg.S_SolidD(1, 2, 3, 1, 0, 0, 1, 0); },
       u"se 1 2 3 1 0 0 1 0\r\n"},
      {"se, code 5", [](TJGdata& jg) { jg.S_SolidD(1, 2, 3, 1, 0, 0, 1, 5); }, u""},
      {"se, code -1", [](TJGdata& jg) { jg.S_SolidD(1, 2, 3, 1, 0, 0, 1, -1); }, u""},
      {"ring", [](TJGdata& jg) { jg.S_SolidO(0, 0, 4, 1, 0, 0, 6.5, 2); },
       u"so 0 0 4 1 0 0 6.5 2\r\n"},
      {"ring, inner = outer", [](TJGdata& jg) { jg.S_SolidO(0, 0, 4, 1, 0, 0, 6.5, 4); }, u""},
      {"ring, inner 0", [](TJGdata& jg) { jg.S_SolidO(0, 0, 4, 1, 0, 0, 6.5, 0); }, u""},
      {"ring, inner just below outer",
       [](TJGdata& jg) { jg.S_SolidO(0, 0, 4, 1, 0, 0, 6.5, 4 - 1e-11); }, u""},
      {"ring, flattening 0", [](TJGdata& jg) { jg.S_SolidO(0, 0, 4, 0, 0, 0, 6.5, 2); }, u""},
      {"sg ring", [](TJGdata& jg) { jg.S_SolidG(0, 0, 4, 0.5, 1, 2, 3, 2); },
       u"sg 0 0 4 0.5 1 2 3 2\r\n"},
      {"sg ring, inner = outer", [](TJGdata& jg) { jg.S_SolidG(0, 0, 4, 1, 0, 0, 6.5, 4); }, u""},
      {"sg ring, radius 0", [](TJGdata& jg) { jg.S_SolidG(0, 0, 0, 1, 0, 0, 6.5, -1); }, u""},
  });
}

TEST(Primitives, QuadrilateralCollapse) {
  struct Case {
    const char* what;
    // The eight values are x and y for P1 to P4, in that order.
    double p[8];
    std::u16string_view wrote;
  };
  // When two neighbouring corners coincide, the shape collapses to a triangle of the remaining
  // distinct corners; three corners on one line are kept. When diagonal corners coincide (P3 = P1
  // or P4 = P2), or three corners share one place, nothing is written.
  const Case kCases[] = {
      {"four corners", {0, 0, 4, 0, 4, 3, 0, 3}, u"sl 0 0 4 0 4 3 0 3\r\n"},
      {"three on one line", {0, 0, 1, 0, 2, 0, 0, 3}, u"sl 0 0 1 0 2 0 0 3\r\n"},
      {"P1 = P2: P1 P3 P4", {0, 0, 0, 0, 4, 3, 0, 3}, u"sl 0 0 4 3 0 3\r\n"},
      {"P3 = P1: nothing", {0, 0, 4, 0, 0, 0, 0, 3}, u""},
      {"P4 = P1: P1 P2 P3", {0, 0, 4, 0, 4, 3, 0, 0}, u"sl 0 0 4 0 4 3\r\n"},
      {"P3 = P2: P1 P2 P4", {0, 0, 4, 0, 4, 0, 0, 3}, u"sl 0 0 4 0 0 3\r\n"},
      {"P4 = P2: nothing", {0, 0, 4, 0, 4, 3, 4, 0}, u""},
      {"P4 = P3: P1 P2 P3", {0, 0, 4, 0, 4, 3, 4, 3}, u"sl 0 0 4 0 4 3\r\n"},
      {"three corners in one place", {0, 0, 0, 0, 0, 0, 0, 3}, u""},
      {"P2 = P3 = P4", {0, 0, 4, 0, 4, 0, 4, 0}, u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TJGdata jg;
    jg.S_Solid4(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7]);
    EXPECT_EQ(c.wrote, TextFromUtf8(jg.t_Mem));
  }
}

TEST(Primitives, PolylineBlocks) {
  // S_PLineStart and S_PLineEnd write the block markers themselves. S_PLine writes nothing when no
  // segments are collected and a plain line for a single segment. Otherwise it writes a "pl" block
  // in which zero-length segments are dropped but the markers remain. S_PLine keeps the collected
  // segments, so calling it again repeats the block until S_PLineReset clears them.
  RunSingles({
      {"open and close",
       [](TJGdata& jg) {
         jg.S_PLineStart();
         jg.S_PLineEnd();
       },
       u"pl\r\n#\r\n"},
      {"no segments", [](TJGdata& jg) { jg.S_PLine(); }, u""},
      {"one segment is a plain line",
       [](TJGdata& jg) {
         jg.S_PLineSet(0, 0, 1, 0);
         jg.S_PLine();
       },
       u"0 0 1 0\r\n"},
      {"two segments",
       [](TJGdata& jg) {
         jg.S_PLineSet(0, 0, 1, 0);
         jg.S_PLineSet(1, 0, 1, 1);
         jg.S_PLine();
       },
       u"pl\r\n0 0 1 0\r\n1 0 1 1\r\n#\r\n"},
      {"two zero-length segments",
       [](TJGdata& jg) {
         jg.S_PLineSet(1, 1, 1, 1);
         jg.S_PLineSet(2, 2, 2, 2);
         jg.S_PLine();
       },
       u"pl\r\n#\r\n"},
      {"written again until reset",
       [](TJGdata& jg) {
         jg.S_PLineSet(0, 0, 1, 0);
         jg.S_PLineSet(1, 0, 1, 1);
         jg.S_PLine();
         jg.S_PLine();
         jg.S_PLineReset();
         jg.S_PLine();
       },
       u"pl\r\n0 0 1 0\r\n1 0 1 1\r\n#\r\npl\r\n0 0 1 0\r\n1 0 1 1\r\n#\r\n"},
  });
}

}  // namespace
