// Tests of the exchange-file reader: field splitting, the header, attribute
// and entity lines, the polyline and dimension modes, the per-entity markers,
// loading in every encoding, and the real files in tests/data/jwcad.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/JwwGaibu.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "util/MyFunc.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers: feed lines, and describe the model compactly.

std::string Num(double v) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

std::string U8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

/// "ip lg ly col ltp wid attr" of an entity.
std::string Att(const TJwwEntAttr& a) {
  return "ip" + std::to_string(a.IPNo) + " lg" + std::to_string(a.LGrp) + " ly" +
         std::to_string(a.Lay) + " c" + std::to_string(a.Col) + " t" + std::to_string(a.Ltp) +
         " w" + std::to_string(a.Wid) + " z" + std::to_string(a.Attr);
}

/// The order list as "kind:index kind:index ...".
std::string Order(const TJGdata& m) {
  std::string out;
  for (const TJwwEntNo& e : m.EntNo) {
    if (!out.empty()) out += ' ';
    out += std::to_string(e.yn) + ":" + std::to_string(e.no);
  }
  return out;
}

std::string Nums(std::initializer_list<double> values) {
  std::string out;
  for (const double v : values) {
    if (!out.empty()) out += ' ';
    out += Num(v);
  }
  return out;
}

std::string TextFields(const TJwwEntText& t) {
  return "text" + std::to_string(t.no) + " " + Nums({t.x1, t.y1, t.x2, t.y2}) + " '" + U8(t.st) +
         "'";
}

/// The geometry of one order-list entry.
std::string Entity(const TJGdata& m, const TJwwEntNo& e) {
  switch (e.yn) {
    case kKindLine: {
      const auto& r = m.EntLine[e.no];
      return "line " + Nums({r.x1, r.y1, r.x2, r.y2}) + " crv" + std::to_string(r.CrvNo);
    }
    case kKindCircle: {
      const auto& r = m.EntCirc[e.no];
      return "circle " + Nums({r.cx, r.cy, r.cr});
    }
    case kKindArc: {
      const auto& r = m.EntArc[e.no];
      return "arc " + Nums({r.cx, r.cy, r.cr, r.sa, r.ea, r.he, r.ka});
    }
    case kKindText:
      return TextFields(m.EntText[e.no]);
    case kKindPoint: {
      const auto& r = m.EntPnt[e.no];
      return "point " + Nums({r.px, r.py});
    }
    case kKindMark: {
      const auto& r = m.EntMark[e.no];
      return "mark " + Nums({r.px, r.py, r.bai, r.ang}) + " " + std::to_string(r.cod);
    }
    case kKindDim: {
      const auto& r = m.EntDim[e.no];
      return "dim " + Nums({r.lin.x1, r.lin.y1, r.lin.x2, r.lin.y2}) + " | " + TextFields(r.txt);
    }
    case kKindBlock: {
      const auto& r = m.EntBlk[e.no];
      return "block " + Nums({r.px, r.py}) + " '" + U8(r.nam) + "'";
    }
    case kKindSolid2: {
      const auto& r = m.EntSld2[e.no];
      return "sl2 " + Nums({r.x1, r.y1, r.x2, r.y2});
    }
    case kKindSolid3: {
      const auto& r = m.EntSld3[e.no];
      return "sl3 " + Nums({r.x1, r.y1, r.x2, r.y2, r.x3, r.y3});
    }
    case kKindSolid4: {
      const auto& r = m.EntSld4[e.no];
      return "sl4 " + Nums({r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, r.x4, r.y4});
    }
    case kKindSolidC:
    case kKindSolidE: {
      const TJwwEntSldC r = e.yn == kKindSolidC ? m.EntSldC[e.no] : m.EntSldE[e.no];
      return (e.yn == kKindSolidC ? "sc " : "se ") +
             Nums({r.cx, r.cy, r.cr, r.he, r.ka, r.sa, r.da}) + " fl" + std::to_string(r.fl);
    }
    case kKindSolidO:
    case kKindSolidG: {
      const auto& r = (e.yn == kKindSolidO ? m.EntSldO : m.EntSldG)[e.no];
      return (e.yn == kKindSolidO ? "so " : "sg ") +
             Nums({r.cx, r.cy, r.cr, r.he, r.ka, r.sa, r.da, r.ri});
    }
    default:
      return "?";
  }
}

/// Every stored entity in arrival order, "; "-separated.
std::string Entities(const TJGdata& m) {
  std::string out;
  for (const TJwwEntNo& e : m.EntNo) {
    if (!out.empty()) out += "; ";
    out += Entity(m, e);
  }
  return out;
}

/// The attributes of every stored entity (for a dimension, its own), in order.
std::string Attributes(const TJGdata& m) {
  std::string out;
  for (const TJwwEntNo& e : m.EntNo) {
    if (!out.empty()) out += "; ";
    switch (e.yn) {
      case kKindLine:
        out += Att(m.EntLine[e.no].att);
        break;
      case kKindCircle:
        out += Att(m.EntCirc[e.no].att);
        break;
      case kKindArc:
        out += Att(m.EntArc[e.no].att);
        break;
      case kKindText:
        out += Att(m.EntText[e.no].att);
        break;
      case kKindPoint:
        out += Att(m.EntPnt[e.no].att);
        break;
      case kKindMark:
        out += Att(m.EntMark[e.no].att);
        break;
      case kKindDim:
        out += Att(m.EntDim[e.no].att);
        break;
      case kKindBlock:
        out += Att(m.EntBlk[e.no].att);
        break;
      case kKindSolid2:
        out += Att(m.EntSld2[e.no].att);
        break;
      case kKindSolid3:
        out += Att(m.EntSld3[e.no].att);
        break;
      case kKindSolid4:
        out += Att(m.EntSld4[e.no].att);
        break;
      case kKindSolidC:
        out += Att(m.EntSldC[e.no].att);
        break;
      case kKindSolidE:
        out += Att(m.EntSldE[e.no].att);
        break;
      case kKindSolidO:
        out += Att(m.EntSldO[e.no].att);
        break;
      case kKindSolidG:
        out += Att(m.EntSldG[e.no].att);
        break;
      default:
        out += "?";
        break;
    }
  }
  return out;
}

/// A probe of the model after the lines of a case, compared as text.
using Probe = std::function<std::string(const TJGdata&)>;

struct ProbeCase {
  std::vector<std::u16string_view> lines;
  Probe probe;
  std::string expected;
};

void RunProbeCases(const std::vector<ProbeCase>& cases) {
  for (const ProbeCase& c : cases) {
    TJGdata model;
    std::string input;
    for (const std::u16string_view line : c.lines) {
      model.ReadTempLine(line);
      input += '[';
      input += U8(line);
      input += ']';
    }
    EXPECT_EQ(c.expected, c.probe(model)) << "lines " << input;
  }
}

// ---------------------------------------------------------------------------
// Field splitting. A layer-group name line shows the fields: the name is the
// rest of field 0 after "lgn", then each further field after one blank.

std::string GroupName(const TJGdata& m) { return U8(m.LGrpName[0]); }

TEST(ReaderTokenizer, SplitsFieldsAtBlanksAndTabsUntilQuoteOrEquals) {
  struct Case {
    std::u16string_view line;
    std::string name;
  } kCases[] = {
      {u"lgnA B", "A B"},
      {u"   lgnA B", "A B"},               // leading blanks open no field
      {u"lgn  A   B", " A B"},             // runs of blanks count once
      {u"lgnA\tB\t \tC", "A B C"},         // a tab is a blank
      {u"lgnA B  ", "A B "},               // trailing blanks open one empty field
      {u"lgnA \"B  C \"D", "A B  C \"D"},  // the quote ends splitting and vanishes
      {u"lgn\"A  B", "A  B"},              // ... also inside field 0
      {u"lgnA B= C  D", "A B= C  D"},      // the equals sign ends splitting and stays
      {u"lgnA \"B\tC", "A BC"},            // a tab after the quote is dropped
      {u"lgnA\x01"
       u"B \x1f C\r",
       "AB C"},                                          // control characters vanish
      {u"lgnA\u3000B", "A\u3000B"},                      // the ideographic space is no separator
      {u"lgn!\U0001F600\uFF71~", "!\U0001F600\uFF71~"},  // surrogates, kana, ASCII kept
  };
  for (const Case& c : kCases) {
    TJGdata model;
    model.ReadTempLine(c.line);
    EXPECT_EQ(c.name, GroupName(model)) << U8(c.line);
  }
}

TEST(ReaderTokenizer, FieldCountDecidesTheRule) {
  // A trailing blank opens an empty field that counts.
  struct Case {
    std::u16string_view line;
    std::string entities;
  } kCases[] = {
      {u"pt 1 2", "point 1 2"},
      {u"pt 1 2 ", "line 0 1 2 0 crv0"},  // four fields: a line, field 0 read as 0
      {u"pt\t1\t2", "point 1 2"},
      {u"ci 1 2 3", "circle 1 2 3"},
      {u"ci 1 2 3 ", ""},  // five fields: neither circle nor arc
      {u"", ""},
      {u"    ", ""},
      {u"\t\x01", ""},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    model.ReadTempLine(c.line);
    EXPECT_EQ(c.entities, Entities(model)) << U8(c.line);
  }
}

TEST(ReaderTokenizer, AControlCharacterAnywhereChangesNoField) {
  // A line that needs no editing is split where it stands; the same line with
  // a control character inserted anywhere is split by copying and must give
  // the same fields.
  const std::u16string_view kLines[] = {
      u"lgnA B",     u"   lgnA  B",  u"lgnA\tB\t \tC",     u"lgnA B  ",
      u"lgn!x ! y~", u"lgn\u3000 a", u"1 2 3 4",           u" -1.5\t2e3 .5 +4 ",
      u"pt 1 2 ",    u"ci 1 2 3",    u"ci 1 2 3 0 90 1 1", u"sl 0 0 1 0 1 1 0 1",
  };
  for (const std::u16string_view clean : kLines) {
    TJGdata expected;
    expected.ReadTempLine(clean);
    for (size_t at = 0; at <= clean.size(); ++at) {
      std::u16string edited(clean);
      edited.insert(at, 1, u'\x01');
      TJGdata model;
      model.ReadTempLine(edited);
      EXPECT_EQ(GroupName(expected), GroupName(model)) << U8(clean) << " at " << at;
      EXPECT_EQ(Entities(expected), Entities(model)) << U8(clean) << " at " << at;
    }
  }
}

TEST(ReaderTokenizer, EveryFieldReadsAsItsOwnText) {
  // Numbers are converted as the line is split; each must still be the value
  // of its own field's text, whatever form it takes and whatever the same
  // field held in the line before.
  const std::u16string_view kNumbers[] = {
      u"-1802.48370118842",       // fifteen digits and the point: sixteen units
      u"-0.0000196701250843034",  // more digits than a quick read takes
      u"3464",
      u"1802.483701188421",  // sixteen significant digits
      u"-3.2783543701953e-005",
      u"1e400",  // beyond a double: 0
      u".5",
      u"12x",  // no number: 0
      u"5.",
      u"000000000000000000012.25",
      u"-0",
      u"1.5E-7",
      u"123456789012345",
      u"+7",
      u"9007199254740993",
  };
  TJGdata model;
  const auto check = [](double expected, double actual, std::u16string_view text) {
    EXPECT_EQ(Num(expected), Num(actual)) << U8(text);
  };
  for (const std::u16string_view a : kNumbers) {
    for (const std::u16string_view b : kNumbers) {
      std::u16string line = u" ";
      (((line += a) += u" ") += b) += u" 1 ";
      line += b;  // the last field ends the line
      model.ReadTempLine(line);
      const TJwwEntLine& l = model.EntLine.back();
      check(TextToFloat(a), l.x1, line);
      check(TextToFloat(b), l.y1, line);
      check(TextToFloat(b), l.y2, line);
      std::u16string text = u"ch ";
      (((text += b) += u" ") += a) += u" 1 0 \"words";  // split by copying at the quote
      model.ReadTempLine(text);
      check(TextToFloat(b), model.EntText.back().x1, text);
      check(TextToFloat(a), model.EntText.back().y1, text);
    }
  }
}

TEST(ReaderTokenizer, KeepsTheFirst400Fields) {
  // field 0 "lgn0", then 449 more: the name keeps fields 1..399.
  std::u16string line = u"lgn0";
  std::string expected = "0";
  for (int k = 1; k < 450; ++k) {
    const std::string number = std::to_string(k);
    line += u" v";
    line.append(number.begin(), number.end());
    if (k < 400) {
      expected += " v";
      expected += number;
    }
  }
  TJGdata model;
  model.ReadTempLine(line);
  EXPECT_EQ(expected, GroupName(model));
  TJGdata copied;  // the same line split by copying (a control character vanishes)
  copied.ReadTempLine(line + u"\x01");
  EXPECT_EQ(expected, GroupName(copied));

  // Exactly 400 fields and a trailing blank: the empty 401st field is dropped too.
  std::u16string exact = u"lgn0";
  for (int k = 1; k < 400; ++k) exact += u" v";
  exact += u"  ";
  TJGdata model2;
  model2.ReadTempLine(exact);
  EXPECT_EQ(1 + 399 * 2, static_cast<int>(model2.LGrpName[0].size()));
  EXPECT_EQ(u'v', model2.LGrpName[0].back());

  // A long solid line still reads its first four points.
  std::u16string solid = u"sl 0 0 1 0 1 1 0 1";
  for (int k = 0; k < 500; ++k) solid += u" 9";
  TJGdata model3;
  model3.ReadTempLine(solid);
  EXPECT_EQ("sl4 0 0 1 0 1 1 0 1", Entities(model3));
}

// ---------------------------------------------------------------------------
// Header lines

std::string Scales(const TJGdata& m) {
  std::string out;
  for (const double s : m.LGrpScale) {
    if (!out.empty()) out += ' ';
    out += Num(s);
  }
  return out;
}

std::string Kinds(const TJGdata& m) {
  std::string out;
  for (int k = 1; k <= 10; ++k) {
    const TJwwMjsSize& s = m.Mojisyu[k];
    if (k > 1) out += ' ';
    out += Num(s.MjsW) + "/" + Num(s.MjsH) + "/" + Num(s.MjsD) + "/" + std::to_string(s.MjsC);
  }
  return out;
}

TEST(ReaderHeader, FillsTheDrawingSettings) {
  const Probe file = [](const TJGdata& m) { return U8(m.ZumenFile); };
  const Probe hk = [](const TJGdata& m) { return Num(m.Jikukaku); };
  const Probe size = [](const TJGdata& m) { return Nums({m.ZumenXsize, m.ZumenYsize}); };
  const Probe zusun = [](const TJGdata& m) { return std::string(m.Zusun ? "bz" : "-"); };
  const Probe area = [](const TJGdata& m) {
    return Nums({m.AreaX1, m.AreaY1, m.AreaX2, m.AreaY2});
  };
  const Probe rgb = [](const TJGdata& m) {
    return std::to_string(m.RGB[0]) + " " + std::to_string(m.RGB[7]) + " " +
           std::to_string(m.RGB[8]) + " " + std::to_string(m.RGB[355]);
  };
  const std::string defaultKinds =
      "3/3/0/2 3/3/0/2 3/3/0/2 3/3/0/2 3/3/0/2 3/3/0/2 3/3/0/2 3/3/0/2 3/3/0/2 3/3/0/2";
  std::u16string rgb360 = u"hrgb";
  for (int k = 1; k <= 360; ++k) {
    const std::string v = std::to_string(k);
    rgb360 += u' ';
    rgb360.append(v.begin(), v.end());
  }

  RunProbeCases({
      {{u"file=C:\\jww data\\plan 1.jww"}, file, "C:\\jww data\\plan 1.jww"},
      {{u"file="}, file, ""},
      {{u"hk 12.5"}, hk, "12.5"},
      {{u"hk"}, hk, "0"},
      {{u"hk 1", u"hk x"}, hk, "0"},  // an unreadable number reads as 0
      {{u"hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 1.5e+03"},
       Scales,
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 1500"},
      {{u"hs 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9"}, Scales, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"},
      {{u"hzs 420 297.5"}, size, "420 297.5"},
      {{u"hzs 420"}, size, "1189 841"},
      {{u"hcw 1 2 3 4 5 6 7 8 9 10", u"hch 11 12 13 14 15 16 17 18 19 20",
        u"hcd 0 0.5 0 0 0 0 0 0 0 1",
        u"hcc      1      2      3      4      5      6      7"
        u"      8      9     10"},
       Kinds,
       "1/11/0/1 2/12/0.5/2 3/13/0/3 4/14/0/4 5/15/0/5 6/16/0/6 7/17/0/7 8/18/0/8 9/19/0/9 "
       "10/20/1/10"},
      {{u"hcw 1 2 3 4 5 6 7 8 9"}, Kinds, defaultKinds},
      {{u"hcc 1 2 3 4 5 6 7 8 9.5 10"},  // an integer field with a fraction reads as 0
       Kinds,
       "3/3/0/1 3/3/0/2 3/3/0/3 3/3/0/4 3/3/0/5 3/3/0/6 3/3/0/7 3/3/0/8 3/3/0/0 3/3/0/10"},
      {{u"bz"}, zusun, "bz"},
      {{u"bz 1 2 3"}, zusun, "bz"},
      {{u"hn -1.5 2 3 4e2"}, area, "-1.5 2 3 400"},
      {{u"hrgb 1 2 3 4 5 6 7 8"}, rgb, "1 8 0 0"},
      {{u"hrgb 1 2 3 4 5 6 7"}, rgb, "0 0 0 0"},
      {{rgb360}, rgb, "1 8 9 356"},  // values past the 356th are dropped
  });
}

TEST(ReaderHeader, ShortHeaderLinesOfFourFieldsAreLines) {
  // A header line with too few values for its rule but exactly four fields is
  // read as a line entity, its keyword as 0.
  struct Case {
    std::u16string_view line;
    std::string entities;
  } kCases[] = {
      {u"hn 1 2 3", "line 0 1 2 3 crv0"},
      {u"hs 1 2 3", "line 0 1 2 3 crv0"},
      {u"hrgb 1 2 3", "line 0 1 2 3 crv0"},
      {u"hcw 1 2 3", "line 0 1 2 3 crv0"},
      {u"xyz 1 2 3", "line 0 1 2 3 crv0"},
      {u"1 2 3 4 5", ""},
      {u"hzs 1 2 3", ""},  // three values are enough for the drawing size
      {u"hk 1 2 3", ""},
      {u"bz 1 2 3", ""},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    model.ReadTempLine(c.line);
    EXPECT_EQ(c.entities, Entities(model)) << U8(c.line);
  }
}

// ---------------------------------------------------------------------------
// Attribute lines

TEST(ReaderAttributes, LayerGroupAndLayerAreOneHexDigit) {
  const Probe group = [](const TJGdata& m) {
    return std::to_string(m.w_LGrp) + " stat" + std::to_string(m.LGrpStat[m.w_LGrp]);
  };
  const Probe layer = [](const TJGdata& m) {
    return std::to_string(m.w_LGrp) + "/" + std::to_string(m.w_Lay) + " stat" +
           std::to_string(m.LayStat[m.w_LGrp * 16 + m.w_Lay]);
  };
  RunProbeCases({
      {{u"lgA 2"}, group, "10 stat2"},
      {{u"lgf"}, group, "15 stat0"},
      {{u"lg7 -3"}, group, "7 stat-3"},
      {{u"lg12 5"}, group, "1 stat5"},  // only the first character counts
      {{u"lgZ 4"}, group, "0 stat4"},
      {{u"lg 4"}, group, "0 stat4"},
      {{u"lg- 4"}, group, "0 stat4"},
      {{u"lgＡ 4"}, group, "0 stat4"},  // a full-width letter is no digit
      {{u"lg3", u"lyB 6"}, layer, "3/11 stat6"},
      {{u"lg3", u"lye", u"lg2"}, layer, "2/14 stat0"},
      {{u"lyx 1"}, layer, "0/0 stat1"},
  });
}

TEST(ReaderAttributes, NamesGoToTheCurrentGroupAndLayer) {
  TJGdata model;
  for (const std::u16string_view line :
       {u"lgA", u"lgn外構  工事", u"ly3", u"lyn \"壁  芯", u"lg0", u"lgn base"}) {
    model.ReadTempLine(line);
  }
  EXPECT_EQ(u"外構 工事", model.LGrpName[10]);
  EXPECT_EQ(u" 壁  芯", model.LayName[10 * 16 + 3]);  // a blank after "lyn" stays
  EXPECT_EQ(u" base", model.LGrpName[0]);
  EXPECT_EQ(0, model.w_LGrp);
}

TEST(ReaderAttributes, FirstValueOfEachKindBecomesCurrent) {
  // Each pair: the first line sets Cur* and w_*, the second only w_*.
  const Probe state = [](const TJGdata& m) {
    return "lg" + std::to_string(m.CurLGrp) + "/" + std::to_string(m.w_LGrp) + " ly" +
           std::to_string(m.CurLay) + "/" + std::to_string(m.w_Lay) + " lc" +
           std::to_string(m.CurCol) + "/" + std::to_string(m.w_Col) + " lt" +
           std::to_string(m.CurLtp) + "/" + std::to_string(m.w_Ltp) + " lw" +
           std::to_string(m.CurWid) + "/" + std::to_string(m.w_Wid) + (m.WidF ? "!" : "") + " cn" +
           std::to_string(m.CurMjs) + "/" + std::to_string(m.w_Mjs) + " pn" +
           std::to_string(m.w_PtCol);
  };
  RunProbeCases({
      {{}, state, "lg0/0 ly0/0 lc1/1 lt1/1 lw0/0 cn1/1 pn1"},
      {{u"lg3", u"lg5", u"ly1", u"ly2", u"lc4", u"lc6", u"lt2", u"lt9", u"lw1", u"lw3", u"cn7",
        u"cn2", u"pn3", u"pn4"},
       state,
       "lg3/5 ly1/2 lc4/6 lt2/9 lw1/3! cn7/2 pn4"},
      {{u"lc101", u"lt31", u"cn10"}, state, "lg0/0 ly0/0 lc101/101 lt31/31 lw0/0 cn10/10 pn1"},
      {{u"lcx", u"lt", u"cn 5"}, state, "lg0/0 ly0/0 lc0/0 lt0/0 lw0/0 cn0/0 pn1"},
  });
}

TEST(ReaderAttributes, SolidColourComesWithColourTen) {
  const Probe solid = [](const TJGdata& m) {
    return std::to_string(m.w_Col) + " " + std::to_string(m.w_SlCol);
  };
  RunProbeCases({
      {{u"lc10 255"}, solid, "10 255"},
      {{u"lc10 255", u"lc3 16711680"}, solid, "3 255"},
      {{u"lc3 255"}, solid, "3 0"},
      {{u"lc10 255", u"lc10"}, solid, "10 255"},
      {{u"lc10 255", u"lc10 x"}, solid, "10 0"},
  });
}

TEST(ReaderAttributes, CharacterKindFontAndTextBase) {
  const Probe size = [](const TJGdata& m) {
    return std::to_string(m.w_Mjs) + " " + Nums({m.w_MjsW, m.w_MjsH, m.w_MjsD}) + " " +
           std::to_string(m.w_MjsC) + " | " + std::to_string(m.CurMjs) + " " +
           Nums({m.CurMjsW, m.CurMjsH, m.CurMjsD}) + " " + std::to_string(m.CurMjsC);
  };
  const Probe font = [](const TJGdata& m) { return U8(m.w_Font) + " | " + U8(m.CurFont); };
  const Probe base = [](const TJGdata& m) { return std::to_string(m.w_Mbs); };
  RunProbeCases({
      {{u"cn0 3.5 4 0.5 7"}, size, "0 3.5 4 0.5 7 | 0 3.5 4 0.5 7"},
      {{u"cn3", u"cn0 3.5 4 0.5 7"}, size, "0 3.5 4 0.5 7 | 3 2 2 0 1"},
      {{u"cn0 3.5 4 0.5"}, size, "0 2 2 0 1 | 0 2 2 0 1"},  // too few: the size stays
      {{u"cn0 3.5 4 0.5 7", u"cn4 1 1 1 1"}, size, "4 3.5 4 0.5 7 | 0 3.5 4 0.5 7"},
      {{}, font, "<ＭＳ ゴシック> | "},
      {{u"cn\"$<ＭＳ 明朝>"}, font, "<ＭＳ 明朝> | <ＭＳ 明朝>"},
      {{u"cn\"$Arial  Bold", u"cn\"$<ゴシック>"}, font, "<ゴシック> | Arial  Bold"},
      {{u"cc5"}, base, "5"},
      {{u"cc8"}, base, "8"},
      {{u"cc5", u"cc9"}, base, "0"},
      {{u"cc5", u"cc"}, base, "0"},
      {{u"cc12"}, base, "1"},
      {{u"cc5", u"cc-1"}, base, "0"},
  });
}

TEST(ReaderAttributes, IndicatedPoints) {
  const Probe points = [](const TJGdata& m) {
    std::string out = "n" + std::to_string(m.IPointN);
    for (int k = 0; k < 100; ++k) {
      const TJwwIndPoint& p = m.IPoints[k];
      if (p.flg)
        out +=
            " #" + std::to_string(k) + "(" + Nums({p.x, p.y}) + " s" + std::to_string(p.sta) + ")";
    }
    return out;
  };
  RunProbeCases({
      {{u"hp3ln 10 20"}, points, "n1 #3(10 20 s2)"},
      {{u"hp1-  34262.85 -19.5"}, points, "n1 #1(34262.85 -19.5 s1)"},
      {{u"hp7ci 1 2", u"hp8ch 3 4", u"hp99 5 6"}, points, "n3 #7(1 2 s3) #8(3 4 s4) #99(5 6 s0)"},
      {{u"hp0 1 2", u"hp100 1 2", u"hp-1 1 2", u"hpx 1 2"}, points, "n0"},
      {{u"hp5 1"}, points, "n0"},                           // two fields: no point
      {{u"hp4ln- 1 2"}, points, "n1 #4(1 2 s2)"},           // "ln" overrides "-"
      {{u"hp4-ln 1 2"}, points, "n0"},                      // number text "4-" reads as 0
      {{u"hp2 1 2", u"hp2 3 4"}, points, "n2 #2(3 4 s0)"},  // a repeat counts again
  });

  const Probe next = [](const TJGdata& m) { return std::to_string(m.w_IPNo); };
  RunProbeCases({
      {{u"hhp7ci"}, next, "7"},
      {{u"hhp12"}, next, "12"},
      {{u"hhp5ln"}, next, "5"},
      {{u"hhp3ch"}, next, "3"},
      {{u"hhp"}, next, "0"},
      {{u"hhp9 1 2 3"}, next, "9"},  // extra fields do not make it a line
  });
}

// ---------------------------------------------------------------------------
// Entity lines

TEST(ReaderEntities, EachLineStoresOneRecord) {
  struct Case {
    std::vector<std::u16string_view> lines;
    std::string order;
    std::string entities;
  } kCases[] = {
      {{u" -5000 0 5000 1e+03"}, "1:0", "line -5000 0 5000 1000 crv0"},
      {{u"ci 1 2 3"}, "2:0", "circle 1 2 3"},
      {{u"ci 1 2 3 4 5 6 7"}, "3:0", "arc 1 2 3 4 5 6 7"},
      {{u"ci 1 2 3 4 5 6 7 8 9"}, "3:0", "arc 1 2 3 4 5 6 7"},
      {{u"ci 1 2 3 4", u"ci 1 2 3 4 5", u"ci 1 2 3 4 5 6"}, "", ""},
      {{u"ci 1 2"}, "", ""},
      {{u"ch 1 2 3 4 \"two  words"}, "4:0", "text0 1 2 3 4 'two  words'"},
      {{u"ch 1 2 3 4 two words"}, "4:0", "text0 1 2 3 4 'two'"},  // unquoted: one word
      {{u"ch 1 2 3 4 \""}, "4:0", "text0 1 2 3 4 ''"},
      {{u"ch 1 2 3 4"}, "", ""},
      {{u"ch 1 2 3"}, "1:0", "line 0 1 2 3 crv0"},
      {{u"pt 1 2"}, "5:0", "point 1 2"},
      {{u"pt 1 2 0.5 45 3"}, "6:0", "mark 1 2 0.5 45 3"},
      {{u"pt 1 2 0.5 45"}, "", ""},
      {{u"BL 1 2 \"door  left"}, "8:0", "block 1 2 'door  left'"},
      {{u"BL 1 2"}, "", ""},
      {{u"sc 1 2 3 0.5 0.1 0 6.28 100"}, "12:0", "sc 1 2 3 0.5 0.1 0 6.28 fl100"},
      {{u"se 1 2 3 1 0 0 1 7"}, "13:0", "se 1 2 3 1 0 0 1 fl7"},  // other codes stay
      {{u"so 1 2 3 1 0 0 1 1.5"}, "14:0", "so 1 2 3 1 0 0 1 1.5"},
      {{u"sg 1 2 3 1 0 0 1 1.5"}, "15:0", "sg 1 2 3 1 0 0 1 1.5"},
      {{u"sc 1 2 3 1 0 0 1"}, "", ""},
      {{u"sx 1 2 3 1 0 0 1 1"}, "", ""},
      {{u"ci 0 0 1", u"0 0 1 1", u"ci 0 0 2", u"sl 0 0 1 0", u"0 0 2 2", u"pt 0 0"},
       "2:0 1:0 2:1 9:0 1:1 5:0",
       "circle 0 0 1; line 0 0 1 1 crv0; circle 0 0 2; sl2 0 0 1 0; line 0 0 2 2 crv0; point 0 0"},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    for (const std::u16string_view line : c.lines) model.ReadTempLine(line);
    EXPECT_EQ(c.order, Order(model)) << U8(c.lines.front());
    EXPECT_EQ(c.entities, Entities(model)) << U8(c.lines.front());
  }
}

TEST(ReaderEntities, TextKeywordsAndTheirCodes) {
  const std::u16string_view kKeywords[] = {u"ch", u"cv", u"cs", u"cr", u"co",
                                           u"cp", u"ct", u"ck", u"cz", u"c2"};
  for (int code = 0; code < 10; ++code) {
    std::u16string line(kKeywords[code]);
    line += u" 0 0 1 0 \"x";
    TJGdata model;
    model.ReadTempLine(line);
    ASSERT_EQ(1, model.EntTextN()) << U8(line);
    EXPECT_EQ(code, model.EntText[0].no) << U8(line);
  }
  TJGdata model;
  model.ReadTempLine(u"cx 0 0 1 0 \"x");
  EXPECT_EQ(0, model.EntTextN());
}

TEST(ReaderEntities, SolidsOfPointsDegenerate) {
  struct Case {
    std::u16string_view line;
    std::string entities;
  } kCases[] = {
      {u"sl 0 0 1 0", "sl2 0 0 1 0"},
      {u"sl 0 0 0 0 5 5", "sl2 0 0 5 5"},  // P1 = P2: (P1, P3)
      {u"sl 0 0 1 1 1 1", "sl2 0 0 1 1"},  // P2 = P3: (P1, P2)
      {u"sl 0 0 1 0 0 1", "sl3 0 0 1 0 0 1"},
      {u"sl 2 2 2 2 2 2 2 2", "sl2 2 2 2 2"},      // all equal: (P1, P4)
      {u"sl 0 0 0 0 0 0 3 4", "sl2 0 0 3 4"},      // P1 = P2 = P3: (P1, P4)
      {u"sl 0 0 1 1 1 1 1 1", "sl2 0 0 1 1"},      // P2 = P3 = P4: (P1, P2)
      {u"sl 0 0 0 0 5 5 5 5", "sl2 0 0 5 5"},      // P1 = P2, P3 = P4: (P1, P3)
      {u"sl 0 0 1 0 1 1 1 0", "sl3 0 0 1 0 1 1"},  // P4 = P2: (P1, P2, P3)
      {u"sl 0 0 1 0 1 1 0 0", "sl3 0 0 1 0 1 1"},  // P4 = P1
      {u"sl 0 0 1 0 1 1 1 1", "sl3 0 0 1 0 1 1"},  // P4 = P3
      {u"sl 0 0 1 0 1 0 0 1", "sl3 0 0 1 0 0 1"},  // P3 = P2: (P1, P2, P4)
      {u"sl 0 0 1 0 0 0 0 1", "sl3 0 0 1 0 0 1"},  // P3 = P1
      {u"sl 0 0 0 0 1 0 0 1", "sl3 0 0 1 0 0 1"},  // P2 = P1 only: (P1, P3, P4)
      {u"sl 0 0 1 0 1 1 0 1", "sl4 0 0 1 0 1 1 0 1"},
      {u"sl 0 0 1e-13 -1e-13 5 5", "sl2 0 0 5 5"},  // within 1e-12: equal
      {u"sl 0 0 1e-12 1e-12 5 5", "sl2 0 0 5 5"},
      {u"sl 0 0 1e-11 0 5 5", "sl3 0 0 1e-11 0 5 5"},  // 1e-11 apart: distinct
      {u"sl 0 0 0 1e-11 5 5", "sl3 0 0 0 1e-11 5 5"},
      {u"sl 0 0 1 0 1 1 0 1 7", "sl4 0 0 1 0 1 1 0 1"},  // extra fields ignored
      {u"sl 0 0 1 0 1", ""},                             // six fields
      {u"sl 0 0 1 0 1 1 0", ""},                         // eight fields
      {u"sl 0 0 1", "line 0 0 0 1 crv0"},                // four fields: a line
  };
  for (const Case& c : kCases) {
    TJGdata model;
    model.ReadTempLine(c.line);
    EXPECT_EQ(c.entities, Entities(model)) << U8(c.line);
  }
}

TEST(ReaderEntities, RecordsTakeTheAttributesInForce) {
  struct Case {
    std::vector<std::u16string_view> lines;
    std::string attributes;
  } kCases[] = {
      {{u"0 0 1 1"}, "ip0 lg0 ly0 c1 t1 w0 z0"},
      {{u"lgB", u"ly4", u"lc5", u"lt2", u"lw3", u"0 0 1 1", u"ci 0 0 1", u"sl 0 0 1 0"},
       "ip0 lg11 ly4 c5 t2 w3 z0; ip0 lg11 ly4 c5 t2 w3 z0; ip0 lg11 ly4 c5 t2 w3 z0"},
      // points and marks take the point colour, never the pen colour
      {{u"lc5", u"pn7", u"pt 0 0", u"pt 0 0 1 0 2"},
       "ip0 lg0 ly0 c7 t1 w0 z0; ip0 lg0 ly0 c7 t1 w0 z0"},
      // a text takes its colour from its character kind
      {{u"lc5", u"hcc 1 2 3 4 5 6 7 8 9 10", u"cn3", u"ch 0 0 1 0 \"a"}, "ip0 lg0 ly0 c3 t1 w0 z0"},
      {{u"lc5", u"cn0 1 1 0 8", u"ch 0 0 1 0 \"a"}, "ip0 lg0 ly0 c8 t1 w0 z0"},
      {{u"lc10 255", u"sc 0 0 1 1 0 0 1 100", u"BL 0 0 b"},
       "ip0 lg0 ly0 c10 t1 w0 z0; ip0 lg0 ly0 c10 t1 w0 z0"},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    for (const std::u16string_view line : c.lines) model.ReadTempLine(line);
    EXPECT_EQ(c.attributes, Attributes(model)) << U8(c.lines.back());
  }
}

TEST(ReaderEntities, SolidsKeepTheSolidColourInForce) {
  TJGdata model;
  for (const std::u16string_view line :
       {u"lc10 255", u"sl 0 0 1 0", u"sl 0 0 1 0 0 1", u"lc3", u"sl 0 0 1 0 1 1 0 1",
        u"sc 0 0 1 1 0 0 1 0", u"lc10 65280", u"se 0 0 1 1 0 0 1 0", u"so 0 0 2 1 0 0 1 1",
        u"sg 0 0 2 1 0 0 1 1"}) {
    model.ReadTempLine(line);
  }
  EXPECT_EQ(255, model.EntSld2[0].Color);
  EXPECT_EQ(255, model.EntSld3[0].Color);
  EXPECT_EQ(255, model.EntSld4[0].Color);  // "lc3" keeps the solid colour
  EXPECT_EQ(3, model.EntSld4[0].att.Col);
  EXPECT_EQ(255, model.EntSldC[0].Color);
  EXPECT_EQ(65280, model.EntSldE[0].Color);
  EXPECT_EQ(65280, model.EntSldO[0].Color);
  EXPECT_EQ(65280, model.EntSldG[0].Color);
  EXPECT_EQ(10, model.EntSldG[0].att.Col);
}

TEST(ReaderEntities, TextTakesCharacterKindTextBaseAndFont) {
  struct Case {
    std::vector<std::u16string_view> lines;
    std::string text;  // cn cc mw/mh/md colour font
  } kCases[] = {
      {{u"ch 0 0 1 0 \"a"}, "cn1 cc0 3/3/0 c2 <ＭＳ ゴシック>"},
      {{u"hcw 1 2 3.5 4 5 6 7 8 9 10", u"hch 1 2 4.5 4 5 6 7 8 9 10", u"hcd 0 0 0.25 0 0 0 0 0 0 0",
        u"hcc 1 2 6 4 5 6 7 8 9 10", u"cn3", u"cc4", u"cn\"$Arial", u"lc9", u"ch 0 0 1 0 \"a"},
       "cn3 cc4 3.5/4.5/0.25 c6 Arial"},
      {{u"cn0 2.5 3 0.5 5", u"ch 0 0 1 0 \"a"}, "cn0 cc0 2.5/3/0.5 c5 <ＭＳ ゴシック>"},
      {{u"cn0 2.5 3 0.5 5", u"cn11", u"ch 0 0 1 0 \"a"}, "cn11 cc0 2.5/3/0.5 c5 <ＭＳ ゴシック>"},
      {{u"cn-1", u"ch 0 0 1 0 \"a"}, "cn-1 cc0 2/2/0 c1 <ＭＳ ゴシック>"},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    for (const std::u16string_view line : c.lines) model.ReadTempLine(line);
    ASSERT_EQ(1, model.EntTextN());
    const TJwwEntText& t = model.EntText[0];
    EXPECT_EQ(c.text, "cn" + std::to_string(t.cn) + " cc" + std::to_string(t.cc) + " " + Num(t.mw) +
                          "/" + Num(t.mh) + "/" + Num(t.md) + " c" + std::to_string(t.att.Col) +
                          " " + U8(t.fo))
        << U8(c.lines.front());
  }
}

// ---------------------------------------------------------------------------
// Modes and markers

TEST(ReaderModes, PolylinesNumberTheirLines) {
  struct Case {
    std::vector<std::u16string_view> lines;
    std::string entities;
  } kCases[] = {
      {{u"pl", u"0 0 1 0", u"1 0 1 1", u"1 1 0 1", u"#", u"0 0 2 2", u"pl", u"0 0 3 3", u"3 3 4 4"},
       "line 0 0 1 0 crv1; line 1 0 1 1 crv1; line 1 1 0 1 crv1; line 0 0 2 2 crv0; "
       "line 0 0 3 3 crv2; line 3 3 4 4 crv2"},
      {{u"pl", u"0 0 1 0", u"pl", u"0 0 2 0"}, "line 0 0 1 0 crv1; line 0 0 2 0 crv2"},
      {{u"pl", u"0 0 1 0", u"lc2", u"0 0 2 0"}, "line 0 0 1 0 crv1; line 0 0 2 0 crv0"},
      {{u"pl", u"0 0 1 0", u"ci 0 0 1", u"0 0 2 0"},
       "line 0 0 1 0 crv1; circle 0 0 1; line 0 0 2 0 crv0"},
      {{u"pl", u"0 0 1 0", u"msg", u"#", u"0 0 2 0"}, "line 0 0 1 0 crv1; line 0 0 2 0 crv0"},
      // flags, markers, names, header lines and ignored lines keep the polyline open
      {{u"pl", u"0 0 1 0", u"z1", u"hhp3", u"lgn a", u"lyn b", u"hk 1", u"ci 1", u"0 0 2 0"},
       "line 0 0 1 0 crv1; line 0 0 2 0 crv1"},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    for (const std::u16string_view line : c.lines) model.ReadTempLine(line);
    EXPECT_EQ(c.entities, Entities(model));
  }
  // Every attribute line of layer, colour, type, width, text style and point
  // colour ends a polyline.
  for (const std::u16string_view attribute :
       {u"lg1", u"ly1", u"lc1", u"lt1", u"lw1", u"cn\"$f", u"cn1", u"cc1", u"pn1"}) {
    TJGdata model;
    for (const std::u16string_view line :
         {std::u16string_view(u"pl"), attribute, std::u16string_view(u"0 0 1 0")}) {
      model.ReadTempLine(line);
    }
    EXPECT_EQ("line 0 0 1 0 crv0", Entities(model)) << U8(attribute);
  }
}

TEST(ReaderModes, DimensionsAssembleFromThreeLines) {
  struct Case {
    std::vector<std::u16string_view> lines;
    std::string order;
    std::string entities;
  } kCases[] = {
      {{u"msg", u"0 0 10 0", u"cs 1 2 3 4 \"10"}, "7:0", "dim 0 0 10 0 | text2 1 2 3 4 '10'"},
      {{u"msg", u"cs 1 2 3 4 \"a"}, "7:0", "dim 0 0 1 0 | text2 1 2 3 4 'a'"},  // default line
      {{u"msg", u"0 0 10 0", u"cs 1 2 3 4 \"a", u"msg", u"cs 5 6 7 8 \"b"},
       "7:0 7:1",
       "dim 0 0 10 0 | text2 1 2 3 4 'a'; dim 0 0 10 0 | text2 5 6 7 8 'b'"},
      {{u"msg", u"0 0 10 0", u"0 0 20 0", u"cs 1 2 3 4 \"a"},
       "7:0",
       "dim 0 0 20 0 | text2 1 2 3 4 'a'"},
      {{u"cs 1 2 3 4 \"a"}, "4:0", "text2 1 2 3 4 'a'"},
      {{u"msg", u"ch 1 2 3 4 \"a", u"0 0 5 5"}, "4:0 1:0", "text0 1 2 3 4 'a'; line 0 0 5 5 crv0"},
      {{u"msg", u"ci 0 0 1", u"0 0 5 5", u"cs 1 2 3 4 \"a"},
       "2:0 1:0 4:0",
       "circle 0 0 1; line 0 0 5 5 crv0; text2 1 2 3 4 'a'"},
      {{u"msg", u"#", u"0 0 5 5"}, "1:0", "line 0 0 5 5 crv0"},
      {{u"msg", u"pl", u"0 0 5 5"}, "1:0", "line 0 0 5 5 crv1"},
      {{u"msg", u"0 0 5 5", u"cs 1 2 3 4", u"cs 1 2 3"}, "", ""},  // short "cs" lines
  };
  for (const Case& c : kCases) {
    TJGdata model;
    for (const std::u16string_view line : c.lines) model.ReadTempLine(line);
    EXPECT_EQ(c.order, Order(model)) << U8(c.lines.back());
    EXPECT_EQ(c.entities, Entities(model)) << U8(c.lines.back());
  }
}

TEST(ReaderModes, DimensionAttributes) {
  TJGdata model;
  for (const std::u16string_view line : {u"lc5", u"msg", u"lc3", u"lt2", u"z1", u"hhp4", u"0 0 1 0",
                                         u"lc7", u"cn4", u"cc2", u"cs 1 2 3 4 \"x"}) {
    model.ReadTempLine(line);
  }
  ASSERT_EQ(1, model.EntDimN());
  const TJwwEntDim& d = model.EntDim[0];
  EXPECT_EQ("ip4 lg0 ly0 c3 t2 w0 z1", Att(d.lin.att));  // the line took the markers
  EXPECT_EQ("ip0 lg0 ly0 c7 t2 w0 z0", Att(d.att));
  EXPECT_EQ("ip0 lg0 ly0 c2 t2 w0 z0", Att(d.txt.att));  // colour of character kind 4
  EXPECT_EQ(0, d.lin.CrvNo);
  EXPECT_EQ(2, d.txt.no);
  EXPECT_EQ(4, d.txt.cn);
  EXPECT_EQ(2, d.txt.cc);
  EXPECT_FALSE(model.w_DimFl);
}

TEST(ReaderModes, MarkersGoToTheNextEntityOnly) {
  struct Case {
    std::vector<std::u16string_view> lines;
    std::string attributes;
  } kCases[] = {
      {{u"z1", u"z3", u"ci 0 0 1", u"ci 0 0 2"},
       "ip0 lg0 ly0 c1 t1 w0 z5; ip0 lg0 ly0 c1 t1 w0 z0"},
      {{u"z1", u"z1", u"z2", u"z4", u"z5", u"0 0 1 1", u"0 0 2 2"},
       "ip0 lg0 ly0 c1 t1 w0 z27; ip0 lg0 ly0 c1 t1 w0 z0"},
      {{u"hhp5", u"sl 0 0 1 0", u"ci 0 0 1"}, "ip5 lg0 ly0 c1 t1 w0 z0; ip0 lg0 ly0 c1 t1 w0 z0"},
      {{u"z2 1 2 3", u"hhp6ln", u"ch 0 0 1 0 \"t", u"pt 0 0"},
       "ip6 lg0 ly0 c2 t1 w0 z2; ip0 lg0 ly0 c1 t1 w0 z0"},
      {{u"z6", u"z", u"z0", u"ci 0 0 1"}, "ip0 lg0 ly0 c1 t1 w0 z0"},
      // the dimension line consumes the markers: the dimension gets none
      {{u"msg", u"z1", u"hhp2", u"0 0 1 0", u"cs 0 0 1 0 \"t"}, "ip0 lg0 ly0 c1 t1 w0 z0"},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    for (const std::u16string_view line : c.lines) model.ReadTempLine(line);
    EXPECT_EQ(c.attributes, Attributes(model)) << U8(c.lines.front());
  }
}

// ---------------------------------------------------------------------------
// Loading files

class ReaderFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("tamsu_reader_") + info->name() + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::filesystem::path dir_;
};

/// Everything the reader fills, compactly, for comparing two reads.
std::string Describe(const TJGdata& m) {
  return Order(m) + "\n" + Entities(m) + "\n" + Attributes(m) + "\n" + U8(m.ZumenFile) + " " +
         U8(m.CurFont) + " " + U8(m.w_Font) + " " + U8(m.LGrpName[1]) + " " +
         Nums({m.AreaX1, m.AreaY2}) + " " + std::to_string(m.CurCol);
}

constexpr std::u16string_view kDrawing =
    u"hq\r\n"
    u"file=C:\\図面\\平面 図.jww\r\n"
    u"hn -1 -2 30 40\r\n"
    u"lg1\r\n"
    u"lgn 一階\r\n"
    u"lc3\r\n"
    u"cn\"$<ＭＳ 明朝>\r\n"
    u"#\r\n"
    u" 0 0 100 0\r\n"
    u"ch 0 0 1 0 \"事務室　ｱｲｳ ①㎡\r\n"
    u"pl\r\n"
    u" 0 0 1 1\r\n"
    u" 1 1 2 0\r\n"
    u"#\r\n"
    u"lc10 255\r\n"
    u"sc 5 5 2 1 0 0 6.28318530717959 100\r\n";

TEST_F(ReaderFile, EveryEncodingGivesTheSameModel) {
  TJGdata reference;
  {
    size_t start = 0;
    while (start < kDrawing.size()) {
      const size_t end = kDrawing.find(u"\r\n", start);
      reference.ReadTempLine(kDrawing.substr(start, end - start));
      start = end + 2;
    }
  }
  ASSERT_EQ("1:0 4:0 1:1 1:2 12:0", Order(reference));
  ASSERT_EQ(u"事務室　ｱｲｳ ①㎡", reference.EntText[0].st);

  struct Case {
    const char* name;
    TextEncoding encoding;
    bool mojiCode;
  } kCases[] = {
      {"ansi.txt", TextEncoding::Ansi, false},
      {"utf8.txt", TextEncoding::Utf8, true},
      {"utf16le.txt", TextEncoding::Utf16LE, false},
      {"utf16be.txt", TextEncoding::Utf16BE, false},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    std::string error;
    ASSERT_TRUE(model.OpenTempFile(Write(c.name, EncodeText(kDrawing, c.encoding)), &error))
        << c.name << ": " << error;
    EXPECT_EQ(c.mojiCode, model.MojiCode) << c.name;
    EXPECT_EQ(c.encoding, model.LoadedEncoding()) << c.name;
    EXPECT_EQ(Describe(reference), Describe(model)) << c.name;
  }
}

TEST_F(ReaderFile, Utf8WithoutMarkIsReadInTheAnsiCodePage) {
  // The same bytes as the UTF-8 file less its mark: not UTF-8 to the reader.
  std::string bytes = EncodeText(kDrawing, TextEncoding::Utf8);
  ASSERT_EQ("\xEF\xBB\xBF", bytes.substr(0, 3));
  bytes.erase(0, 3);
  TJGdata model;
  ASSERT_TRUE(model.OpenTempFile(Write("nomark.txt", bytes)));
  EXPECT_FALSE(model.MojiCode);
  EXPECT_EQ(TextEncoding::Ansi, model.LoadedEncoding());
  EXPECT_EQ("1:0 4:0 1:1 1:2 12:0", Order(model));  // the ASCII structure still reads
  ASSERT_EQ(1, model.EntTextN());
  EXPECT_NE(u"事務室　ｱｲｳ ①㎡", model.EntText[0].st);
}

TEST_F(ReaderFile, EmptyMarkOnlyAndMissingFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    bool mojiCode;
  } kCases[] = {
      {"empty.txt", "", false},
      {"blank-lines.txt", "\r\n\r\n   \n\n", false},
      {"mark-only.txt", "\xEF\xBB\xBF", true},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    EXPECT_TRUE(model.OpenTempFile(Write(c.name, c.bytes))) << c.name;
    EXPECT_EQ(c.mojiCode, model.MojiCode) << c.name;
    EXPECT_EQ(0, model.EntN()) << c.name;
  }

  TJGdata model;
  model.MojiCode = true;
  std::string error;
  EXPECT_FALSE(model.OpenTempFile(dir_ / "JWC_TEMP.TXT", &error));
  EXPECT_FALSE(model.MojiCode);
  // The caller names the file; the reason does not name it a second time.
  EXPECT_EQ("no such file", error);
  EXPECT_EQ(0, model.EntN());
  EXPECT_EQ(1189.0, model.ZumenXsize);
  EXPECT_EQ(u"<ＭＳ ゴシック>", model.w_Font);

  TJGdata folder;  // a folder is no file
  EXPECT_FALSE(folder.OpenTempFile(dir_));
}

TEST_F(ReaderFile, LineBreaksOfEveryKind) {
  TJGdata model;
  ASSERT_TRUE(model.OpenTempFile(Write(
      "breaks.txt", std::string("ci 0 0 1\r\nci 0 0 2\nci 0 0 3\rci 0 0 4\r\n\r\nci 0 0 5"))));
  EXPECT_EQ("circle 0 0 1; circle 0 0 2; circle 0 0 3; circle 0 0 4; circle 0 0 5",
            Entities(model));
  TJGdata nul;  // a NUL ends the text
  ASSERT_TRUE(nul.OpenTempFile(Write("nul.txt", std::string("ci 0 0 1\r\n\0ci 0 0 2\r\n", 21))));
  EXPECT_EQ("circle 0 0 1", Entities(nul));
}

TEST_F(ReaderFile, AFileOfManyPiecesReadsAsItsLines) {
  // Large enough to be read in several pieces, with pieces ending anywhere
  // in a line, a line break or a double-byte character.
  std::u16string text;
  for (int k = 0; k < 4000; ++k) text += kDrawing;
  TJGdata reference;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(u"\r\n", start);
    reference.ReadTempLine(std::u16string_view(text).substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(4000 * 5, reference.EntN());
  for (const TextEncoding encoding : {TextEncoding::Ansi, TextEncoding::Utf16BE}) {
    const std::string bytes = EncodeText(text, encoding);
    ASSERT_GT(bytes.size(), 2 * kTextPieceBytes);
    TJGdata model;
    ASSERT_TRUE(model.OpenTempFile(Write("many.txt", bytes)));
    EXPECT_EQ(encoding, model.LoadedEncoding());
    EXPECT_EQ(Describe(reference), Describe(model)) << static_cast<int>(encoding);
  }
}

TEST_F(ReaderFile, AReadFailingPartWayLeavesNoPartOfTheFile) {
  const std::string bytes = EncodeText(kDrawing, TextEncoding::Utf8);
  const std::filesystem::path path = Write("JWC_TEMP.TXT", bytes);
  TJGdata untouched;
  struct Case {
    size_t afterBytes;
    bool keepsWhatItHeld;  // no line had been applied when the read failed
  } kCases[] = {
      {0, true},
      {bytes.size() / 2, false},
      {bytes.size() - 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.afterBytes);
    TJGdata model;
    model.ReadTempLine(u"ci 1 2 3");
    const std::string held = Describe(model);
    SetReadFailureForTesting("the disk went away", c.afterBytes);
    std::string error;
    const bool read = model.OpenTempFile(path, &error);
    SetReadFailureForTesting("");
    EXPECT_FALSE(read);
    EXPECT_EQ("the disk went away", error);
    EXPECT_FALSE(model.MojiCode);
    EXPECT_EQ(TextEncoding::Ansi, model.LoadedEncoding());
    EXPECT_EQ(c.keepsWhatItHeld ? held : Describe(untouched), Describe(model));
  }
  // The same file read without a failure.
  TJGdata model;
  ASSERT_TRUE(model.OpenTempFile(path));
  EXPECT_EQ("1:0 4:0 1:1 1:2 12:0", Order(model));
}

// ---------------------------------------------------------------------------
// The real files written by Jw_cad (tests/data/jwcad, CP932).

std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(TAMSU_FIXTURES_DIR) / name;
}

TEST(ReaderFixtures, EntityCountsMatchTheFiles) {
  // Counted on the files, not by this reader, with
  //   iconv -f cp932 -t utf-8 F | tr -d '\r' | awk '{print $1, NF}' | sort | uniq -c
  // (no line of these files ends with a blank, none holds a tab, so awk's NF
  // is the field count): lines = numeric field 0 and NF 4; circles = "ci" NF 4;
  // arcs = "ci" NF 8; texts = "ch"/"cs"/"cv" NF 6 (no "msg", so no dimension);
  // points = "pt" NF 3; polylines = number of "pl" lines; lines in polylines =
  // an awk pass that sets a flag at "pl" and clears it at "#", at lg/ly/lc/lt/
  // lw/cn/cc/pn lines and at ci/ch/cs/cv/pt lines.
  struct Case {
    const char* file;
    int lines, circles, arcs, texts, points, polylines, linesInPolylines;
  } kCases[] = {
      {"floor-plan.txt", 780, 8, 11, 78, 61, 138, 384},
      {"jw10-one-line.txt", 1, 0, 0, 0, 0, 0, 0},
      {"header-only.txt", 0, 0, 0, 0, 0, 0, 0},
      {"header-points.txt", 0, 0, 0, 0, 0, 0, 0},
      {"header-exponent-free-size.txt", 0, 0, 0, 0, 0, 0, 0},
      {"damaged-resaved-as-utf8.txt", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    TJGdata model;
    std::string error;
    ASSERT_TRUE(model.OpenTempFile(Fixture(c.file), &error)) << c.file << ": " << error;
    EXPECT_FALSE(model.MojiCode) << c.file;
    EXPECT_EQ(c.lines, model.EntLineN()) << c.file;
    EXPECT_EQ(c.circles, model.EntCircN()) << c.file;
    EXPECT_EQ(c.arcs, model.EntArcN()) << c.file;
    EXPECT_EQ(c.texts, model.EntTextN()) << c.file;
    EXPECT_EQ(c.points, model.EntPntN()) << c.file;
    EXPECT_EQ(c.lines + c.circles + c.arcs + c.texts + c.points, model.EntN()) << c.file;
    EXPECT_EQ(c.polylines, model.w_CrvNo) << c.file;
    int inPolylines = 0;
    for (const TJwwEntLine& l : model.EntLine) inPolylines += l.CrvNo > 0 ? 1 : 0;
    EXPECT_EQ(c.linesInPolylines, inPolylines) << c.file;
  }
}

TEST(ReaderFixtures, FloorPlanDetails) {
  TJGdata m;
  ASSERT_TRUE(m.OpenTempFile(Fixture("floor-plan.txt")));
  // Header and first attribute lines as the file states them.
  EXPECT_EQ("100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100", Scales(m));
  EXPECT_EQ(
      "1.5/1.5/0/6 2/2/0/6 2.5/2.5/0/6 3/3/0/6 3.5/3.5/0/6 4/4/0/6 4.5/4.5/0/6 5/5/0/6 "
      "6/6/0/6 12/12/0/6",
      Kinds(m));
  EXPECT_EQ("-15225.3814698562 -10767.2625565076 15701.7974636297 11878.1613487645",
            Nums({m.AreaX1, m.AreaY1, m.AreaX2, m.AreaY2}));
  EXPECT_EQ("0 14 4 5 3", std::to_string(m.CurLGrp) + " " + std::to_string(m.CurLay) + " " +
                              std::to_string(m.CurCol) + " " + std::to_string(m.CurLtp) + " " +
                              std::to_string(m.CurMjs));
  EXPECT_EQ(u"<ＭＳ ゴシック>", m.CurFont);
  // The first line follows "ly8", "lc1", "lt2"; the one "cv" text (grep '^cv').
  EXPECT_EQ("line -58.090169679309 -5252.56916662819 -2927.02500722682 -5252.56916662819 crv0",
            Entity(m, m.EntNo[0]));
  EXPECT_EQ("ip0 lg0 ly8 c1 t2 w0 z0", Att(m.EntLine[0].att));
  int verticalTexts = 0;
  for (const TJwwEntText& t : m.EntText) {
    if (t.no == 1) {
      ++verticalTexts;
      EXPECT_EQ(u"事務室玄関", t.st);
      EXPECT_EQ(-1500.0, t.y2);
    }
  }
  EXPECT_EQ(1, verticalTexts);
  // Texts by the "cn" line in force before them (awk over the file): 12 cn3,
  // 61 cn4, 4 cn6, 1 cn7; every kind has colour 6 ("hcc").
  int byKind[11] = {};
  for (const TJwwEntText& t : m.EntText) {
    if (t.cn >= 1 && t.cn <= 10) ++byKind[t.cn];
    EXPECT_EQ(6, t.att.Col);
  }
  EXPECT_EQ(12, byKind[3]);
  EXPECT_EQ(61, byKind[4]);
  EXPECT_EQ(4, byKind[6]);
  EXPECT_EQ(1, byKind[7]);
  // All 61 points follow the one "pn6" line.
  for (const TJwwEntPnt& p : m.EntPnt) EXPECT_EQ(6, p.att.Col);
}

TEST(ReaderFixtures, HeaderFiles) {
  TJGdata one;
  ASSERT_TRUE(one.OpenTempFile(Fixture("jw10-one-line.txt")));
  EXPECT_EQ("line -5000 0 5000 0 crv0", Entities(one));
  EXPECT_EQ(u"", one.ZumenFile);
  EXPECT_EQ(7306.10278372591, one.AreaX1);

  TJGdata header;
  ASSERT_TRUE(header.OpenTempFile(Fixture("header-only.txt")));
  EXPECT_EQ(2, header.CurLGrp);
  EXPECT_EQ(6, header.CurLay);
  EXPECT_EQ(2, header.CurCol);
  EXPECT_EQ(3, header.CurMjs);
  EXPECT_EQ(u"<ＭＳ ゴシック>", header.CurFont);
  EXPECT_EQ(250.0, header.LGrpScale[15]);
  EXPECT_EQ(5, header.Mojisyu[9].MjsC);

  TJGdata points;
  ASSERT_TRUE(points.OpenTempFile(Fixture("header-points.txt")));
  EXPECT_EQ(9, points.IPointN);  // hp3- .. hp11-
  EXPECT_TRUE(points.IPoints[10].flg);
  EXPECT_EQ(-87180.2794537891, points.IPoints[10].x);
  EXPECT_EQ(24495.5054891724, points.IPoints[10].y);
  EXPECT_EQ(1, points.IPoints[10].sta);
  EXPECT_FALSE(points.IPoints[2].flg);

  TJGdata free;
  ASSERT_TRUE(free.OpenTempFile(Fixture("header-exponent-free-size.txt")));
  EXPECT_EQ(1e6, free.LGrpScale[0]);
  EXPECT_EQ(2, free.IPointN);
  EXPECT_EQ(1, free.IPoints[1].sta);
  EXPECT_EQ(0, free.IPoints[2].sta);
  EXPECT_EQ(30000000.0, free.IPoints[2].x);
  EXPECT_EQ("0 3.5 3.5 0 2", std::to_string(free.CurMjs) + " " +
                                 Nums({free.CurMjsW, free.CurMjsH, free.CurMjsD}) + " " +
                                 std::to_string(free.CurMjsC));
}

TEST(ReaderFixtures, DamagedFileStillReadsItsLines) {
  // Re-saved by an editor: the font name holds EF BF BD byte runs, no mark.
  TJGdata m;
  ASSERT_TRUE(m.OpenTempFile(Fixture("damaged-resaved-as-utf8.txt")));
  EXPECT_FALSE(m.MojiCode);
  EXPECT_EQ(4, m.IPointN);
  EXPECT_EQ(-40496.8595011236, m.IPoints[2].x);
  EXPECT_EQ(0, m.IPoints[2].sta);
  EXPECT_EQ(1, m.IPoints[3].sta);
  EXPECT_EQ(0, m.CurMjs);
  EXPECT_EQ(0.5, m.CurMjsD);
  ASSERT_GE(m.CurFont.size(), 2u);
  EXPECT_EQ(u'<', m.CurFont.front());
  EXPECT_EQ(u'>', m.CurFont.back());
  EXPECT_NE(std::u16string::npos, m.CurFont.find(u' '));
}

}  // namespace
