/*
 * Builds the element name and the HTML attribute text for link and form-button nodes of the
 * generator tree. LinkTag chooses the element from rastering, layout and button text, and
 * LinkAttributes then writes state flags for the page script and turns LinkPage with PageRange,
 * LinkAnchor, Link and Target into either an href or an onclick script. Link options are parsed
 * once from the options source node and cached in the node's linkOptions field, which hasOption,
 * LinkIsDown, PreloadsDownImage and LinkAttributes all read. The currentPages list ties the result
 * to the file being written: it decides the down state and the page a ranged link steps to.
 */
#include "generator/linkemit.h"
#include "platform/findtext.h"

#include "generator/htmltext.h"

#include <QStringBuilder>

namespace pl {

namespace {

// `value` is plain text.
QString attr(const char* name, const QString& value) {
    // Each attribute starts with a blank so results can be appended one after another; for example
    // name "type" and value "button" give ' type="button"', with the value passed through
    // AttributeValue.
    return QLatin1Char(' ') % QLatin1String(name) % QStringLiteral("=\"") % AttributeValue(value) % QLatin1Char('"');
}

// A quoted script string holding plain text.
QString quoted(const QString& plain) { return QLatin1Char('\'') + ScriptString(plain) + QLatin1Char('\''); }

// Bit flags for the link options cache; Known is set by every fill of the cache, so a link without
// any options still caches a nonzero value and is not parsed again.
enum LinkOption : std::uint8_t { Known = 1, DownIfURL = 2, DownIfMouseDown = 4, DownIfMenu = 8, DownIfOver = 16 };

// Whether the options the link takes (see OptionsSource) hold `option`.
bool hasOption(const GenNode& link, LinkOption option) {
    // A zero cache means not yet read; after the first call the value always holds at least Known.
    if (!link.linkOptions) {
        // Options come from OptionsSource, not from the link itself, so a link can take them from
        // another node.
        const QString* options = OptionsSource(link).props.find(QStringLiteral("Options"));
        std::uint8_t bits = Known;
        if (options) {
            const std::pair<LinkOption, const char*> names[] = {{DownIfURL, "loDownIfURL"},
                                                                 {DownIfMouseDown, "loDownIfMouseDown"},
                                                                 {DownIfMenu, "loDownIfMenu"},
                                                                 {DownIfOver, "loDownIfOver"}};
            // Plain substring tests on the Options text: for example "[loDownIfURL,loDownIfOver]"
            // gives Known|DownIfURL|DownIfOver = 1+2+16 = 19.
            for (const auto& [bit, name] : names)
                if (ContainsText(*options, QLatin1String(name))) bits |= bit;
        }
        // Stored on the node, so later calls for the same link skip the parsing.
        link.linkOptions = bits;
    }
    return link.linkOptions & option;
}

// ComputedLayout wins over Layout; an empty or ltAuto layout falls back by class, ltButton for
// TplFormButton and ltLink for every other node.
QString layoutOf(const GenNode& n) {
    QString l = n.prop(QStringLiteral("ComputedLayout"));
    if (l.isEmpty()) l = n.prop(QStringLiteral("Layout"));
    if (l.isEmpty() || l == QLatin1String("ltAuto"))
        l = n.className == QLatin1String("TplFormButton") ? QStringLiteral("ltButton") : QStringLiteral("ltLink");
    return l;
}

// An explicit reset or submit type wins; a TplFormButton without one is a submit button, and any
// other node gives an empty string, which LinkAttributes takes as "not a form button".
QString buttonType(const GenNode& n) {
    const QString t = n.prop(QStringLiteral("FormButtonType"));
    if (t == QLatin1String("fbReset")) return QStringLiteral("reset");
    if (t == QLatin1String("fbSubmit")) return QStringLiteral("submit");
    if (n.className == QLatin1String("TplFormButton")) return QStringLiteral("submit");
    return QString();
}

// Only the presence of the Style.Rastering property counts, not its value; LinkTag checks it
// before the layout.
bool rastered(const GenNode& n) { return n.has(QStringLiteral("Style.Rastering")); }

// The file that shows a page: its own, else the one of the page it lies in.
QString fileOf(const GenNode* page) {
    // Walks up the parents to the first node with a file name; an empty string if none on the way
    // up has one.
    for (const GenNode* p = page; p; p = p->parent)
        if (!p->fileName.isEmpty()) return p->fileName;
    return QString();
}

// The pages a link steps through: the linked page and the next |range| pages
// of its page control, cut at the control's last page.
std::vector<const GenNode*> rangePages(const GenNode& page, int range) {
    // The linked page alone is the result when the range is zero, the page has no parent, or the
    // parent is not a TplPageControl.
    std::vector<const GenNode*> pages{&page};
    const GenNode* control = page.parent;
    if (!range || !control || control->className != QLatin1String("TplPageControl")) return pages;
    // Pages are stored in page order inside their control.
    std::vector<const GenNode*> all;
    // Only children flagged tabPage count as pages of the control.
    for (const auto& c : control->children)
        if (c->tabPage) all.push_back(c.get());
    const auto at = std::find(all.begin(), all.end(), &page);
    // A linked page that is not one of the control's tab pages is stepped through alone.
    if (at == all.end()) return pages;
    pages.clear();
    // The span is the size of the range whatever its sign, capped at 1000; for example range -2
    // from the page at index 1 of five collects the pages at indices 1, 2 and 3.
    const int steps = std::min(std::abs(range), 1000);
    // The condition it - at <= steps takes the linked page plus up to steps more, stopping at the
    // control's last page.
    for (auto it = at; it != all.end() && it - at <= steps; ++it) pages.push_back(*it);
    return pages;
}

// Used to decide whether a target names a frame: the name must find a node with its own document
// whose parent's class starts with "Tpl".
bool isFramePage(const GenNode& n, const QString& name) {
    const GenNode* f = n.find(name);
    return f && f->ownDocument && f->parent && f->parent->className.startsWith(QLatin1String("Tpl"));
}

} // namespace

bool IsLinkKind(const GenNode& n) {
    return n.className == QLatin1String("TplLink") || n.className == QLatin1String("TplFormButton");
}

QString LinkTag(const GenNode& n) {
    // The layout is worked out first but a rastered link becomes a div whatever its layout.
    const QString layout = layoutOf(n);
    if (rastered(n)) return QStringLiteral("div");
    if (layout == QLatin1String("ltButton"))
        return n.prop(QStringLiteral("Text")).contains(QLatin1Char('<')) ? QStringLiteral("button") : QStringLiteral("input");
    if (layout == QLatin1String("ltLink")) return QStringLiteral("a");
    return QStringLiteral("div");
}

const GenNode& OptionsSource(const GenNode& n) {
    return n.optionsSource(QStringLiteral("Options"), QLatin1String("loNoAuto"));
}

// Follows the useNode chain, at most 1000 steps so the walk ends even if the chain loops, and
// keeps the last node met of the same class as n; only that node's PreferDownStyles set to False
// turns the preference off, so a missing property counts as true.
bool PreferDownStylesOf(const GenNode& n) {
    const GenNode* source = &n;
    int hops = 0;
    for (const GenNode* u = &n; u && hops < 1000; u = u->useNode, ++hops)
        if (u->className == n.className) source = u;
    return !source->is(QStringLiteral("PreferDownStyles"), QStringLiteral("False"));
}

// Non-link nodes are never down; Down set to True wins outright; otherwise the link must take
// loDownIfURL, link to a page by name with no page range (a missing or non-numeric PageRange reads
// as 0), and that page name must be one of the current pages.
bool LinkIsDown(const GenNode& n, const QStringList& currentPages) {
    if (!IsLinkKind(n)) return false;
    if (n.is(QStringLiteral("Down"), QStringLiteral("True"))) return true;
    if (!hasOption(n, DownIfURL)) return false;
    return n.has(QStringLiteral("LinkPage")) && n.prop(QStringLiteral("PageRange")).toInt() == 0 &&
           currentPages.contains(n.prop(QStringLiteral("LinkPage")));
}

// The down image is needed early when the link goes down on a mouse press, or when it opens a menu
// and takes loDownIfMenu.
bool PreloadsDownImage(const GenNode& n, bool opensMenu) {
    return hasOption(n, DownIfMouseDown) || (opensMenu && hasOption(n, DownIfMenu));
}

QString LinkAttributes(const GenNode& n, const QString& tag, const QStringList& currentPages) {
    QString out;
    const QString type = buttonType(n);
    // Form buttons get only their type attribute; none of the link flags, targets or scripts below
    // apply to them.
    if (!type.isEmpty()) {
        // Without an enclosing form the button can only be a plain one of its type.
        out += attr("type", type);
        return out;
    }
    // These flags are written from the presence of the properties, not their values.
    if (n.has(QStringLiteral("NotIfUrl"))) out += attr("notifurl", QStringLiteral("true"));
    if (n.has(QStringLiteral("Linked"))) out += attr("linked", QStringLiteral("true"));
    if (n.has(QStringLiteral("RealLinkPage"))) out += attr("linkpage", PlainText(n.prop(QStringLiteral("RealLinkPage"))));
    if (n.has(QStringLiteral("RealLastPage"))) out += attr("lastpage", PlainText(n.prop(QStringLiteral("RealLastPage"))));
    // Without a type an input is a text field.
    if (tag == QLatin1String("button") || tag == QLatin1String("input")) out += attr("type", QStringLiteral("button"));
    // The not-flags are written when the option is absent, so the script treats a link without
    // them as taking the option.
    if (!hasOption(n, DownIfMouseDown)) out += attr("notifmouse", QStringLiteral("true"));
    if (!hasOption(n, DownIfMenu)) out += attr("notifmenu", QStringLiteral("true"));
    if (hasOption(n, DownIfOver)) out += attr("ifover", QStringLiteral("true"));

    // Target and address, as plain text.
    QString target = PlainText(n.prop(QStringLiteral("Target")));
    QString address = PlainText(n.prop(QStringLiteral("Link")));
    // A precomputed RealLinkPage takes the place of resolving LinkPage here; an unknown page name
    // leaves the Link address unchanged.
    if (n.has(QStringLiteral("LinkPage")) && !n.has(QStringLiteral("RealLinkPage"))) {
        if (const GenNode* page = n.find(n.prop(QStringLiteral("LinkPage")))) {
            const int range = n.prop(QStringLiteral("PageRange")).toInt();
            const std::vector<const GenNode*> pages = rangePages(*page, range);
            const GenNode* go = page;
            // Stepping with pages A, B, C and range 2: shown B goes to C, shown C (the last) wraps
            // to A, and no shown page goes to A; with a negative range shown B goes to A, while
            // shown A or none goes to C. When several pages are shown, the loop keeps the last one
            // in page order.
            if (range != 0 && pages.size() > 1) {
                int shownAt = -1;
                for (std::size_t i = 0; i < pages.size(); ++i)
                    if (currentPages.contains(pages[i]->name)) shownAt = int(i);
                const int last = int(pages.size()) - 1;
                if (range > 0)
                    go = (shownAt >= 0 && shownAt < last) ? pages[std::size_t(shownAt + 1)] : pages.front();
                else
                    go = (shownAt > 0) ? pages[std::size_t(shownAt - 1)] : pages.back();
            }
            // The page's file replaces any Link address; it is empty if neither the page nor any
            // page around it has a file name.
            address = fileOf(go);
            const GenNode* top = go->topPage();
            // A page under another top page opens in a target named after that top page, unless
            // the link sets its own target.
            if (top && top != n.topPage() && target.isEmpty()) target = top->name;
        }
    }
    if (n.has(QStringLiteral("LinkAnchor"))) {
        // An anchor that is a published file: the link downloads that file.
        const GenNode* anchor = n.find(n.prop(QStringLiteral("LinkAnchor")));
        // The file's published name replaces the address and the target is dropped, so the file
        // loads in place.
        if (anchor && anchor->className == QLatin1String("TplFile") && anchor->has(QStringLiteral("HTMLFileName"))) {
            address = PlainText(anchor->prop(QStringLiteral("HTMLFileName")));
            target.clear();
        } else {
            // Otherwise the anchor becomes a fragment: an address "page.html" with anchor "top"
            // gives "page.html#top", and an empty address gives "#top".
            address += QLatin1Char('#') + PlainText(n.prop(QStringLiteral("LinkAnchor")));
        }
    }
    QString scroll;
    // Only a same-document fragment whose anchor sits directly in a TplPage gets the
    // scrollFragment call.
    if (address.startsWith(QLatin1Char('#'))) {
        const GenNode* anchor = n.find(address.mid(1));
        if (anchor && anchor->parent && anchor->parent->className == QLatin1String("TplPage"))
            scroll = QStringLiteral("scrollFragment(") + quoted(address) + QLatin1Char(')');
    }
    // An a element with no address still gets a do-nothing script address, so it stays a link.
    if (address.isEmpty() && tag == QLatin1String("a")) address = QStringLiteral("javascript:;");
    // A plain a without scrolling needs no script: href and target do the navigation.
    if (tag == QLatin1String("a") && scroll.isEmpty()) {
        if (!address.isEmpty()) out += attr("href", address);
        if (!target.isEmpty()) out += attr("target", target);
        return out;
    }
    QString onclick;
    // A javascript: address, in any case, is run as the click script itself.
    if (address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
        onclick = address;
    } else if (!target.isEmpty() && target != QLatin1String("_self")) {
        // A frame target has its frame's location set by script, and the target attribute is kept;
        // any other named target opens in a new window by that name.
        if (isFramePage(n, target)) {
            onclick = QStringLiteral("frames.") + target + QStringLiteral(".location.href=") + quoted(address);
            if (!scroll.isEmpty()) onclick += QLatin1Char(';') + scroll;
            out += attr("target", target);
        } else {
            onclick = QStringLiteral("window.open(") + quoted(address) + QLatin1Char(',') + quoted(target) + QLatin1Char(')');
        }
    } else if (!address.isEmpty()) {
        // A link without any address does nothing rather than reload the page.
        onclick = QStringLiteral("self.location.href=") + quoted(address);
        if (!scroll.isEmpty()) onclick += QLatin1Char(';') + scroll;
    }
    if (!onclick.isEmpty()) out += attr("onclick", onclick);
    // An a element that reached the script path gets a do-nothing href, so a click runs only the
    // onclick.
    if (tag == QLatin1String("a")) out += attr("href", QStringLiteral("javascript:;"));
    return out;
}

} // namespace pl
