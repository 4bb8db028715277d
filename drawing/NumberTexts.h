// NumberTexts: the numbers of the answer's lines as text, with the texts of
// the numbers formatted lately kept by their bits. A fan's triangles share
// the apex and one rim point with the triangle before, a band's
// quadrilaterals two rim points, so that most of their numbers are copied
// instead of formatted again.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/MyFunc.h"

class NumberTexts {
 public:
  /// Room one number takes at most where it is written: a blank and
  /// FormatFloat's 24 chars; and the room after the last number that the
  /// writing may store into, as FormatFloat may store up to 32 chars.
  static constexpr size_t kNumberRoom = 25;
  static constexpr size_t kSlack = 32 - 24;
  /// At most this many numbers are looked up before they are written.
  static constexpr size_t kBatch = 8;

  /// Writes the `n` numbers `v` at `p`, each as FormatFloat writes it, with a
  /// blank before each but the first, and before the first too when `blank`.
  /// Needs n * kNumberRoom + kSlack bytes of room; returns the end.
  char* Write(char* p, const double* v, size_t n, bool blank) {
    while (n > 0) {
      const size_t batch = std::min(n, kBatch);
      p = WriteBatch(p, v, batch, blank);
      blank = true;
      v += batch;
      n -= batch;
    }
    return p;
  }

 private:
  struct Recent {
    uint64_t bits = 0;
    uint32_t length = 1;
    char text[32] = {'0'};  // every slot always holds a true text: at first that of 0
  };
  static constexpr size_t kSlots = 64;
  static size_t Slot(uint64_t bits) { return (bits * 0x9E3779B97F4A7C15u) >> 58; }
  static_assert(sizeof Recent::text == kNumberRoom - 1 + kSlack);

  // A number not seen lately is formatted into `fresh`, then copied into the
  // line and into its slot only once the others are looked up or formatted:
  // text just stored is not read back at once, which would wait for the
  // stores to finish. The slots change after the batch is written, so that
  // the texts copied from them stay those of their bits.
  char* WriteBatch(char* p, const double* v, size_t n, bool blank) {
    char fresh[kBatch][sizeof Recent::text];
    const char* source[kBatch];
    uint32_t length[kBatch];
    for (size_t k = 0; k < n; ++k) {
      const auto bits = std::bit_cast<uint64_t>(v[k]);
      const Recent& recent = recent_[Slot(bits)];
      if (recent.bits == bits) {
        source[k] = recent.text;
        length[k] = recent.length;
      } else {
        source[k] = fresh[k];
        length[k] = static_cast<uint32_t>(FormatFloat(fresh[k], v[k]));
      }
    }
    for (size_t k = 0; k < n; ++k) {
      *p = ' ';
      p += blank ? 1 : 0;
      blank = true;
      std::memcpy(p, source[k], sizeof fresh[k]);
      p += length[k];
    }
    for (size_t k = 0; k < n; ++k) {
      if (source[k] != fresh[k]) continue;
      const auto bits = std::bit_cast<uint64_t>(v[k]);
      Recent& recent = recent_[Slot(bits)];
      std::memcpy(recent.text, fresh[k], sizeof recent.text);
      recent.bits = bits;
      recent.length = length[k];
    }
    return p;
  }

  std::array<Recent, kSlots> recent_{};
};
