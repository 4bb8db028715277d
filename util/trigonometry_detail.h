// What the steps of the sine and cosine share: the digits of 2/π, integers
// held in 32-bit words, an angle's mantissa times a window of those digits,
// and the reduced angle. The exact reduction (trigonometry_reduction.cpp) and
// the slow step (trigonometry_slow.cpp) are called only when the fast path of
// trigonometry.cpp cannot decide; nothing here is part of MyFunc.
#pragma once

#include <cstdint>
#include <cstring>

namespace trigonometry_detail {

// The binary digits of 2/π after the point, 32 to a word, the first word first
// (computed in integers from Machin's formula for π). Enough for every finite
// double: the largest needs the digits up to the 1216th in the fast reduction
// and up to the 1344th in the slow one.
inline constexpr uint32_t kTwoOverPiBits[] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
    0xA9E39161, 0x5EE61B08, 0x6599855F, 0x14A06840, 0x8DFFD880, 0x4D732731, 0x06061556, 0xCA73A8C9,
};
inline constexpr int kTwoOverPiWords = sizeof kTwoOverPiBits / sizeof kTwoOverPiBits[0];

// ----- Integers in 32-bit words, the lowest word first ---------------------------

// The word at `index` of a number in `count` words; 0 outside them.
inline uint32_t WordAt(const uint32_t* words, int count, int index) {
  return index >= 0 && index < count ? words[index] : 0;
}

// Bits `low` .. `low` + 63 of a number in `count` words (bit 0 the lowest),
// 0 where they lie outside the words.
inline uint64_t BitsAt(const uint32_t* words, int count, int low) {
  const int index = low >= 0 ? low / 32 : -((31 - low) / 32);  // rounded down
  const int shift = low - 32 * index;
  const uint64_t pair =
      WordAt(words, count, index) | (uint64_t{WordAt(words, count, index + 1)} << 32);
  if (shift == 0) return pair;
  return (pair >> shift) | (uint64_t{WordAt(words, count, index + 2)} << (64 - shift));
}

// The bit at `position`, as above.
inline uint32_t BitAt(const uint32_t* words, int count, int position) {
  return static_cast<uint32_t>(BitsAt(words, count, position) & 1u);
}

// An angle's mantissa times kWindow words of the digits of 2/π, from the word
// holding its (exponent - 1)th digit after the point on (the digits are
// counted from 1; words before the first one are zero). The product's point
// lies 32 * (firstWord + kWindow) - exponent bits above its lowest bit, where
// angle = mantissa * 2^exponent.
template <int kWindow>
struct TimesTwoOverPi {
  int exponent = 0;
  int firstWord = 0;
  uint32_t product[kWindow + 2] = {};  // the lowest word first

  explicit TimesTwoOverPi(double angle) {
    uint64_t bits = 0;
    std::memcpy(&bits, &angle, sizeof bits);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    exponent = static_cast<int>(bits >> 52) - 1075;
    const int firstDigit = exponent - 1;
    firstWord = firstDigit >= 1 ? (firstDigit - 1) / 32 : -((32 - firstDigit) / 32);
    uint32_t window[kWindow];  // the lowest word first
    for (int i = 0; i < kWindow; ++i) {
      window[i] = WordAt(kTwoOverPiBits, kTwoOverPiWords, firstWord + kWindow - 1 - i);
    }
    const uint32_t mantissaWords[2] = {static_cast<uint32_t>(mantissa),
                                       static_cast<uint32_t>(mantissa >> 32)};
    for (int a = 0; a < 2; ++a) {
      uint64_t carry = 0;
      for (int b = 0; b < kWindow; ++b) {
        const uint64_t sum = uint64_t{mantissaWords[a]} * window[b] + product[a + b] + carry;
        product[a + b] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
      }
      product[a + kWindow] = static_cast<uint32_t>(carry);
    }
  }
};

// The double 2^exponent, for exponent -1022 .. 1023.
inline double PowerOfTwo(int exponent) {
  const uint64_t bits = static_cast<uint64_t>(exponent + 1023) << 52;
  double result = 0;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}
// An angle as step * π/512 + high + low, modulo 2π: step in 0 .. 1023, |high|
// at most π/1024 (2^-8.35) and a hair, low within half an ulp of high.
struct Reduced {
  double high, low;
  uint32_t step;
};

// Reduces a finite angle of at least 2^-27 with the digits of 2/π, exactly
// enough for every double (trigonometry_reduction.cpp).
Reduced ReduceExactly(double angle);

// sin(angle), or cos(angle) when `cosine`, correctly rounded for a finite
// angle of at least 2^-27, in fixed point (trigonometry_slow.cpp).
double SlowSinOrCos(double angle, bool cosine);

}  // namespace trigonometry_detail
