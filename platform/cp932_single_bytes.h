// Windows' own table for code page 932 maps five single bytes to characters:
// 0x80 to U+0080, and 0xA0, 0xFD, 0xFE, 0xFF to the private-use characters
// U+F8F0 to U+F8F3, and back. glibc's CP932 and Wine's table lack them; every
// build decodes these bytes by this one rule, and encodes them by the shared
// table (cp932_table.h, which holds them), so that every build gives the same
// answer.
#pragma once

namespace cp932 {

struct WindowsSingleByte {
  unsigned char byte;
  char16_t unit;
};
inline constexpr WindowsSingleByte kWindowsSingleBytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

/// The character Windows gives the single byte `b`; 0 when it is none of the five.
inline char16_t WindowsSingleByteUnit(unsigned char b) {
  for (const auto& pair : kWindowsSingleBytes) {
    if (pair.byte == b) return pair.unit;
  }
  return 0;
}

}  // namespace cp932
