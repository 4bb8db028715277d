// Tests of EntityArray: stored records followed by records made on demand,
// read as one vector, stored in order as soon as anything changes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawing/EntityArray.h"

namespace {

// Record i of a run is first + i * i; counts how often it was asked.
class Squares final : public RecordMaker<long> {
 public:
  Squares(long first, size_t count, int* made) : first_(first), count_(count), made_(made) {}
  size_t Count() const override { return count_; }
  std::unique_ptr<RecordReader<long>> NewReader() const override {
    return std::make_unique<Reader>(*this);
  }

 private:
  class Reader final : public RecordReader<long> {
   public:
    explicit Reader(const Squares& run) : run_(run) {}
    long Read(size_t i) override {
      ++*run_.made_;
      return run_.first_ + static_cast<long>(i * i);
    }

   private:
    const Squares& run_;
  };

  long first_;
  size_t count_;
  int* made_;
};

// Record i of a run is 0 + 1 + ... + i, summed on from where its reader
// stands, as a fan's rim points are: going back starts the sum again. Counts
// the terms added, by every reader together.
class RunningSums final : public RecordMaker<long> {
 public:
  RunningSums(size_t count, long* terms) : count_(count), terms_(terms) {}
  size_t Count() const override { return count_; }
  std::unique_ptr<RecordReader<long>> NewReader() const override {
    return std::make_unique<Reader>(terms_);
  }

 private:
  class Reader final : public RecordReader<long> {
   public:
    explicit Reader(long* terms) : terms_(terms) {}
    long Read(size_t i) override {
      if (i < next_) next_ = 0, sum_ = 0;
      for (; next_ <= i; ++next_) sum_ += static_cast<long>(next_), ++*terms_;
      return sum_;
    }

   private:
    long* terms_;
    size_t next_ = 0;  // the next term to add
    long sum_ = 0;
  };

  size_t count_;
  long* terms_;
};

std::vector<long> Read(const EntityArray<long>& array) {
  std::vector<long> out;
  for (const long v : array) out.push_back(v);
  return out;
}

TEST(EntityArray, StoredThenEveryRunInOrder) {
  struct Case {
    const char* name;
    std::vector<long> stored;
    std::vector<std::pair<long, size_t>> runs;  // first, count
    std::vector<long> want;
  };
  const Case cases[] = {
      {"stored only", {7, 8}, {}, {7, 8}},
      {"runs only", {}, {{100, 3}}, {100, 101, 104}},
      {"stored, two runs", {1}, {{10, 2}, {20, 3}}, {1, 10, 11, 20, 21, 24}},
      {"an empty run between", {}, {{10, 1}, {50, 0}, {20, 2}}, {10, 20, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int made = 0;
    EntityArray<long> array;
    for (long v : c.stored) array.push_back(v);
    size_t madeCount = 0;
    for (const auto& [first, count] : c.runs) {
      array.Append(std::make_unique<Squares>(first, count, &made));
      madeCount += count;
    }
    ASSERT_EQ(c.want.size(), array.size());
    EXPECT_EQ(madeCount, array.MadeCount());
    EXPECT_EQ(c.want, Read(array));
    for (size_t i = c.want.size(); i-- > 0;) EXPECT_EQ(c.want[i], array[i]) << i;
    EXPECT_EQ(static_cast<int>(2 * madeCount), made) << "each read makes, nothing is kept";

    // A change stores the made records first, in their places.
    array.push_back(-1);
    EXPECT_EQ(0u, array.MadeCount());
    std::vector<long> after = c.want;
    after.push_back(-1);
    EXPECT_EQ(after, Read(array));
    EXPECT_EQ(after.size(), array.Settled().size());
    EXPECT_EQ(static_cast<int>(3 * madeCount), made) << "stored once";
  }
}

TEST(EntityArray, EveryReadingGivesTheSameRecordsWhateverTheOrder) {
  // Stored 7, then a run of sums of 0..i for i < 6, then stored-like squares.
  const std::vector<long> want = {7, 0, 1, 3, 6, 10, 15, 100, 101};
  int made = 0;  // outlives every array made here: the squares count into it
  const auto make = [&made](long* terms) {
    EntityArray<long> array;
    array.push_back(7);
    array.Append(std::make_unique<RunningSums>(6, terms));
    array.Append(std::make_unique<Squares>(100, 2, &made));
    return array;
  };
  struct Case {
    const char* name;
    std::vector<size_t> order;  // places read, in this order
  };
  const Case cases[] = {
      {"rising", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"each twice", {1, 1, 2, 2, 3, 3, 6, 6}},
      {"falling", {6, 5, 4, 3, 2, 1}},
      {"jumping back and forth", {4, 2, 6, 8, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long terms = 0;
    EntityArray<long> array = make(&terms);
    for (const size_t i : c.order) EXPECT_EQ(want[i], array[i]) << i;
    if (c.order == cases[0].order) {
      EXPECT_EQ(6, terms) << "in rising order each term is added once";
    }
  }

  // Two walks and the indexing, interleaved, each keep their own place.
  long terms = 0;
  EntityArray<long> array = make(&terms);
  auto first = array.begin();
  std::vector<long> walked, indexed;
  for (auto second = array.begin(); second != array.end(); ++second) {
    EXPECT_EQ(*second, *first);
    walked.push_back(*first);
    indexed.push_back(array[want.size() - 1 - walked.size() + 1]);
    ++first;
  }
  EXPECT_TRUE(first == array.end());

  // A copy taken among the made records walks on from there by itself.
  auto at = array.begin();
  for (int i = 0; i < 4; ++i) ++at;
  const auto copy = at;
  std::vector<long> rest;
  for (auto it = copy; it != array.end(); ++it) rest.push_back(*it);
  EXPECT_EQ(std::vector<long>(want.begin() + 4, want.end()), rest);
  ++at;
  EXPECT_EQ(want[5], *at);
  EXPECT_EQ(want[4], *copy) << "the copy keeps its own record";
  EXPECT_EQ(want, walked);
  EXPECT_EQ(std::vector<long>(want.rbegin(), want.rend()), indexed);
  const EntityArray<long>& seen = array;
  EXPECT_EQ(want, Read(seen)) << "read through a const array as well";
}

TEST(EntityArray, ChangesGoThroughSettledAndSwapEmpties) {
  int made = 0;
  EntityArray<long> array;
  array.push_back(5);
  array.Append(std::make_unique<Squares>(0, 2, &made));
  array.back() = 9;  // the last made record, stored and changed
  EXPECT_EQ((std::vector<long>{5, 0, 9}), Read(array));
  array.Settled()[0] = 6;
  EXPECT_EQ(6, array[0]);

  // Taken whole: stored and made records in order, the array left empty.
  array.Append(std::make_unique<Squares>(3, 2, &made));
  const Records<long> taken = array.TakeAll();
  EXPECT_EQ((std::vector<long>{6, 0, 9, 3, 4}), std::vector<long>(taken.begin(), taken.end()));
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(0u, array.MadeCount());

  array.Append(std::make_unique<Squares>(3, 1, &made));
  EntityArray<long>().swap(array);
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(0u, array.MadeCount());
  EXPECT_EQ(0u, array.capacity());
}

}  // namespace
