// The order list after the conversion, made as it is read: every entry as
// it was sent, the entry of each converted solid withdrawn and followed at
// once by the entries of its fan or band. Also how the fans and bands are
// divided (EqualDivisions, ListedDivisions) and what the conversion made of
// them (Fans, Bands, KeptSolids), which the list numbers its new entries by.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/EntityArray.h"
#include "drawing/JwwGaibu.h"

// How many pieces each fan or band gets, and where each one's pieces start
// in the run of new solids. Two kinds, so that the fixed count keeps its
// arithmetic and pays nothing per solid for the other.
//
// Every solid the same number of pieces.
struct EqualDivisions {
  int32_t divisions = 0;
  size_t Total(size_t solids) const { return solids * static_cast<size_t>(divisions); }
  int32_t Of(size_t /*solid*/) const { return divisions; }
  size_t Start(size_t solid) const { return solid * static_cast<size_t>(divisions); }
  /// The solid piece i belongs to, and its place among that solid's pieces.
  std::pair<size_t, int32_t> Locate(size_t i, size_t /*last*/) const {
    return {i / static_cast<size_t>(divisions),
            static_cast<int32_t>(i % static_cast<size_t>(divisions))};
  }
};

// Each solid its own number: starts[s] is where the pieces of solid s start,
// and the last element the total (4 bytes a solid; the run never exceeds the
// 32-bit indexes).
struct ListedDivisions {
  std::shared_ptr<const std::vector<uint32_t>> starts;
  size_t Total(size_t /*solids*/) const { return starts->back(); }
  int32_t Of(size_t solid) const {
    return static_cast<int32_t>((*starts)[solid + 1] - (*starts)[solid]);
  }
  size_t Start(size_t solid) const { return (*starts)[solid]; }
  /// As EqualDivisions::Locate; `last`, the solid located before, answers a
  /// reading in rising order without a search.
  std::pair<size_t, int32_t> Locate(size_t i, size_t last) const {
    const std::vector<uint32_t>& v = *starts;
    for (size_t s = last; s < last + 2 && s + 1 < v.size(); ++s) {
      if (v[s] <= i && i < v[s + 1]) return {s, static_cast<int32_t>(i - v[s])};
    }
    const auto s = static_cast<size_t>(std::upper_bound(v.begin(), v.end(), i) - v.begin()) - 1;
    return {s, static_cast<int32_t>(i - v[s])};
  }
};

// What the circle-solid step made: the fans of the chosen solids, in the
// order of EntSldC, from triangle `base3` of EntSld3 on.
template <class Divisions>
struct Fans {
  std::shared_ptr<const Records<TJwwEntSldC>> solids;  // as they were converted
  std::shared_ptr<const std::vector<int32_t>> chosen;  // those that make fans, rising; empty: all
  Divisions divisions;                                 // of the fans, by fan number
  int64_t base3 = 0;
  int64_t made = 0;  // triangles in the model; the answer drops those with no area
};

// What the ring-solid step made: the bands of the "so" rings, then those of
// the "sg" rings, from quadrilateral `base4` of EntSld4 on.
template <class Divisions>
struct Bands {
  Divisions divisions;  // of the bands, by band number
  int64_t base4 = 0;
  int64_t ringsO = 0;  // "so" rings that make bands, whose bands come first
  int64_t ringsG = 0;
  int64_t made = 0;  // quadrilaterals in the model; the answer may write some as triangles
};

// The chosen solids that are left as they were, because not one piece of
// their fan or band would be written: their entries stay, and the answer
// gives them back unchanged. Places as read, each list rising; all empty as
// a rule.
struct KeptSolids {
  std::vector<int32_t> circles;  // in EntSldC
  std::vector<int32_t> ringsO;   // in EntSldO
  std::vector<int32_t> ringsG;   // in EntSldG
  static bool Holds(const std::vector<int32_t>& kept, int64_t no) {
    return !kept.empty() && std::binary_search(kept.begin(), kept.end(), no);
  }
};

// The fan number of circle solid `no`: its place among the chosen solids
// (`chosen` empty: all are chosen).
inline int64_t FanOf(const std::vector<int32_t>& chosen, int32_t no) {
  return chosen.empty() ? no : std::lower_bound(chosen.begin(), chosen.end(), no) - chosen.begin();
}

// The order list after the conversion: every entry as it was sent, in its
// place; the entry of a converted solid is withdrawn (kind 0) and followed at
// once by the entries of its fan or band, so that each new solid is written
// where its solid was and the host paints everything in the order it had.
// Made as it is read, from the entries as they were and the positions of the
// converted ones: one number per converted solid, whatever the divisions, and
// with divisions of their own one more (`places`: the new entries before each
// converted solid's, by its place among the converted ones).
template <class Divisions>
class SelectionOrder final : public RecordMaker<TJwwEntNo> {
 public:
  SelectionOrder(Records<TJwwEntNo> entries, std::vector<int32_t> converted, Divisions places,
                 Fans<Divisions> fans, Bands<Divisions> bands)
      : entries_(std::move(entries)),
        converted_(std::move(converted)),
        places_(std::move(places)),
        fans_(std::move(fans)),
        bands_(std::move(bands)) {}
  size_t Count() const override { return entries_.size() + places_.Total(converted_.size()); }

  std::unique_ptr<RecordReader<TJwwEntNo>> NewReader() const override {
    return std::make_unique<Reader>(*this);
  }

 private:
  // Where a reading has come to.
  struct Cursor {
    size_t converted = 0;                    // ConvertedUpTo of the last read
    size_t solid = static_cast<size_t>(-1);  // the converted solid `first` belongs to
    TJwwEntNo first;                         // the entry of its first new solid
  };

  class Reader final : public RecordReader<TJwwEntNo> {
   public:
    explicit Reader(const SelectionOrder& order) : order_(order) {}
    TJwwEntNo Read(size_t i) override { return order_.Make(i, at_); }

   private:
    const SelectionOrder& order_;
    Cursor at_;
  };

  // Entry i of the list; `at` is where the reading has come to.
  TJwwEntNo Make(size_t i, Cursor& at) const {
    const size_t m = ConvertedUpTo(i, at);
    if (m > 0) {
      const size_t offset = i - Start(m - 1);
      const TJwwEntNo& entry = entries_[static_cast<size_t>(converted_[m - 1])];
      if (offset == 0) return TJwwEntNo{kKindRemoved, entry.no};
      if (offset <= static_cast<size_t>(places_.Of(m - 1))) {
        return NewSolid(m - 1, entry, offset - 1, at);
      }
    }
    return entries_[i - places_.Start(m)];
  }
  // Where the withdrawn entry of converted solid m stands in the new list.
  size_t Start(size_t m) const { return static_cast<size_t>(converted_[m]) + places_.Start(m); }
  // How many converted solids have their withdrawn entry at or before i. The
  // writer reads in rising order, which the cursor answers without a search.
  size_t ConvertedUpTo(size_t i, Cursor& at) const {
    const size_t n = converted_.size();
    size_t m = at.converted;
    const auto fits = [&](size_t c) {
      return (c == 0 || Start(c - 1) <= i) && (c == n || Start(c) > i);
    };
    if (!fits(m)) {
      if (m < n && fits(m + 1)) {
        ++m;
      } else {
        size_t low = 0, high = n;  // the first c with Start(c) > i
        while (low < high) {
          const size_t mid = low + (high - low) / 2;
          if (Start(mid) <= i) {
            low = mid + 1;
          } else {
            high = mid;
          }
        }
        m = low;
      }
      at.converted = m;
    }
    return m;
  }
  // Entry k of the fan or band that replaces converted solid m.
  TJwwEntNo NewSolid(size_t m, const TJwwEntNo& entry, size_t k, Cursor& at) const {
    if (at.solid != m) {
      at.solid = m;
      if (entry.yn == kKindSolidC) {
        const auto fan = static_cast<size_t>(FanOf(*fans_.chosen, entry.no));
        at.first = TJwwEntNo{
            kKindSolid3,
            static_cast<int32_t>(fans_.base3 + static_cast<int64_t>(fans_.divisions.Start(fan)))};
      } else {
        const auto band =
            static_cast<size_t>(entry.yn == kKindSolidO ? entry.no : bands_.ringsO + entry.no);
        at.first = TJwwEntNo{
            kKindSolid4, static_cast<int32_t>(bands_.base4 +
                                              static_cast<int64_t>(bands_.divisions.Start(band)))};
      }
    }
    return TJwwEntNo{at.first.yn, at.first.no + static_cast<int32_t>(k)};
  }

  Records<TJwwEntNo> entries_;      // as they were sent, converted ones included
  std::vector<int32_t> converted_;  // positions of the converted solids' entries
  Divisions places_;
  Fans<Divisions> fans_;
  Bands<Divisions> bands_;
};
