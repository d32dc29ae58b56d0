#include "elements/readingorder.h"

#include <algorithm>

namespace pl {

std::vector<std::size_t> ReadingOrderIndices(const std::vector<TOrderItem>& items) {
    // Edges are exclusive: boxes that only touch do not overlap.
    auto overlapH = [](const QRect& a, const QRect& b) {
        return a.left() < b.left() + b.width() && b.left() < a.left() + a.width();
    };
    auto overlapV = [](const QRect& a, const QRect& b) {
        return a.top() < b.top() + b.height() && b.top() < a.top() + a.height();
    };
    // Groups: a child that overlaps one of the current group starts the next.
    std::vector<int> group(items.size(), 0);
    int g = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].topAligned) continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (group[j] != g || items[j].topAligned) continue;
            if (overlapH(items[i].box, items[j].box) && overlapV(items[i].box, items[j].box)) {
                ++g;
                break;
            }
        }
        group[i] = g;
    }
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        if (group[x] != group[y]) return group[x] < group[y];
        const TOrderItem& a = items[x];
        const TOrderItem& b = items[y];
        if (a.topAligned != b.topAligned) return a.topAligned;
        if (a.topAligned) return a.box.top() < b.box.top();
        if (!overlapV(a.box, b.box)) return a.box.top() < b.box.top();
        if (!overlapH(a.box, b.box)) return a.box.left() < b.box.left();
        return false;
    });
    return order;
}

} // namespace pl
