// The order in which a container's children are written into a page (and
// visited by form submission and tab order): top-aligned children first by
// their top, then groups of children that do not overlap, by position;
// overlapping ones keep their stacking order.
#pragma once

#include <QRect>
#include <cstddef>
#include <vector>

namespace pl {

struct TOrderItem {
    QRect box;
    bool topAligned = false;
};

// Indices into `items` in reading order.
std::vector<std::size_t> ReadingOrderIndices(const std::vector<TOrderItem>& items);

// The group of each item: a child that overlaps one of the group gathered so
// far begins the next. Top-aligned children are in none of them (0).
std::vector<int> ReadingOrderGroups(const std::vector<TOrderItem>& items);

} // namespace pl
