#include "generator/pagekeys.h"
#include "raster/pixels.h"

#include "elements/markup.h"
#include "platform/findtext.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

namespace pl {

namespace {

// Fields go into one checksum, each ended so that neighbours cannot run into
// each other ("ab"+"c" differs from "a"+"bc"). Small fields gather in a
// buffer and long texts go straight in: the sum is that of all bytes in a row.
class Feed {
public:
    void text(const QString& s) {
        bytes(reinterpret_cast<const char*>(s.constData()), std::size_t(s.size()) * 2);
        static constexpr char end[2] = {'\0', '\x01'};
        bytes(end, 2);
    }
    void number(std::int64_t v) { bytes(reinterpret_cast<const char*>(&v), sizeof v); }
    void flag(bool v) { bytes(v ? "1" : "0", 1); }
    std::uint32_t crc() {
        flush();
        return std::uint32_t(m_crc);
    }

private:
    void bytes(const char* data, std::size_t n) {
        if (m_used + n > sizeof m_buffer) {
            flush();
            if (n > sizeof m_buffer / 2) {
                m_crc = raster::Crc32(m_crc, data, n);
                return;
            }
        }
        std::memcpy(m_buffer + m_used, data, n);
        m_used += n;
    }
    void flush() {
        if (m_used) m_crc = raster::Crc32(m_crc, m_buffer, m_used);
        m_used = 0;
    }
    std::uint32_t m_crc = 0;
    std::size_t m_used = 0;
    char m_buffer[2048];
};

std::uint32_t crcOf(const std::vector<std::uint32_t>& parts) {
    return raster::Crc32(0, parts.data(), parts.size() * sizeof(std::uint32_t));
}

// The outline: names, kinds, files and the flags that decide which file a
// node goes to, for every node. Links, targets and label texts look these
// up anywhere in the tree.
void outline(const GenNode& n, int depth, Feed& f) {
    f.number(depth);
    f.text(n.name);
    f.text(n.className);
    f.text(n.fileName);
    for (bool b : {n.isPage, n.ownDocument, n.tabPage, n.embeddedTab, n.dynamicTab, n.selected, n.hasEmbeddedPages,
                   n.inlineMenu})
        f.flag(b);
    f.number(std::int64_t(n.children.size()));
    for (const auto& c : n.children) outline(*c, depth + 1, f);
}

// Nodes another one names: by a property's value ("Use", a linked page, an
// anchor, "#name") or by a tag in markup (a label naming an element).
// Values longer than every name (texts) are not looked up as one.
void named(const GenNode& n, qsizetype longestName, std::vector<const GenNode*>& out) {
    for (auto it = n.props.cbegin(); it != n.props.cend(); ++it) {
        const QString& v = it.value();
        if (v.isEmpty()) continue;
        if (v.size() <= longestName)
            if (const GenNode* t = n.find(v)) out.push_back(t);
        if (v.startsWith(QLatin1Char('#')) && v.size() - 1 <= longestName)
            if (const GenNode* t = n.find(v.mid(1))) out.push_back(t);
        if (FindChar(v, QLatin1Char('<')) < 0) continue;
        const QString blanked = BlankComments(v, QChar(2));
        int cursor = 0;
        TTagScan tag;
        while (ScanTag(blanked, cursor, tag))
            if (const GenNode* t = n.findNoCase(tag.name)) out.push_back(t);
    }
    for (const auto& c : n.children) named(*c, longestName, out);
}

} // namespace

std::uint32_t PageKeys::own(const GenNode& n) const {
    Feed f;
    f.text(n.name);
    f.text(n.className);
    for (auto it = n.props.cbegin(); it != n.props.cend(); ++it) {
        f.text(it.key());
        f.text(it.value());
    }
    f.text(n.useNode ? n.useNode->name : QString());
    f.text(n.menuItem ? n.menuItem->name : QString());
    for (int v : {n.useCount, n.left, n.top, n.width, n.height, n.clientLeft, n.clientTop, n.clientRight, n.clientBottom,
                  n.minWidth})
        f.number(v);
    for (bool b : {n.inlineMenu, n.autoWidth, n.autoHeight, n.aLeft, n.aTop, n.aRight, n.aBottom, n.ownStyles, n.classRules,
                   // The second is the place of a flag that files took the node, never set
                   // while keys are made: kept so the keys of earlier builds still match.
                   n.isPage, false, n.ownDocument, n.tabPage, n.embeddedTab, n.dynamicTab, n.selected,
                   n.hasEmbeddedPages})
        f.flag(b);
    f.text(n.align);
    for (const QString& css : n.stateCSS) f.text(css);
    for (const QString* s : {&n.fileName, &n.tag, &n.attrs, &n.kindStyle, &n.content}) f.text(*s);
    return f.crc();
}

std::uint32_t PageKeys::walk(const GenNode& n) {
    std::vector<std::uint32_t> parts;
    parts.reserve(n.children.size() + 1);
    const std::uint32_t mine = own(n);
    m_own[&n] = mine;
    parts.push_back(mine);
    for (const auto& c : n.children) parts.push_back(walk(*c));
    const std::uint32_t all = crcOf(parts);
    m_subtree[&n] = all;
    return all;
}

PageKeys::PageKeys(const GenNode& root) {
    const GenNode* top = &root;
    while (top->parent) top = top->parent;
    // About a node per name: the maps are made once at their size.
    if (top->index) {
        m_own.reserve(std::size_t(top->index->size()) + 1);
        m_subtree.reserve(std::size_t(top->index->size()) + 1);
    }
    walk(root);
    Feed f;
    outline(root, 0, f);
    qsizetype longestName = 0;
    if (top->index)
        for (auto it = top->index->cbegin(); it != top->index->cend(); ++it) longestName = std::max(longestName, it.key().size());
    std::vector<const GenNode*> targets;
    named(root, longestName, targets);
    std::vector<std::uint32_t> parts{f.crc()};
    parts.reserve(targets.size() + 1);
    // A named node counts with all of its own, in the order it is met.
    for (const GenNode* t : targets) parts.push_back(m_own.at(t));
    m_global = crcOf(parts);
}

std::uint32_t PageKeys::key(const GenNode& body, const GenNode& shown, std::uint32_t extra) const {
    std::vector<std::uint32_t> parts{m_global, m_subtree.at(&body), m_own.at(&shown), extra};
    for (const GenNode* p = body.parent; p; p = p->parent) parts.push_back(m_own.at(p));
    return crcOf(parts);
}

} // namespace pl
