#include "elements/readingorder.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace pl {

namespace {

// Edges are exclusive: boxes that only touch do not overlap.
inline bool overlapH(const QRect& a, const QRect& b) { return a.left() < b.left() + b.width() && b.left() < a.left() + a.width(); }
inline bool overlapV(const QRect& a, const QRect& b) { return a.top() < b.top() + b.height() && b.top() < a.top() + a.height(); }
inline bool overlap(const QRect& a, const QRect& b) { return overlapH(a, b) && overlapV(a, b); }

// The group being gathered: the children from where it began, but for the
// top-aligned ones. Found by the cells of a grid they lie in once the group
// is large: a container of thousands of children that do not overlap (a
// site's pages, a long list) asks each child against the group, which would
// otherwise be every child before it. Answers are those of comparing the
// box with every member in turn.
class Group {
public:
    explicit Group(const std::vector<TOrderItem>& items) : m_items(items) {}

    // Whether `box` (of child `index`, past the group's last) overlaps a member.
    bool overlapsAny(std::size_t index, const QRect& box) const {
        const Span s = m_grid ? spanOf(box) : Span{};
        if (!m_grid || s.cells() * CellCost >= std::int64_t(index - m_start)) {
            // A small group, or a box over many cells for the members there are: every member is asked.
            for (std::size_t j = m_start; j < index; ++j)
                if (!m_items[j].topAligned && overlap(box, m_items[j].box)) return true;
            return false;
        }
        for (std::size_t j : m_grid->wide)
            if (overlap(box, m_items[j].box)) return true;
        for (std::int64_t y = s.y0; y <= s.y1; ++y)
            for (std::int64_t x = s.x0; x <= s.x1; ++x) {
                const auto it = m_grid->cells.find(key(x, y));
                if (it == m_grid->cells.end()) continue;
                for (std::size_t j : it->second)
                    if (overlap(box, m_items[j].box)) return true;
            }
        return false;
    }

    // Child `index` joins the group.
    void add(std::size_t index) {
        if (m_grid) {
            place(index);
        } else if (index + 1 - m_start >= GridFrom) {
            m_grid = std::make_unique<Grid>();
            for (std::size_t j = m_start; j <= index; ++j)
                if (!m_items[j].topAligned) place(j);
        }
    }

    // A new group begins at child `index`.
    void restart(std::size_t index) {
        m_start = index;
        m_grid.reset();
    }

private:
    static constexpr int CellShift = 7;            // cells of 128 pixels
    static constexpr std::int64_t MaxCells = 1024; // a member over more is asked by every box
    // A cell is looked up in about the time of asking a few boxes: below this
    // many children, asking each is cheaper.
    static constexpr std::size_t GridFrom = 256;
    static constexpr std::int64_t CellCost = 8;

    void place(std::size_t index) {
        const Span s = spanOf(m_items[index].box);
        if (s.cells() > MaxCells) {
            m_grid->wide.push_back(index);
            return;
        }
        for (std::int64_t y = s.y0; y <= s.y1; ++y)
            for (std::int64_t x = s.x0; x <= s.x1; ++x) m_grid->cells[key(x, y)].push_back(index);
    }

    // The cells under a box's extent on each axis, taken from both of its
    // edges: a box of no or negative width still overlaps what lies across it.
    struct Span {
        std::int64_t x0, x1, y0, y1;
        std::int64_t cells() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };
    static Span spanOf(const QRect& r) {
        const std::int64_t l = r.left(), rr = std::int64_t(r.left()) + r.width();
        const std::int64_t t = r.top(), b = std::int64_t(r.top()) + r.height();
        return {std::min(l, rr) >> CellShift, std::max(l, rr) >> CellShift, std::min(t, b) >> CellShift,
                std::max(t, b) >> CellShift};
    }
    static std::uint64_t key(std::int64_t x, std::int64_t y) {
        return (std::uint64_t(std::uint32_t(std::int32_t(x))) << 32) | std::uint32_t(std::int32_t(y));
    }

    const std::vector<TOrderItem>& m_items;
    std::size_t m_start = 0;
    // Made for a large group only: most containers have a few children.
    struct Grid {
        std::vector<std::size_t> wide; // members over more cells than a grid is worth
        std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells;
    };
    std::unique_ptr<Grid> m_grid;
};

} // namespace

std::vector<int> ReadingOrderGroups(const std::vector<TOrderItem>& items) {
    std::vector<int> group(items.size(), 0);
    int g = 0;
    Group current(items);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].topAligned) continue;
        if (current.overlapsAny(i, items[i].box)) {
            ++g;
            current.restart(i);
        }
        current.add(i);
        group[i] = g;
    }
    return group;
}

std::vector<std::size_t> ReadingOrderIndices(const std::vector<TOrderItem>& items) {
    const std::vector<int> group = ReadingOrderGroups(items);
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
