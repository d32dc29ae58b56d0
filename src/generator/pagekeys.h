// What the text of each page file is made from, as one CRC per file: an
// unchanged key lets a later run keep the file it wrote for the key before
// without building the page's text again.
#pragma once

#include "generator/gentree.h"

#include <cstdint>
#include <unordered_map>

namespace pl {

class PageKeys {
public:
    // Reads the prepared tree once: a CRC per node (its properties and all
    // that was worked out for it), per subtree, the outline of the whole
    // tree and the nodes that others name.
    explicit PageKeys(const GenNode& root);

    // The key of the file of own document `body` that shows `shown`: the
    // body's subtree, its enclosing nodes, the outline, every named node,
    // and `extra` (what the run adds, such as the style sheet's name).
    std::uint32_t key(const GenNode& body, const GenNode& shown, std::uint32_t extra) const;

private:
    std::uint32_t own(const GenNode& n) const;
    std::uint32_t walk(const GenNode& n);

    std::unordered_map<const GenNode*, std::uint32_t> m_own, m_subtree;
    std::uint32_t m_global = 0;
};

} // namespace pl
