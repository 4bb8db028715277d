// Recognising an exchange-file line by its field 0 (ReadTempLine), and the
// lines that set the drawing's settings and the attributes in force: the
// header lines ("hk", "hs", the character sizes, indicated points, ...)
// and the layer, colour, line type and width lines.
#include <algorithm>
#include <cstdint>
#include <string>

#include "drawing/JwwGaibu.h"
#include "drawing/ReaderSupport.h"
#include "util/MyFunc.h"

namespace {

/// The hexadecimal digit at `index` of `s` (layer group and layer lines):
/// 0..15, or 0 when the character is missing or no hexadecimal digit.
int32_t HexDigitAt(std::u16string_view s, size_t index) {
  // Upper and lower case both count, so "lgB" and "lgb" both give 11 at index 2, while "lgG" gives
  // 0, the same as "lg0".
  if (index >= s.size()) return 0;
  const char16_t c = s[index];
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

}  // namespace

using reader::Append;
using reader::StartsWith;

// ---------------------------------------------------------------------------
// Recognising the line

void TJGdata::ReadTempLine(std::u16string_view line) {
  // Field, FieldFloat and FieldInt read what this call stores, so it must come before any look at
  // the line.
  SplitFields(line);
  const std::u16string_view f0 = Field(0);
  if (f0.empty()) return;  // empty or blank line: a non-empty field 0 precedes any other

  // An equals sign ends splitting, so a field 0 holding "file=" is the only field.
  if (fieldCount_ == 1 && f0.find(u"file=") != std::u16string_view::npos) {
    ZumenFile.assign(f0.substr(5));
    return;
  }

  // Stays false when no reader accepts the line; such a line is then still tried as a plain line
  // at the end.
  bool taken = false;
  switch (f0[0]) {
    case u'h':
      taken = ReadHeaderLine(f0);
      break;
    case u'b':
      if (f0 == u"bz") {
        Zusun = true;
        return;
      }
      break;
    case u'l':
      taken = ReadLayerOrPenLine(f0);
      break;
    case u'c':
      taken = ReadCharacterLine(f0);
      break;
    case u'z':
      // "z1" to "z5" set bits 0 to 4 of w_Attr ("z3" sets 4); the bits pile up until EndEntity or
      // StorePlainLine clears them after the next stored entity.
      if (f0.size() == 2 && f0[1] >= u'1' && f0[1] <= u'5') {
        w_Attr |= 1 << (f0[1] - u'1');
        return;
      }
      break;
    case u'p':
      taken = ReadPointLine(f0);
      break;
    case u'm':
      // Dimension mode: the next plain line is held in EntSunLine, and the next "cs" text turns it
      // into a dimension.
      if (f0 == u"msg") {
        w_DimFl = true;
        w_CrvFl = false;
        return;
      }
      break;
    case u'#':
      // A lone "#" ends both polyline mode and dimension mode.
      if (f0.size() == 1) {
        w_CrvFl = false;
        w_DimFl = false;
        return;
      }
      break;
    case u'B':
      if (f0 == u"BL" && fieldCount_ >= 4) {
        TJwwEntBlk& b = Append(*this, EntBlk, kKindBlock);
        b.px = FieldFloat(1);
        b.py = FieldFloat(2);
        b.nam.assign(Field(3));
        EndEntity();
        return;
      }
      break;
    case u's':
      taken = ReadSolidLine(f0);
      break;
    default:
      break;
  }
  // A line whose field 0 is a number reaches here untaken, so "0 0 10 10" is stored as a line from
  // (0,0) to (10,10).
  if (!taken && fieldCount_ == 4) StorePlainLine();
}

bool TJGdata::ReadHeaderLine(std::u16string_view f0) {
  const int n = fieldCount_;
  if (f0 == u"hk") {
    if (n < 2) return false;
    Jikukaku = FieldFloat(1);
    return true;
  }
  if (f0 == u"hs") {
    if (n < 17) return false;
    // Sixteen layer-group scales from fields 1 to 16, hence at least 17 fields.
    for (int k = 0; k < 16; ++k) LGrpScale[k] = FieldFloat(k + 1);
    return true;
  }
  if (f0 == u"hzs") {
    if (n < 3) return false;
    ZumenXsize = FieldFloat(1);
    ZumenYsize = FieldFloat(2);
    return true;
  }
  if (f0.size() == 3 && f0[1] == u'c') {  // "hcw", "hch", "hcd", "hcc": one value per kind
    const char16_t which = f0[2];
    if (which != u'w' && which != u'h' && which != u'd' && which != u'c') return false;
    if (n < 11) return false;
    // Fields 1 to 10 fill character kinds 1 to 10; slot 0 is never written here.
    for (int k = 1; k <= 10; ++k) {
      TJwwMjsSize& m = Mojisyu[k];
      switch (which) {
        case u'w':
          m.MjsW = FieldFloat(k);
          break;
        case u'h':
          m.MjsH = FieldFloat(k);
          break;
        case u'd':
          m.MjsD = FieldFloat(k);
          break;
        default:
          m.MjsC = FieldInt(k);
          break;
      }
    }
    return true;
  }
  if (f0 == u"hn") {
    if (n < 5) return false;
    AreaX1 = FieldFloat(1);
    AreaY1 = FieldFloat(2);
    AreaX2 = FieldFloat(3);
    AreaY2 = FieldFloat(4);
    return true;
  }
  if (f0 == u"hrgb") {
    if (n < 9) return false;
    // Values past the last slot have no place and are dropped.
    const int last = std::min(n - 1, static_cast<int>(RGB.size()));
    for (int k = 1; k <= last; ++k) RGB[k - 1] = FieldInt(k);
    return true;
  }
  if (StartsWith(f0, u"hp")) {
    if (n < 3) return false;
    ReadIndicatedPoint(f0);
    return true;
  }
  // No field count is checked here: only field 0 is read.
  if (StartsWith(f0, u"hhp")) {
    ReadIndicatedPointNumber(f0);
    return true;
  }
  return false;
}

void TJGdata::ReadIndicatedPoint(std::u16string_view f0) {
  // "hp" number and an optional suffix; each later suffix found overrides.
  int32_t sta = 0;
  std::u16string_view number = f0.substr(2);
  const auto suffix = [&](std::u16string_view s, int32_t tag) {
    const size_t at = f0.find(s);
    if (at == std::u16string_view::npos) return;
    number = f0.substr(2, at - 2);  // "hp" holds none of the suffixes, so at >= 2
    sta = tag;
  };
  // For "hp5ci", only "ci" is found, so the number is "5" and the state is 3.
  suffix(u"-", 1);
  suffix(u"ln", 2);
  suffix(u"ci", 3);
  suffix(u"ch", 4);
  const int32_t k = TextToInt(number);
  if (k < 1 || k > 99 || static_cast<size_t>(k) >= IPoints.size()) return;
  IPoints[k] = TJwwIndPoint{true, FieldFloat(1), FieldFloat(2), sta};
  // Counts every store, so an indicated point given twice is counted twice.
  ++IPointN;
}

void TJGdata::ReadIndicatedPointNumber(std::u16string_view f0) {
  size_t count = f0.size();
  for (const std::u16string_view s :
       {std::u16string_view(u"ln"), std::u16string_view(u"ci"), std::u16string_view(u"ch")}) {
    const size_t at = f0.find(s);
    // For "hhp7ln", "ln" sits at 4, so count is 1 and the number is "7"; without a suffix, substr
    // takes the rest of field 0.
    if (at != std::u16string_view::npos && at >= 3) count = at - 3;
  }
  w_IPNo = TextToInt(f0.substr(3, count));
}

std::u16string TJGdata::NameFromFields() const {
  // Fields are rejoined with one blank each, so "lgnMain  floor" names the group "Main floor"; a
  // trailing blank leaves an empty last field and so a trailing blank in the name.
  std::u16string name(Field(0).substr(3));
  for (int k = 1; k < fieldCount_; ++k) {
    name += u' ';
    name += Field(k);
  }
  return name;
}

bool TJGdata::ReadLayerOrPenLine(std::u16string_view f0) {
  // Names and layer states for a group or layer outside 0 to 15 are dropped; group 2, layer 5 uses
  // slot 2*16+5 = 37.
  const bool groupInRange = w_LGrp >= 0 && w_LGrp < 16;
  const bool layerInRange = groupInRange && w_Lay >= 0 && w_Lay < 16;
  if (StartsWith(f0, u"lgn")) {
    if (groupInRange) LGrpName[w_LGrp] = NameFromFields();
    return true;
  }
  if (StartsWith(f0, u"lyn")) {
    if (layerInRange) LayName[w_LGrp * 16 + w_Lay] = NameFromFields();
    return true;
  }
  if (f0.size() < 2) return false;
  const int32_t hex = HexDigitAt(f0, 2);
  switch (f0[1]) {
    case u'g':
      // Only the first "lg" line also sets CurLGrp, the group that re-emission selects again at
      // its end.
      if (w_FlgLGrp) {
        CurLGrp = hex;
        w_FlgLGrp = false;
      }
      w_LGrp = hex;
      if (fieldCount_ >= 2) LGrpStat[w_LGrp] = FieldInt(1);
      break;
    case u'y':
      if (w_FlgLay) {
        CurLay = hex;
        w_FlgLay = false;
      }
      w_Lay = hex;
      if (fieldCount_ >= 2 && w_LGrp >= 0 && w_LGrp < 16) {
        LayStat[w_LGrp * 16 + w_Lay] = FieldInt(1);
      }
      break;
    case u'c': {
      const int32_t col = TextToInt(f0.substr(2));
      if (w_FlgCol) {
        CurCol = col;
        w_FlgCol = false;
      }
      w_Col = col;
      // Colour 10 is a solid's own RGB colour; field 1 carries it, and it is kept in w_SlCol for
      // the solids stored later.
      if (col == 10 && fieldCount_ >= 2) w_SlCol = FieldInt(1);
      break;
    }
    case u't': {
      const int32_t ltp = TextToInt(f0.substr(2));
      if (w_FlgLtp) {
        CurLtp = ltp;
        w_FlgLtp = false;
      }
      w_Ltp = ltp;
      break;
    }
    case u'w': {
      const int32_t wid = TextToInt(f0.substr(2));
      if (w_FlgWid) {
        CurWid = wid;
        w_FlgWid = false;
      }
      w_Wid = wid;
      WidF = true;
      break;
    }
    default:
      return false;
  }
  // Every accepted pen or layer line ends polyline mode but leaves dimension mode on; "lgn" and
  // "lyn" return before this and leave both modes as they are.
  w_CrvFl = false;
  return true;
}
