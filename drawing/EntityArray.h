// EntityArray: one of the model's entity arrays. Its records are stored ones,
// then records made on demand by makers: the fans of circle solids and the
// bands of ring solids are kept as the solids they come from and made again
// each time they are read, so that a drawing of millions of triangles never
// holds them all. Read, the array is a vector of its records (size, indexing,
// iteration, all by value); any change to it first stores every made record
// (Settled), so that it then behaves as the vector it was before.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/allocation.h"

/// Makes the records of one run of an EntityArray.
template <class T>
class RecordMaker {
 public:
  virtual ~RecordMaker() = default;
  virtual size_t Count() const = 0;
  /// Record i of the run, i < Count(). The same i always gives the same
  /// record; reading in rising order, as the writer does, costs least.
  virtual T Make(size_t i) const = 0;
};

/// Stored records: vectors that take large blocks straight from the system.
template <class T>
using Records = std::vector<T, LargeBlockAllocator<T>>;

template <class T>
class EntityArray {
 public:
  using value_type = T;
  using size_type = size_t;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T;
    const_iterator() = default;
    const_iterator(const EntityArray* array, size_t i) : array_(array), i_(i) {}
    const T operator*() const { return (*array_)[i_]; }
    const T operator[](difference_type n) const { return (*array_)[i_ + n]; }
    const_iterator& operator++() { return ++i_, *this; }
    const_iterator operator++(int) { return const_iterator(array_, i_++); }
    const_iterator& operator--() { return --i_, *this; }
    const_iterator operator--(int) { return const_iterator(array_, i_--); }
    const_iterator& operator+=(difference_type n) { return i_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return i_ -= n, *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.i_ == b.i_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) {
      return a.i_ != b.i_;
    }
    friend bool operator<(const const_iterator& a, const const_iterator& b) { return a.i_ < b.i_; }

   private:
    const EntityArray* array_ = nullptr;
    size_t i_ = 0;
  };
  using iterator = const_iterator;

  EntityArray() = default;
  EntityArray(EntityArray&&) noexcept = default;
  EntityArray& operator=(EntityArray&&) noexcept = default;
  EntityArray(const EntityArray&) = delete;
  EntityArray& operator=(const EntityArray&) = delete;

  size_t size() const { return stored_.size() + made_; }
  bool empty() const { return size() == 0; }
  /// Record i, i < size(). A copy, and const, so that nothing can be
  /// assigned to it by mistake: changes go through Settled().
  const T operator[](size_t i) const {
    if (i < stored_.size()) return stored_[i];
    i -= stored_.size();
    for (const auto& maker : makers_) {
      const size_t count = maker->Count();
      if (i < count) return maker->Make(i);
      i -= count;
    }
    return T{};  // past the end: a default record, as no caller should ask
  }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  /// Appends a run of made records after every record so far.
  void Append(std::unique_ptr<const RecordMaker<T>> maker) {
    made_ += maker->Count();
    makers_.push_back(std::move(maker));
  }
  /// Hands the records over, never to change again, to a run that reads them
  /// back in their places, and returns them for other makers to read as
  /// well: what those make then stays as it was made, whatever is done to
  /// this array later (a change stores a copy of its own first).
  std::shared_ptr<const Records<T>> Share() {
    Settled();
    auto shared = std::make_shared<const Records<T>>(std::move(stored_));
    stored_ = Records<T>();
    Append(std::make_unique<const SharedRun>(shared));
    return shared;
  }

  /// Every record, stored, handed over to the caller (who may make a run of
  /// them): the array is then empty.
  Records<T> TakeAll() {
    Records<T> all = std::move(Settled());
    clear();
    return all;
  }

  /// How many of the records are made, not stored.
  size_t MadeCount() const { return made_; }

  /// The stored records, which come before every made one, to change in
  /// place; nothing is made or stored by this.
  std::span<T> StoredRecords() { return {stored_.data(), stored_.size()}; }

  /// The records as a vector to change: every made record is stored first.
  Records<T>& Settled() {
    if (!makers_.empty()) {
      stored_.reserve(size());
      for (const auto& maker : makers_) {
        const size_t count = maker->Count();
        for (size_t i = 0; i < count; ++i) stored_.push_back(maker->Make(i));
      }
      makers_.clear();
      made_ = 0;
    }
    return stored_;
  }

  // Vector operations; the changing ones act on Settled().
  void push_back(const T& record) { Settled().push_back(record); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    return Settled().emplace_back(std::forward<Args>(args)...);
  }
  T& back() { return Settled().back(); }
  void reserve(size_t n) { Settled().reserve(n); }
  size_t capacity() const { return stored_.capacity() + made_; }
  void clear() {
    stored_.clear();
    makers_.clear();
    made_ = 0;
  }
  void swap(EntityArray& other) noexcept {
    stored_.swap(other.stored_);
    makers_.swap(other.makers_);
    std::swap(made_, other.made_);
  }

 private:
  class SharedRun final : public RecordMaker<T> {
   public:
    explicit SharedRun(std::shared_ptr<const Records<T>> records) : records_(std::move(records)) {}
    size_t Count() const override { return records_->size(); }
    T Make(size_t i) const override { return (*records_)[i]; }

   private:
    std::shared_ptr<const Records<T>> records_;
  };

  Records<T> stored_;
  std::vector<std::unique_ptr<const RecordMaker<T>>> makers_;
  size_t made_ = 0;
};
