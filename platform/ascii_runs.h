// Scanning helpers of the text codecs and the answer writer: the ASCII that exchange files are
// mostly made of, sixteen bytes or eight code units at a time where the processor allows.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ascii_runs {

/// How many ASCII bytes `bytes` starts with (at most `n`): the index of the
/// first byte of 0x80 or more, or `n`. Sixty-four or eight bytes at a time.
inline size_t AsciiPrefix(const char* bytes, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // The high bits of four blocks of sixteen at once; the block that has one
  // is then looked at eight bytes at a time below.
  for (; n - i >= 64; i += 64) {
    const auto* at = reinterpret_cast<const __m128i*>(bytes + i);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                     _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
#endif
  for (; n - i >= 8; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

/// Widens the ASCII bytes at the start of `bytes` (at most `n`) into `out`, one
/// code unit each, and returns how many there were: the index of the first byte
/// of 0x80 or more, or `n`. `out` has room for `n` units.
inline size_t WidenAscii(const unsigned char* bytes, size_t n, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; n - i >= 16; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (_mm_movemask_epi8(chunk) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
  }
#else
  for (; n - i >= 8; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
    for (int k = 0; k < 8; ++k) out[i + k] = bytes[i + k];
  }
#endif
  while (i < n && bytes[i] < 0x80) {
    out[i] = bytes[i];
    ++i;
  }
  return i;
}

/// The first code unit in [p, end) below U+000E (where line ends and NUL are),
/// or `end`.
inline const char16_t* FindLowControl(const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
  const __m128i thirteen = _mm_set1_epi16(13);
  const __m128i zero = _mm_setzero_si128();
  for (; end - p >= 8; p += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Saturating subtraction leaves zero exactly for units 0..13.
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, thirteen), zero));
    if (mask != 0) return p + std::countr_zero(static_cast<unsigned>(mask)) / 2;
  }
#else
  // Four code units at a time while none of them is below U+000E (the borrow
  // trick finds whether any 16-bit lane is below 14, exactly).
  for (; end - p >= 4; p += 4) {
    uint64_t units;
    std::memcpy(&units, p, sizeof units);
    if (((units - 0x000E000E000E000Eull) & ~units & 0x8000800080008000ull) != 0) break;
  }
#endif
  while (p < end && *p >= 0x0E) ++p;
  return p;
}

}  // namespace ascii_runs
