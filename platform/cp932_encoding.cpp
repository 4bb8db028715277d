// The code page 932 encoder that every build shares (see cp932_encoding.h).
#include "platform/cp932_encoding.h"

#include <cstdint>
#include <cstring>

#include "platform/cp932_table.h"

namespace cp932 {

void AppendEncoded(std::u16string_view text, std::string& out) {
  const size_t n = text.size();
  // ASCII, most of any answer, takes one byte per code unit; a non-ASCII run
  // makes room for two. `w` is the write index.
  size_t w = out.size();
  out.resize(w + n);
  size_t i = 0;
  while (i < n) {
    // ASCII: narrowed directly, four units at a time where possible.
    while (n - i >= 4) {
      uint64_t units;
      std::memcpy(&units, text.data() + i, 8);
      if ((units & 0xFF80FF80FF80FF80ull) != 0) break;
      for (int k = 0; k < 4; ++k) out[w + k] = static_cast<char>(text[i + k]);
      w += 4;
      i += 4;
    }
    while (i < n && text[i] < 0x80) out[w++] = static_cast<char>(text[i++]);
    if (i == n) break;

    size_t runEnd = i;
    while (runEnd < n && text[runEnd] >= 0x80) ++runEnd;
    // Room for two bytes per unit of the run and one per unit after it; the
    // string's own growth keeps this from copying often, and only the bytes
    // added are filled (out may already hold a megabyte).
    if (const size_t need = w + (runEnd - i) * 2 + (n - runEnd); need > out.size()) {
      out.resize(need);
    }
    for (; i < runEnd; ++i) {
      const char16_t unit = text[i];
      if (unit >= 0xD800 && unit <= 0xDFFF) {
        // Outside the basic plane (a pair is one character) or unpaired.
        if (unit <= 0xDBFF && i + 1 < runEnd && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
          ++i;
        }
        out[w++] = '?';
        continue;
      }
      const uint16_t bytes = cp932_table::kBlocks[cp932_table::kBlockOf[unit >> 8]][unit & 0xFF];
      if (bytes == 0) {
        out[w++] = '?';
      } else if (bytes < 0x100) {
        out[w++] = static_cast<char>(bytes);
      } else {
        out[w++] = static_cast<char>(bytes >> 8);
        out[w++] = static_cast<char>(bytes & 0xFF);
      }
    }
  }
  out.resize(w);
}

}  // namespace cp932
