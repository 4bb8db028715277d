// Fuzz target of the exchange-file reader: the bytes are decoded as a loaded
// file would be (byte-order mark, ANSI code page) and every line is fed to a
// fresh model. Besides not crashing, the model must keep its invariants: each
// order-list entry points at a stored record, layer indexes stay in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drawing/JwwGaibu.h"
#include "platform/text_codec.h"

namespace {

int32_t CountOf(const TJGdata& m, int32_t kind) {
  switch (kind) {
    case kKindLine:
      return m.EntLineN();
    case kKindCircle:
      return m.EntCircN();
    case kKindArc:
      return m.EntArcN();
    case kKindText:
      return m.EntTextN();
    case kKindPoint:
      return m.EntPntN();
    case kKindMark:
      return m.EntMarkN();
    case kKindDim:
      return m.EntDimN();
    case kKindBlock:
      return m.EntBlkN();
    case kKindSolid2:
      return m.EntSld2N();
    case kKindSolid3:
      return m.EntSld3N();
    case kKindSolid4:
      return m.EntSld4N();
    case kKindSolidC:
      return m.EntSldCN();
    case kKindSolidE:
      return m.EntSldEN();
    case kKindSolidO:
      return m.EntSldON();
    case kKindSolidG:
      return m.EntSldGN();
    default:
      return -1;
  }
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadedText text;
  DecodeTextBytes(std::string_view(reinterpret_cast<const char*>(data), size), text);
  TJGdata model;
  for (const std::u16string_view line : text.lines) model.ReadTempLine(line);

  // Every entry was appended with the kind's count before the append, in order.
  int32_t seen[16] = {};
  for (const TJwwEntNo& e : model.EntNo) {
    Check(e.yn >= 1 && e.yn <= 15);
    Check(e.no == seen[e.yn]++);
    Check(e.no < CountOf(model, e.yn));
  }
  for (int32_t kind = 1; kind <= 15; ++kind) Check(seen[kind] == CountOf(model, kind));
  Check(model.w_LGrp >= 0 && model.w_LGrp <= 15);
  Check(model.w_Lay >= 0 && model.w_Lay <= 15);
  Check(model.w_Mbs >= 0 && model.w_Mbs <= 8);
  Check(model.IPoints.size() == 100 && model.LayName.size() == 256);
  Check(model.IPointN >= 0);
  return 0;
}
