// EntityArray: one of the model's entity arrays. Its records are stored ones,
// then records made on demand by makers: the fans of circle solids and the
// bands of ring solids are kept as the solids they come from and made again
// each time they are read, so that a drawing of millions of triangles never
// holds them all. Read, the array is a vector of its records (size, indexing,
// iteration, all by value); any change to it first stores every made record
// (Settled), so that it then behaves as the vector it was before. A run of
// made records is read through a RecordReader, whose state (where in a fan
// it is) belongs to whoever reads: the array itself for its indexing, each
// iterator for its own walk; a maker never changes once appended.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/allocation.h"

/// Reads the records of one run of an EntityArray, remembering where it is.
template <class T>
class RecordReader {
 public:
  virtual ~RecordReader() = default;
  /// Record i of the run, i < the run's Count(). The same i always gives the
  /// same record, whatever was read before; reading in rising order, as the
  /// writer does, costs least.
  virtual T Read(size_t i) = 0;
};

/// Makes the records of one run of an EntityArray; never changes once made.
template <class T>
class RecordMaker {
 public:
  virtual ~RecordMaker() = default;
  virtual size_t Count() const = 0;
  /// A reader of the run, starting at no record in particular; it must not
  /// outlive the maker.
  virtual std::unique_ptr<RecordReader<T>> NewReader() const = 0;
};

/// Stored records: vectors that take large blocks straight from the system.
template <class T>
using Records = std::vector<T, LargeBlockAllocator<T>>;

template <class T>
class EntityArray {
 public:
  using value_type = T;
  using size_type = size_t;

  /// Where a reading of the array's made records has come to: a reader per
  /// run, made when the run is first read. Valid while the array is
  /// unchanged; a copy starts afresh (it reads the same records).
  class Reading {
   public:
    Reading() = default;
    Reading(const Reading&) {}
    Reading& operator=(const Reading&) {
      runs_.clear();
      return *this;
    }
    Reading(Reading&&) noexcept = default;
    Reading& operator=(Reading&&) noexcept = default;

    /// Record i of `array`, i < array.size(); past the end, a default record,
    /// as no caller should ask.
    T Read(const EntityArray& array, size_t i) {
      if (i < array.stored_.size()) return array.stored_[i];
      i -= array.stored_.size();
      const auto& makers = array.makers_;
      if (runs_.size() != makers.size()) {
        runs_.clear();
        runs_.resize(makers.size());
      }
      for (size_t run = 0; run < makers.size(); ++run) {
        const size_t count = makers[run]->Count();
        if (i < count) {
          if (!runs_[run]) runs_[run] = makers[run]->NewReader();
          return runs_[run]->Read(i);
        }
        i -= count;
      }
      return T{};
    }
    void Clear() { runs_.clear(); }

   private:
    std::vector<std::unique_ptr<RecordReader<T>>> runs_;
  };

  /// Walks the records in order: a stored one in its place, a made one
  /// through a Reading of the iterator's own.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    const_iterator() = default;
    const_iterator(const EntityArray* array, size_t i) : array_(array), i_(i) { Load(); }
    const_iterator(const const_iterator& other)
        : array_(other.array_), i_(other.i_), record_(other.record_) {
      current_ = other.current_ == &other.record_ ? &record_ : other.current_;
    }
    const_iterator& operator=(const const_iterator& other) {
      if (this != &other) {
        array_ = other.array_;
        i_ = other.i_;
        record_ = other.record_;
        reading_.Clear();
        current_ = other.current_ == &other.record_ ? &record_ : other.current_;
      }
      return *this;
    }
    const T& operator*() const { return *current_; }
    const T* operator->() const { return current_; }
    const_iterator& operator++() {
      ++i_;
      Load();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.i_ == b.i_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) {
      return a.i_ != b.i_;
    }

   private:
    void Load() {
      if (array_ == nullptr) return;
      if (i_ < array_->stored_.size()) {
        current_ = &array_->stored_[i_];
      } else if (i_ < array_->size()) {
        record_ = reading_.Read(*array_, i_);
        current_ = &record_;
      }
    }

    const EntityArray* array_ = nullptr;
    size_t i_ = 0;
    T record_{};                   // the made record read last
    const T* current_ = &record_;  // the record at i_
    Reading reading_;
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
  /// assigned to it by mistake: changes go through Settled(). Read through
  /// the array's own Reading, so that records read in rising order, as the
  /// writer reads them, cost least.
  const T operator[](size_t i) { return reading_.Read(*this, i); }
  /// The same record, read afresh: a made record costs as many steps as its
  /// place in its fan. Readers of a const array that read many records
  /// iterate, or keep a Reading of their own.
  const T operator[](size_t i) const { return Reading().Read(*this, i); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  /// Appends a run of made records after every record so far.
  void Append(std::unique_ptr<const RecordMaker<T>> maker) {
    reading_.Clear();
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
      reading_.Clear();
      stored_.reserve(size());
      for (const auto& maker : makers_) {
        const size_t count = maker->Count();
        const auto reader = maker->NewReader();
        for (size_t i = 0; i < count; ++i) stored_.push_back(reader->Read(i));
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
    reading_.Clear();
    stored_.clear();
    makers_.clear();
    made_ = 0;
  }
  void swap(EntityArray& other) noexcept {
    stored_.swap(other.stored_);
    makers_.swap(other.makers_);
    std::swap(made_, other.made_);
    reading_.Clear();
    other.reading_.Clear();
  }

 private:
  class SharedRun final : public RecordMaker<T> {
   public:
    explicit SharedRun(std::shared_ptr<const Records<T>> records) : records_(std::move(records)) {}
    size_t Count() const override { return records_->size(); }
    std::unique_ptr<RecordReader<T>> NewReader() const override {
      return std::make_unique<Reader>(*records_);
    }

   private:
    class Reader final : public RecordReader<T> {
     public:
      explicit Reader(const Records<T>& records) : records_(records) {}
      T Read(size_t i) override { return records_[i]; }

     private:
      const Records<T>& records_;
    };

    std::shared_ptr<const Records<T>> records_;
  };

  Records<T> stored_;
  std::vector<std::unique_ptr<const RecordMaker<T>>> makers_;
  size_t made_ = 0;
  Reading reading_;  // for operator[]
};
