// Tests of the order list after the conversion (SelectionOrder.h): each
// converted solid's entry withdrawn and followed by its fan's or band's, the
// other entries in their places, the same whatever order it is read in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/SelectionOrder.h"

namespace {

// "yn:no" of every entry, read at the places of `order` (all, rising, when empty).
std::string Listed(EntityArray<TJwwEntNo>& list, std::vector<size_t> order = {}) {
  if (order.empty()) {
    for (size_t i = 0; i < list.size(); ++i) order.push_back(i);
  }
  std::vector<std::string> at(list.size());
  for (const size_t i : order)
    at[i] = std::to_string(list[i].yn) + ":" + std::to_string(list[i].no);
  std::string out;
  for (const std::string& s : at) out += (out.empty() ? "" : " ") + s;
  return out;
}

// The selection: a line, circle solid 0, a line, "so" ring 0, circle solid 1;
// the three solids converted. Triangles of the fans start at 5 in EntSld3,
// quadrilaterals of the bands at 7 in EntSld4.
Records<TJwwEntNo> Selection() {
  Records<TJwwEntNo> entries;
  for (const TJwwEntNo e :
       {TJwwEntNo{kKindLine, 0}, TJwwEntNo{kKindSolidC, 0}, TJwwEntNo{kKindLine, 1},
        TJwwEntNo{kKindSolidO, 0}, TJwwEntNo{kKindSolidC, 1}}) {
    entries.push_back(e);
  }
  return entries;
}

template <class Divisions>
EntityArray<TJwwEntNo> Spliced(Divisions fanDivisions, Divisions bandDivisions, Divisions places) {
  Fans<Divisions> fans;
  fans.chosen = std::make_shared<const std::vector<int32_t>>();  // every circle solid
  fans.divisions = std::move(fanDivisions);
  fans.base3 = 5;
  Bands<Divisions> bands;
  bands.divisions = std::move(bandDivisions);
  bands.base4 = 7;
  bands.ringsO = 1;
  EntityArray<TJwwEntNo> list;
  list.Append(std::make_unique<SelectionOrder<Divisions>>(
      Selection(), std::vector<int32_t>{1, 3, 4}, std::move(places), std::move(fans),
      std::move(bands)));
  return list;
}

ListedDivisions Listing(std::vector<uint32_t> starts) {
  return ListedDivisions{std::make_shared<const std::vector<uint32_t>>(std::move(starts))};
}

TEST(SelectionOrder, NewEntriesFollowEachWithdrawnOne) {
  // Kinds: 1 line, 10 triangle, 11 quadrilateral, 0 withdrawn (keeping its number).
  const std::vector<std::vector<size_t>> orders = {
      {}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {6, 2, 9, 0, 4, 4, 10, 1, 3, 8, 5, 7}};
  {
    SCOPED_TRACE("two pieces each");
    const EqualDivisions two{2};
    EntityArray<TJwwEntNo> list = Spliced(two, two, two);
    ASSERT_EQ(11u, list.size());
    for (const auto& order : orders) {
      EXPECT_EQ("1:0 0:0 10:5 10:6 1:1 0:0 11:7 11:8 0:1 10:7 10:8", Listed(list, order));
    }
  }
  {
    SCOPED_TRACE("pieces of their own: fans of 3 and 1, a band of 2");
    EntityArray<TJwwEntNo> list =
        Spliced(Listing({0, 3, 4}), Listing({0, 2}), Listing({0, 3, 5, 6}));
    ASSERT_EQ(11u, list.size());
    for (const auto& order : orders) {
      EXPECT_EQ("1:0 0:0 10:5 10:6 10:7 1:1 0:0 11:7 11:8 0:1 10:8", Listed(list, order));
    }
  }
}

}  // namespace
