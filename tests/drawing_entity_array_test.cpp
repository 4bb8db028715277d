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
  long Make(size_t i) const override {
    ++*made_;
    return first_ + static_cast<long>(i * i);
  }

 private:
  long first_;
  size_t count_;
  int* made_;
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
