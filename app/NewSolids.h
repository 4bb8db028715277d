// The new solids as runs of the model's solid arrays, made as they are read:
// the fans of circle solids in EntSld3, the bands of ring solids in EntSld4.
// A run keeps only the solids it comes from and how each is divided
// (EqualDivisions or ListedDivisions); each reader walks its own cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/FanPieces.h"
#include "drawing/EntityArray.h"

/// The fans of circle solids, as many triangles each as `Divisions` gives it.
template <class Divisions>
class FanMaker final : public RecordMaker<TJwwEntSld3> {
 public:
  using Solids = Records<TJwwEntSldC>;
  /// `chosen` names the solids that make fans, in rising order; empty when all do.
  FanMaker(std::shared_ptr<const Solids> solids, std::shared_ptr<const std::vector<int32_t>> chosen,
           Divisions divisions)
      : solids_(std::move(solids)), chosen_(std::move(chosen)), div_(std::move(divisions)) {}
  size_t Count() const override {
    return div_.Total(chosen_->empty() ? solids_->size() : chosen_->size());
  }
  std::unique_ptr<RecordReader<TJwwEntSld3>> NewReader() const override {
    return std::make_unique<Reader>(*this);
  }

 private:
  class Reader final : public RecordReader<TJwwEntSld3> {
   public:
    explicit Reader(const FanMaker& maker) : maker_(maker) {}
    TJwwEntSld3 Read(size_t i) override {
      const auto [fan, k] = maker_.div_.Locate(i, fan_);
      if (fan != fan_ || k < at_.Done()) {
        fan_ = fan;
        at_.Begin(maker_.Solid(fan), maker_.div_.Of(fan));
      }
      // Read out of order: the points before are needed for the bits.
      while (at_.Done() < k) at_.Skip();
      return at_.Next();
    }

   private:
    const FanMaker& maker_;
    size_t fan_ = static_cast<size_t>(-1);  // the fan `at_` reads
    FanCursor at_;
  };

  const TJwwEntSldC& Solid(size_t fan) const {
    return (*solids_)[chosen_->empty() ? fan : static_cast<size_t>((*chosen_)[fan])];
  }

  std::shared_ptr<const Solids> solids_;                // the circle solids as converted
  std::shared_ptr<const std::vector<int32_t>> chosen_;  // which of them make fans; empty: all
  Divisions div_;
};

/// The bands of ring solids ("so" rings, then "sg" rings), as many
/// quadrilaterals each as `Divisions` gives it.
template <class Divisions>
class BandMaker final : public RecordMaker<TJwwEntSld4> {
 public:
  BandMaker(Records<TJwwEntSldD> ringsO, Records<TJwwEntSldD> ringsG, Divisions divisions)
      : ringsO_(std::move(ringsO)), ringsG_(std::move(ringsG)), div_(std::move(divisions)) {}
  size_t Count() const override { return div_.Total(ringsO_.size() + ringsG_.size()); }
  std::unique_ptr<RecordReader<TJwwEntSld4>> NewReader() const override {
    return std::make_unique<Reader>(*this);
  }

 private:
  class Reader final : public RecordReader<TJwwEntSld4> {
   public:
    explicit Reader(const BandMaker& maker) : maker_(maker) {}
    TJwwEntSld4 Read(size_t i) override {
      const auto [band, k] = maker_.div_.Locate(i, band_);
      if (band != band_ || k < at_.Done()) {
        band_ = band;
        at_.Begin(maker_.Ring(band), band >= maker_.ringsO_.size(), maker_.div_.Of(band));
      }
      while (at_.Done() < k) at_.Skip();
      return at_.Next();
    }

   private:
    const BandMaker& maker_;
    size_t band_ = static_cast<size_t>(-1);  // the band `at_` reads
    BandCursor at_;
  };

  const TJwwEntSldD& Ring(size_t band) const {
    return band < ringsO_.size() ? ringsO_[band] : ringsG_[band - ringsO_.size()];
  }

  Records<TJwwEntSldD> ringsO_;
  Records<TJwwEntSldD> ringsG_;
  Divisions div_;
};
