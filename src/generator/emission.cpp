#include "generator/emission.h"

#include "elements/labeltext.h"
#include "elements/markup.h"
#include "generator/formemit.h"
#include "generator/htmltext.h"
#include "generator/linkemit.h"
#include "generator/warnings.h"
#include "model/cssvalues.h"
#include "platform/findtext.h"

#include <QHash>
#include <QSet>
#include <QStringBuilder>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pl {

namespace {

QString keyword(const QString& ident) {
    // Enumeration members carry a three-letter prefix; the keyword is the rest.
    QString rest = ident.mid(3), out;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c.isUpper() && i > 0)
            out += QLatin1Char('-') + c.toLower();
        else
            out += c.toLower();
    }
    if (ident == QLatin1String("clsDisk")) return QStringLiteral("disc");
    return out;
}

bool oneOf(const QString& tag, std::initializer_list<const char*> tags) {
    return std::any_of(tags.begin(), tags.end(), [&](const char* t) { return tag == QLatin1String(t); });
}

// Tags the browser never gives content or an end tag (beyond input and img,
// which are written on their own).
bool voidTag(const QString& tag) {
    return oneOf(tag, {"embed", "bgsound"});
}

// HTML disables form controls only; on any other tag the attribute does
// nothing (a check box's own input carries it).
bool takesDisabled(const QString& tag) {
    return oneOf(tag, {"input", "button", "select", "textarea"});
}

// Declarations of a style attribute, joined by semicolons as they come.
struct Declarations {
    QString text;
    int count = 0;
    Declarations& operator+=(const QString& d) {
        if (count++) text += QLatin1Char(';');
        text += d;
        return *this;
    }
};

// "name:<v>px", made in one piece: elements write several each.
QString pixels(const char* name, int v) {
    char text[64];
    const std::size_t length = std::strlen(name);
    if (length > sizeof text - 16) return QLatin1String(name) % QLatin1Char(':') % QString::number(v) % QLatin1String("px");
    std::memcpy(text, name, length);
    text[length] = ':';
    char* end = std::to_chars(text + length + 1, text + sizeof text - 2, v).ptr;
    *end++ = 'p';
    *end++ = 'x';
    return QString::fromLatin1(text, end - text);
}

QString length(const QString& v) {
    return (!v.isEmpty() && v.back().isDigit()) ? v + QStringLiteral("px") : v;
}

// How a state's property becomes the value of its rule.
enum class RuleValue : std::uint8_t {
    Same, Keyword, Length, Pixels, Url, Families, Decorations,
    EdgeWidth, EdgeColor, EdgeStyle, // one edge's three, written as one rule when all are set
    Filter,                          // "filter:none", drawn as images or not
    Verbatim                         // declarations of its own, drawn as images or not
};

struct StateRule {
    const char16_t* name; // after the state's prefix ("Style.", "StyleOver." ...)
    const char* css;
    RuleValue value;
};

// A state's rules, in the order they are written.
constexpr StateRule stateRules[] = {
    {u"BackgroundColor", "background-color", RuleValue::Same},
    {u"BackgroundImageUrl", "background-image", RuleValue::Url},
    {u"BackgroundPosition", "background-position", RuleValue::Same},
    {u"BackgroundRepeat", "background-repeat", RuleValue::Keyword},
    {u"BackgroundAttachment", "background-attachment", RuleValue::Keyword},
    {u"Border.Width", "border", RuleValue::EdgeWidth},
    {u"Border.Color", "border", RuleValue::EdgeColor},
    {u"Border.Style", "border", RuleValue::EdgeStyle},
    {u"BorderLeft.Width", "border-left", RuleValue::EdgeWidth},
    {u"BorderLeft.Color", "border-left", RuleValue::EdgeColor},
    {u"BorderLeft.Style", "border-left", RuleValue::EdgeStyle},
    {u"BorderRight.Width", "border-right", RuleValue::EdgeWidth},
    {u"BorderRight.Color", "border-right", RuleValue::EdgeColor},
    {u"BorderRight.Style", "border-right", RuleValue::EdgeStyle},
    {u"BorderBottom.Width", "border-bottom", RuleValue::EdgeWidth},
    {u"BorderBottom.Color", "border-bottom", RuleValue::EdgeColor},
    {u"BorderBottom.Style", "border-bottom", RuleValue::EdgeStyle},
    {u"BorderTop.Width", "border-top", RuleValue::EdgeWidth},
    {u"BorderTop.Color", "border-top", RuleValue::EdgeColor},
    {u"BorderTop.Style", "border-top", RuleValue::EdgeStyle},
    {u"BorderColors", "border-color", RuleValue::Same},
    {u"Color", "color", RuleValue::Same},
    {u"Direction", "direction", RuleValue::Keyword},
    {u"FontFamily", "font-family", RuleValue::Families},
    {u"FontSize", "font-size", RuleValue::Length},
    {u"FontStyle", "font-style", RuleValue::Keyword},
    {u"FontVariant", "font-variant", RuleValue::Keyword},
    {u"FontWeight", "font-weight", RuleValue::Keyword},
    {u"LetterSpacing", "letter-spacing", RuleValue::Length},
    {u"LineHeight", "line-height", RuleValue::Length},
    {u"ListStyleType", "list-style-type", RuleValue::Keyword},
    {u"Margin", "margin", RuleValue::Length},
    {u"MarginLeft", "margin-left", RuleValue::Length},
    {u"MarginRight", "margin-right", RuleValue::Length},
    {u"MarginTop", "margin-top", RuleValue::Length},
    {u"MarginBottom", "margin-bottom", RuleValue::Length},
    {u"Padding", "padding", RuleValue::Pixels},
    {u"PaddingLeft", "padding-left", RuleValue::Pixels},
    {u"PaddingRight", "padding-right", RuleValue::Pixels},
    {u"PaddingTop", "padding-top", RuleValue::Pixels},
    {u"PaddingBottom", "padding-bottom", RuleValue::Pixels},
    {u"TextAlign", "text-align", RuleValue::Keyword},
    {u"TextDecoration", "text-decoration", RuleValue::Decorations},
    {u"TextIndent", "text-indent", RuleValue::Length},
    {u"VerticalAlign", "vertical-align", RuleValue::Length},
    {u"WordSpacing", "word-spacing", RuleValue::Length},
    {u"TextTransform", "text-transform", RuleValue::Keyword},
    {u"WhiteSpace", "white-space", RuleValue::Keyword},
    {u"Cursor", "cursor", RuleValue::Same},
    {u"Display", "display", RuleValue::Keyword},
    {u"Visibility", "visibility", RuleValue::Keyword},
    {u"ZIndex", "z-index", RuleValue::Same},
    {u"UndefFilter", "filter", RuleValue::Filter},
    {u"Other", "", RuleValue::Verbatim},
};
constexpr std::size_t stateRuleCount = std::size(stateRules);

// The rule of each property name.
const std::unordered_map<std::u16string_view, std::size_t>& stateRuleIndex() {
    static const auto index = [] {
        std::unordered_map<std::u16string_view, std::size_t> m;
        for (std::size_t i = 0; i < stateRuleCount; ++i) m.emplace(stateRules[i].name, i);
        return m;
    }();
    return index;
}

QString ruleValue(RuleValue kind, const QString& v) {
    switch (kind) {
    case RuleValue::Keyword: return keyword(v);
    case RuleValue::Length: return length(v);
    case RuleValue::Pixels: return v + QStringLiteral("px");
    case RuleValue::Url: return CssUrl(PlainText(v));
    case RuleValue::Families: return CssFontFamilies(PlainText(v), true);
    case RuleValue::Decorations: {
        QStringList names;
        for (auto [m, css] : {std::pair{"ctdNone", "none"}, {"ctdUnderline", "underline"}, {"ctdOverline", "overline"},
                              {"ctdLineThrough", "line-through"}, {"ctdBlink", "blink"}})
            if (v.contains(QLatin1String(m))) names << QLatin1String(css);
        return names.join(QLatin1Char(' '));
    }
    default: return v;
    }
}

const char* statePrefix[] = {"Style", "StyleOver", "StyleDown", "StyleOverDown"};

// The declarations of state `state`'s own properties, each ended by a semicolon.
QString stateCSS(const GenNode& n, int state, bool rastered) {
    // Each declaration with its semicolon, as they come.
    QString d;
    // The state's properties are one run of the sorted map: each goes to its
    // rule once, and the rules are then written in their order (most states have none).
    static const auto prefixes = [] {
        std::array<QString, 4> p;
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = QLatin1String(statePrefix[i]) + QLatin1Char('.');
        return p;
    }();
    const QString& prefix = prefixes[std::size_t(state)];
    std::array<const QString*, stateRuleCount> v{};
    bool any = false;
    const auto& index = stateRuleIndex();
    for (auto it = n.props.lowerBound(prefix); it != n.props.cend() && it.key().startsWith(prefix); ++it) {
        any = true;
        const QStringView name = QStringView(it.key()).mid(prefix.size());
        const auto rule = index.find(std::u16string_view(reinterpret_cast<const char16_t*>(name.constData()), std::size_t(name.size())));
        if (rule != index.end()) v[rule->second] = &it.value();
    }
    auto add = [&](QLatin1String name, const QString& value, QLatin1String suffix = {}) {
        d += name % suffix % QLatin1Char(':') % value % QLatin1Char(';');
    };
    if (state == 0 && n.has(QStringLiteral("InitialProps"))) {
        QString initial = PlainText(n.prop(QStringLiteral("InitialProps")));
        if (initial.endsWith(QLatin1Char(';'))) initial.chop(1); // its own semicolon is the one added
        d += initial % QLatin1Char(';');
    }
    if (!any) return d; // most states
    for (std::size_t i = 0; i < stateRuleCount; ++i) {
        const StateRule& r = stateRules[i];
        const QString* x = v[i];
        switch (r.value) {
        case RuleValue::Filter:
            if (x) add(QLatin1String(r.css), QStringLiteral("none"));
            continue;
        case RuleValue::Verbatim:
            if (x) d += *x % QLatin1Char(';');
            continue;
        default:
            break;
        }
        // The look of a state drawn as an image is in the image.
        if (rastered) continue;
        if (r.value == RuleValue::EdgeWidth) {
            // The edge's width, colour and style rows.
            const QString *w = x, *c = v[i + 1], *st = v[i + 2];
            i += 2;
            const QLatin1String css(r.css);
            if (w && c && st)
                add(css, *w + QStringLiteral("px ") + *c + QLatin1Char(' ') + keyword(*st));
            else {
                if (w) add(css, *w + QStringLiteral("px"), QLatin1String("-width"));
                if (c) add(css, *c, QLatin1String("-color"));
                if (st) add(css, keyword(*st), QLatin1String("-style"));
            }
            continue;
        }
        if (x) add(QLatin1String(r.css), ruleValue(r.value, *x));
    }
    return d;
}

QString dropLastSemicolon(const QString& s, bool compact) {
    return (compact && s.endsWith(QLatin1Char(';'))) ? s.left(s.size() - 1) : s;
}

const char* stateSuffix[] = {"_nm", "_ov", "_dn", "_od"};

// "<state's style>.<name>": the key of a state's property, made once per
// name (a literal) and state, as every element asks for the same few.
const QString& stateKey(int state, const char* name) {
    thread_local std::unordered_map<const char*, std::array<QString, 4>> keys;
    QString& key = keys[name][std::size_t(state)];
    if (key.isNull()) key = QLatin1String(statePrefix[state]) + QLatin1Char('.') + QLatin1String(name);
    return key;
}

// ---- writing one page file

std::atomic<std::uint64_t> g_files{0};

struct PageWriter {
    const EmitContext& run;
    const GenNode& page;       // the body of the file: the enclosing own document
    const GenNode* shown = nullptr; // the page the file shows (a tab page or the body)
    const std::uint64_t file = ++g_files; // marks the nodes this file takes
    bool included(const GenNode& n) const { return n.includedIn == file; }
    // How much taller each element is in this file than in the document,
    // because a tab page shown here differs in height from the active one.
    QHash<const GenNode*, int> growth = {};
    QStringList currentPages = {};         // the shown page and the pages around it
    QSet<const GenNode*> inlineUsed = {}; // elements named in label texts of this file
    QSet<QString> warnedTags = {};        // "label\ntag" warned about
    std::vector<const GenNode*> inlineOrder = {}; // the same, as first named (rules come in this order)
    QSet<const GenNode*> withClassRules = {};
    QSet<const GenNode*> downs = {}; // links down in this file, with the items of the menus they sit in

    void markDown(const GenNode& n) {
        if (LinkIsDown(n, currentPages))
            // The whole menu path to a down link is down.
            for (const GenNode* l = &n; l && !downs.contains(l);) {
                downs.insert(l);
                const GenNode* m = l->parent;
                while (m && m->className != QLatin1String("TplMenu") && m->className != QLatin1String("TplPage")) m = m->parent;
                l = (m && m->menuItem) ? m->menuItem : nullptr;
            }
    }

    // What the script needs to open a sub menu.
    QString menuAttributes(const GenNode& n) const {
        const QString options = n.optionsSource(QStringLiteral("MenuOptions"), QLatin1String("moNoAuto"))
                                    .prop(QStringLiteral("MenuOptions"));
        auto attr = [](const char* name, const QString& v) {
            return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + v + QLatin1Char('"');
        };
        QString out;
        if (n.has(QStringLiteral("RealMenuTop"))) out += attr("menutop", n.prop(QStringLiteral("RealMenuTop")));
        if (n.has(QStringLiteral("RealMenuLeft"))) out += attr("menuleft", n.prop(QStringLiteral("RealMenuLeft")));
        if (options.contains(QLatin1String("moClickToOpen"))) out += attr("clicktoopen", QStringLiteral("true"));
        if (n.has(QStringLiteral("padw"))) out += attr("padw", n.prop(QStringLiteral("padw")));
        if (n.has(QStringLiteral("OnlyIf"))) out += attr("onlybyurl", QStringLiteral("true"));
        if (n.has(QStringLiteral("SlidePixel"))) out += attr("slidepixel", n.prop(QStringLiteral("SlidePixel")));
        if (n.has(QStringLiteral("ReactionTime"))) out += attr("reactiontime", n.prop(QStringLiteral("ReactionTime")));
        if (options.contains(QLatin1String("moResumeOpen"))) out += attr("resumeopen", QStringLiteral("true"));
        out += attr("parentmenuitem", n.menuItem->name);
        return out;
    }
    QStringList classRules[4] = {};      // layout rules of elements whose states change their box

    static bool fixedPage(const GenNode& n) { return n.className == QLatin1String("TplPage") && !n.tabPage; }
    int grow(const GenNode& n) {
        int d = 0;
        for (const auto& c : n.children) {
            if (!included(*c)) continue;
            if (c->className == QLatin1String("TplPageControl")) {
                for (const auto& tab : c->children)
                    if (included(*tab) && tab->tabPage && (tab->embeddedTab || tab->selected))
                        d += tab->prop(QStringLiteral("HeightDiff")).toInt() + grow(*tab);
                continue;
            }
            const int g = grow(*c);
            // A page of its own, or an element stretched between top and
            // bottom, keeps its size: what grows inside it stops there.
            if (fixedPage(*c) || (c->aTop && c->aBottom)) continue;
            d += g;
        }
        if (d && !fixedPage(n) && !(n.aTop && n.aBottom)) growth.insert(&n, d);
        return d;
    }

    QString base(const GenNode& n) const {
        if (n.ownStyles || withClassRules.contains(&n)) return n.name;
        if (n.rastered) return QString(); // its look is in its image
        int hops = 0;
        for (const GenNode* u = n.useNode; u && hops < 1000; u = u->useNode, ++hops)
            if (u->ownStyles) return u->name;
        return QString();
    }

    QString layoutCSS(const GenNode& n, bool pageBody, int state = 0) {
        // Another state with no properties of its own, on a node not drawn as
        // images, has no box or image of its own to write.
        if (state != 0 && !n.rastered && pageImages.isEmpty()) {
            const QString& prefix = stateKey(state, "");
            const auto first = n.props.lowerBound(prefix);
            if (first == n.props.cend() || !first.key().startsWith(prefix)) return QString();
        }
        QStringList d;
        const bool iframe = n.ownDocument && &n != &page;
        if (!iframe) {
            static const struct {
                const char *property, *css;
            } boxes[] = {{"NewMargin", "margin:"}, {"NewPadding", "padding:"}, {"NewBorder", "border:"}};
            for (const auto& k : boxes)
                if (const QString* v = n.props.find(stateKey(state, k.property)))
                    d << QLatin1String(k.css) + PlainText(*v);
        }
        if (n.rastered && !iframe) d << rasteredExtras(n, state);
        d << rasteredImage(n, state);
        // Other states set their box only when their size differs.
        if (!pageBody && (state == 0 || n.has(stateKey(state, "Width")))) {
            // A state writes its size only where it differs from the state it
            // falls back to, so an unwritten one is that state's size.
            auto size = [&](const char* what, int node) {
                int chain[4] = {state, -1, -1, -1};
                int count = 1;
                if (state == 3) {
                    const bool preferDown = PreferDownStylesOf(n);
                    chain[count++] = preferDown ? 2 : 1;
                    chain[count++] = preferDown ? 1 : 2;
                }
                if (state != 0) chain[count++] = 0;
                for (int i = 0; i < count; ++i)
                    if (const QString* v = n.props.find(stateKey(chain[i], what))) return v->toInt();
                return node;
            };
            const int w = size("Width", n.width);
            const int h = size("Height", n.height) + growth.value(&n);
            // A frame is a replaced element: between two anchors it keeps its
            // default size unless told to take what the anchors leave.
            if (iframe && !n.autoWidth && n.aLeft && n.aRight) {
                const GenNode* p = n.layoutParent();
                const int room = p ? (p->width - p->clientRight) - p->clientLeft : 0;
                d << QStringLiteral("width:calc(100% - %1px)").arg(room - w);
            }
            if (iframe && !n.autoHeight && n.aTop && n.aBottom) {
                const GenNode* p = n.layoutParent();
                const int room = p ? (p->height - p->clientBottom) - p->clientTop : 0;
                d << QStringLiteral("height:calc(100% - %1px)").arg(room - h);
            }
            if (!n.autoWidth && !(n.aLeft && n.aRight)) {
                d << pixels("width", w);
                if (w < 0)
                    run.warnings->addWarning(n.name, QStringLiteral("has a negative width. Reducing padding sizes may solve this problem."));
                else if (w == 0 && n.width == 0)
                    run.warnings->addWarning(n.name, QStringLiteral("has a width of 0. The object is thereof not visible."));
            }
            if (!n.autoHeight && !(n.aTop && n.aBottom)) {
                d << pixels("height", h);
                if (h < 0)
                    run.warnings->addWarning(n.name, QStringLiteral("has a negative height. Reducing padding sizes may solve this problem."));
                else if (h == 0 && n.height == 0)
                    run.warnings->addWarning(n.name, QStringLiteral("has a height of 0. The object is thereof not visible."));
            }
        }
        return d.isEmpty() ? QString() : d.join(QLatin1Char(';')) + QLatin1Char(';');
    }

    // What a node drawn as an image still takes from CSS, each from the
    // first node along it and its Use chain that sets it.
    static QStringList rasteredExtras(const GenNode& n, int state) {
        static const struct {
            const char *property, *css;
        } kept[] = {{"Cursor", "cursor"}, {"Display", "display"}, {"Visibility", "visibility"}, {"ZIndex", "z-index"}};
        QStringList d;
        for (const auto& k : kept) {
            const QString& key = stateKey(state, k.property);
            if (const GenNode* source = n.throughStyles(key)) {
                const QString v = source->prop(key);
                const bool member = key.endsWith(QLatin1String("Display")) || key.endsWith(QLatin1String("Visibility"));
                d << QLatin1String(k.css) + QLatin1Char(':') + (member ? keyword(v) : v);
            }
        }
        return d;
    }

    // Backgrounds drawn once more for the file of the page shown (a tab page
    // whose height differs from the one the document shows).
    QHash<QString, QString> pageImages = {};

    QString rasterName(const GenNode& n, int state) const {
        if (!pageImages.isEmpty()) {
            const auto it = pageImages.constFind(n.name);
            if (it != pageImages.cend()) return *it;
        }
        for (const char* k : {"Rastering", "BGRastering"})
            if (const QString* v = n.props.find(stateKey(state, k))) return PlainText(*v);
        return QString();
    }

    QStringList preloads = {};
    QSet<const GenNode*> menuOpeners = {}; // links that open a sub menu

    // The state's image as the element's background.
    QStringList rasteredImage(const GenNode& n, int state) {
        QStringList d;
        const QString name = rasterName(n, state);
        if (name.isEmpty() || name == QLatin1String("x")) return d;
        if (name.contains(QLatin1Char('|'))) {
            d << QStringLiteral("background:none");
            return d;
        }
        if (state == 0)
            d << QStringLiteral("background:url(\"") + name + QStringLiteral("\") no-repeat transparent");
        else
            d << QStringLiteral("background-image:url(\"") + name + QStringLiteral("\")");
        const bool preload = state == 1 || state == 3 || (state == 2 && PreloadsDownImage(n, menuOpeners.contains(&n)));
        if (preload && !preloads.contains(name)) preloads << name;
        if (rasterName(n, 0).endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
            d << QStringLiteral("filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src=") + name +
                     QStringLiteral(",sizingmethod=crop)")
              << QStringLiteral("background:expression(\"none\")");
        } else if (state == 0) {
            for (const char* P : statePrefix)
                if (n.has(QLatin1String(P) + QStringLiteral(".UndefFilter"))) {
                    d << QStringLiteral("filter:none");
                    break;
                }
        }
        return d;
    }

    // Nine boxes that frame the element with the parts of its split image.
    QString fillBoxes(const GenNode& n) const {
        const QStringList f = rasterName(n, 0).split(QLatin1Char('|'));
        if (f.size() < 13) return QString();
        const int T = f[9].toInt(), B = f[10].toInt(), L = f[11].toInt(), R = f[12].toInt();
        auto px = [](const char* side, int v) { return QStringLiteral(" %1:%2px;").arg(QLatin1String(side)).arg(v); };
        struct Box {
            int part;
            const char *repeat, *position;
            QString offsets;
            int z;
        };
        const Box boxes[] = {
            {4, "repeat", "0% 0%", px("left", L) + px("right", R) + px("top", T) + px("bottom", B), -99},
            {0, "no-repeat", "0% 0%", px("left", 0) + px("width", L) + px("top", 0) + px("height", T), -97},
            {2, "no-repeat", "100% 0%", px("right", 0) + px("width", R) + px("top", 0) + px("height", T), -97},
            {6, "no-repeat", "0% 100%", px("left", 0) + px("width", L) + px("bottom", 0) + px("height", B), -97},
            {8, "no-repeat", "100% 100%", px("right", 0) + px("width", R) + px("bottom", 0) + px("height", B), -97},
            {1, "repeat-x", "0% 0%", px("left", L) + px("right", R) + px("top", 0) + px("height", T), -98},
            {3, "repeat-y", "0% 0%", px("left", 0) + px("width", L) + px("top", T) + px("bottom", B), -98},
            {5, "repeat-y", "100% 0%", px("right", 0) + px("width", R) + px("top", T) + px("bottom", B), -98},
            {7, "repeat-x", "0% 100%", px("left", L) + px("right", R) + px("bottom", 0) + px("height", B), -98},
        };
        QString out;
        for (const Box& b : boxes) {
            const QString part = f[b.part];
            if (part.isEmpty()) continue;
            QString png;
            if (part.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
                png = QStringLiteral("filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src=") + part +
                      QStringLiteral(",sizingmethod=scale); background:expression('none'); overflow:hidden; ");
            out += QStringLiteral("<div class=\"fill\" style=\"background:url('") + part + QStringLiteral("') ") +
                   QLatin1String(b.repeat) + QLatin1Char(' ') + QLatin1String(b.position) + QStringLiteral("; z-index:") +
                   QString::number(b.z) + QStringLiteral(";") + b.offsets + QLatin1Char(' ') + png + QStringLiteral("\"></div>");
        }
        return out;
    }

    // A tag that is neither an element of the document nor one the label
    // text knows shows struck through in the editor: once per label and name.
    void warnUnknownTag(const GenNode& label, const QString& tagName) {
        QString name = tagName.trimmed();
        if (const qsizetype blank = FirstBlank(name); blank > 0) name = name.left(blank);
        while (name.endsWith(QLatin1Char('/'))) name.chop(1);
        if (name.isEmpty() || name.startsWith(QLatin1Char('!')) || IsKnownTextTag(name) || !run.warnings) return;
        const QString key = label.name + QLatin1Char('\n') + name;
        if (warnedTags.contains(key)) return;
        warnedTags.insert(key);
        run.warnings->addWarning(label.name, QStringLiteral("names no element and no known tag in <%1>; the editor shows its text struck through.").arg(name));
    }

    // Label text with the tags that name document elements written as
    // those elements' tags, carrying their classes and link attributes.
    QString convertContent(const GenNode& label, const QString& text) {
        const QString blanked = BlankComments(text, QChar(2));
        QString out;
        int cursor = 0;
        TTagScan tag;
        struct Open {
            QString name, tag;
        };
        std::vector<Open> open;
        const bool inLink = IsLinkKind(label);
        auto insideLink = [&] {
            if (inLink) return true;
            for (const Open& o : open)
                if (o.tag == QLatin1String("a")) return true;
            return false;
        };
        while (true) {
            const bool found = ScanTag(blanked, cursor, tag);
            out += tag.before;
            if (!found) break;
            const GenNode* e = label.findNoCase(tag.name);
            if (!e || !e->className.startsWith(QLatin1String("Tpl"))) {
                warnUnknownTag(label, tag.name);
                out += blanked.mid(tag.namePos - (tag.closing ? 2 : 1), cursor - tag.namePos + (tag.closing ? 2 : 1));
                continue;
            }
            if (tag.closing) {
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if (it->name == tag.name) {
                        out += QStringLiteral("</") + it->tag + QLatin1Char('>');
                        open.erase(std::next(it).base());
                        break;
                    }
                continue;
            }
            QString t = IsLinkKind(*e) ? LinkTag(*e) : QStringLiteral("div");
            if (t == QLatin1String("div")) t = QStringLiteral("span");
            if (t == QLatin1String("input")) t = QStringLiteral("button");
            // A link inside a link cannot act; one drawn as a box keeps its click.
            const bool nestedLink = IsLinkKind(*e) && insideLink();
            if (nestedLink) t = QStringLiteral("span");
            QString attrs;
            if (IsLinkKind(*e) && !nestedLink) attrs += LinkAttributes(*e, t, currentPages);
            const QString b = base(*e);
            if (!b.isEmpty()) {
                attrs += QStringLiteral(" class=\"") + b + QStringLiteral("_nm");
                if (downs.contains(e)) attrs += QLatin1Char(' ') + b + QStringLiteral("_dn");
                attrs += QLatin1Char('"');
                if (IsLinkKind(*e)) attrs += QStringLiteral(" cbase=\"") + b + QLatin1Char('"');
            }
            // An element that shows its picture takes the picture's box in the
            // line, as the editor places it; an empty span would show nothing.
            if (e->has(QStringLiteral("img")) && !IsLinkKind(*e)) {
                auto size = [&](const char* what, int node) {
                    const QString* v = e->props.find(stateKey(0, what));
                    return v ? v->toInt() : node;
                };
                attrs += QStringLiteral(" style=\"display:inline-block;width:%1px;height:%2px\"")
                             .arg(std::max(0, size("Width", e->width)))
                             .arg(std::max(0, size("Height", e->height)));
            }
            if (!inlineUsed.contains(e)) {
                inlineUsed.insert(e);
                inlineOrder.push_back(e);
            }
            out += QLatin1Char('<') + t + attrs + QLatin1Char('>');
            // An empty-element tag is closed at once, as the editor lays it
            // out: HTML ignores "/>" on these tags and would keep the element
            // open over the text after it.
            if (tag.empty)
                out += QStringLiteral("</") + t + QLatin1Char('>');
            else
                open.push_back({tag.name, t});
        }
        out.remove(QChar(2));
        return out;
    }

    void element(const GenNode& n, int depth, QString& out) {
        if (!included(n)) return;
        const bool isBody = &n == &page;
        if (n.className == QLatin1String("TplStyleSheet")) return;
        const QString indent = run.compact ? QString() : QString(depth * 2, QLatin1Char(' '));
        const QString nl = run.compact ? QString() : QStringLiteral("\n");
        if (n.className == QLatin1String("TplDirectHTML") && n.is(QStringLiteral("GenerateContainer"), QStringLiteral("False"))) {
            // The HTML stands in place of the element.
            out += indent % textContent(n) % nl;
            return;
        }
        if (n.name.isEmpty() || n.className == QLatin1String("TplPageControl")) {
            for (const auto& c : n.children)
                if (included(*c)) element(*c, depth, out);
            return;
        }
        QString tag = isBody ? QStringLiteral("body") : QStringLiteral("div");
        const bool frame = !isBody && n.ownDocument;
        if (frame) tag = QStringLiteral("iframe");
        const bool link = IsLinkKind(n);
        if (link) tag = LinkTag(n);
        if (const QString formTag = FormTag(n); !formTag.isEmpty()) tag = formTag;
        QString fileAttrs;
        if (n.className == QLatin1String("TplFile")) {
            // A file shows as what it is used for; a plain file is only downloaded.
            // One whose file was not written is not shown.
            if (!n.has(QStringLiteral("HTMLFileName"))) return;
            const QString usage = n.prop(QStringLiteral("Usage"));
            const QString src = QStringLiteral(" src=\"") + AttributeValue(PlainText(n.prop(QStringLiteral("HTMLFileName")))) + QLatin1Char('"');
            const bool loop = n.is(QStringLiteral("Loop"), QStringLiteral("True"));
            if (usage == QLatin1String("fuFlash")) {
                tag = QStringLiteral("embed");
                fileAttrs = src + QStringLiteral(" quality=\"high\"") + (loop ? QString() : QStringLiteral(" loop=\"false\""));
            } else if (usage == QLatin1String("fuJavascript")) {
                tag = QStringLiteral("script");
                fileAttrs = src + QStringLiteral(" type=\"text/javascript\"");
            } else if (usage == QLatin1String("fuMusic")) {
                tag = QStringLiteral("bgsound");
                fileAttrs = src + (n.is(QStringLiteral("Loop"), QStringLiteral("False")) ? QString() : QStringLiteral(" loop=\"infinite\""));
            } else {
                return;
            }
        }
        Declarations style;
        const GenNode* p = n.layoutParent();
        const bool menu = n.menuItem != nullptr;
        const bool popup = menu && !n.inlineMenu;
        if (!isBody) {
            // A pop-up menu is placed by the script when it opens.
            style += ((n.align == QLatin1String("top") && !popup) ? QStringLiteral("position:relative")
                                                                 : QStringLiteral("position:absolute"));
            const QString scrolling = n.prop(QStringLiteral("Scrolling"));
            if (n.className == QLatin1String("TplPage") && !frame && !n.tabPage)
                style += (scrolling == QLatin1String("scYes")  ? QStringLiteral("overflow:scroll")
                          : scrolling == QLatin1String("scNo") ? QStringLiteral("overflow:hidden")
                                                               : QStringLiteral("overflow:auto"));
            else if (!frame && tag != QLatin1String("textarea") && tag != QLatin1String("select") &&
                     !(n.autoWidth && n.autoHeight) &&
                     !(!n.children.empty() && n.is(QStringLiteral("AutoSizeXY"), QStringLiteral("asXY"))))
                style += QStringLiteral("overflow:hidden");
            if (n.align != QLatin1String("top") && !popup) {
                const int pcl = p ? p->clientLeft : 0, pct = p ? p->clientTop : 0;
                const int pcr = p ? p->width - p->clientRight : 0, pcb = p ? p->height - p->clientBottom : 0;
                if (n.aLeft) style += pixels("left", n.left - pcl);
                if (n.aTop) style += pixels("top", n.top - pct);
                if (n.aBottom) style += pixels("bottom", pcb - n.top - n.height - growth.value(&n));
                if (n.aRight) style += pixels("right", pcr - n.left - n.width);
                if (!n.aLeft && !n.aRight) style += QStringLiteral("left:0px;right:0px;margin-left:auto;margin-right:auto");
                if (!n.aTop && !n.aBottom) style += QStringLiteral("top:50%;margin-top:%1px").arg(-(n.height / 2));
            }
            // Inline tags placed as boxes of their own must be blocks.
            const bool inlineTag = tag == QLatin1String("a") || tag == QLatin1String("input") ||
                                   tag == QLatin1String("img") || tag == QLatin1String("label");
            if (popup)
                style += QStringLiteral("visibility:hidden;display:block");
            else if (menu) // an inline menu unfolds under its item, open when the item is down
                style += (downs.contains(n.menuItem) ? QStringLiteral("display:block") : QStringLiteral("display:none"));
            else if (n.dynamicTab)
                style += QStringLiteral("display:none");
            else if (n.is(QStringLiteral("Visible"), QStringLiteral("False")) && n.className != QLatin1String("TplPage"))
                style += QStringLiteral("display:none");
            else if (n.has(QStringLiteral("NeedBlock")) ||
                     (inlineTag && (n.align == QLatin1String("top") || (!n.aLeft && !n.aRight))))
                style += QStringLiteral("display:block");
        }
        if (n.has(QStringLiteral("FieldFont"))) style += PlainText(n.prop(QStringLiteral("FieldFont")));
        QString minWidthHolder;
        if (n.minWidth > 0 && !isBody) {
            // Browsers without min-width keep the width through an empty block.
            const int w = n.minWidth - (n.has(QStringLiteral("Style.Width"))
                                            ? n.width - n.prop(QStringLiteral("Style.Width")).toInt()
                                            : 0);
            style += pixels("min-width", w);
            minWidthHolder = QStringLiteral("<div style=\"width:%1px;height:0px;overflow:hidden\"></div>").arg(w);
        }
        QString attrs;
        QString layout = layoutCSS(n, isBody);
        // A state that changes the box needs class rules for every state,
        // so the script can switch them; the style attribute then keeps none.
        QString stateLayout[4] = {layout};
        bool statesChangeBox = false;
        if (link)
            for (int st = 1; st < 4; ++st) {
                stateLayout[st] = layoutCSS(n, isBody, st);
                if (!stateLayout[st].isEmpty()) statesChangeBox = true;
            }
        if (statesChangeBox) {
            withClassRules.insert(&n);
            const bool preferDown = PreferDownStylesOf(n);
            for (int st : {0, preferDown ? 1 : 2, preferDown ? 2 : 1, 3})
                if (!stateLayout[st].isEmpty())
                    classRules[st] << QLatin1Char('.') + n.name + QLatin1String(stateSuffix[st]) +
                                          (run.compact ? QString() : QStringLiteral(" ")) + QLatin1Char('{') +
                                          dropLastSemicolon(stateLayout[st], run.compact) + QLatin1Char('}');
            layout.clear();
        }
        const QString b = base(n);
        QString styleText = n.kindStyle + style.text;
        if (style.count) styleText += QLatin1Char(';');
        styleText += layout;
        if (isBody) {
            attrs += QStringLiteral(" vlink=\"#0000FF\"");
            const QString sc = n.prop(QStringLiteral("Scrolling"));
            if (sc == QLatin1String("scYes")) attrs += QStringLiteral(" scroll=\"yes\"");
            if (sc == QLatin1String("scNo")) attrs += QStringLiteral(" scroll=\"no\"");
        }
        if (frame) {
            const QString sc = n.prop(QStringLiteral("Scrolling"));
            attrs += QStringLiteral(" frameborder=\"0\" name=\"") + n.name +
                     QStringLiteral("\" allowtransparency=\"true\" scrolling=\"") +
                     (sc == QLatin1String("scYes") ? QStringLiteral("yes") : sc == QLatin1String("scNo") ? QStringLiteral("no") : QStringLiteral("auto")) +
                     QStringLiteral("\" src=\"") + AttributeValue(n.fileName) + QLatin1Char('"');
        }
        if (n.embeddedTab) attrs += QStringLiteral(" noframe=\"true\"");
        if (n.dynamicTab && n.selected) attrs += QStringLiteral(" pageselected=\"true\"");
        if (link) {
            // A form button drawn as a link or text submits its form by script.
            const QString script = FormButtonAttributes(n, tag);
            attrs += script.isEmpty() ? LinkAttributes(n, tag, currentPages) : script;
        }
        attrs += FormAttributes(n);
        const bool down = downs.contains(&n);
        if (menu) attrs += menuAttributes(n);
        if (!b.isEmpty())
            attrs += QStringLiteral(" class=\"") % b % QStringLiteral("_nm") %
                     (down ? QLatin1Char(' ') + b + QStringLiteral("_dn") : QString()) % QLatin1Char('"');
        if (down) attrs += QStringLiteral(" down=\"true\"");
        if (link && !b.isEmpty()) attrs += QStringLiteral(" cbase=\"") % b % QLatin1Char('"');
        if (link && tag == QLatin1String("input")) attrs += QStringLiteral(" value=\"") + AttributeValue(PlainText(n.prop(QStringLiteral("Text")))) + QLatin1Char('"');
        if (!isBody && n.is(QStringLiteral("Enabled"), QStringLiteral("False")) && takesDisabled(tag))
            attrs += QStringLiteral(" disabled=\"disabled\"");
        if (n.has(QStringLiteral("Tooltip"))) attrs += QStringLiteral(" title=\"") + AttributeValue(PlainText(n.prop(QStringLiteral("Tooltip")))) + QLatin1Char('"');
        if (!IdOnInnerInput(n)) attrs += QStringLiteral(" id=\"") % n.name % QLatin1Char('"');
        attrs += n.attrs;
        attrs += fileAttrs;
        if (tag == QLatin1String("bgsound") || tag == QLatin1String("script")) styleText.clear();
        if (!styleText.isEmpty()) {
            QString s = dropLastSemicolon(styleText, run.compact);
            s.replace(QLatin1Char('"'), QLatin1Char('\''));
            attrs += QStringLiteral(" style=\"") % s % QLatin1Char('"');
        }
        if (tag == QLatin1String("input") || tag == QLatin1String("img")) {
            out += indent % QLatin1Char('<') % tag % attrs % QStringLiteral("/>") % nl;
            return;
        }
        // Void tags take no end tag: what would lie inside follows them, as the
        // browser places it anyway.
        const bool endless = voidTag(tag);
        out += indent % QLatin1Char('<') % tag % attrs % (endless ? QStringLiteral("/>") : QStringLiteral(">"));
        if (isBody) out += QStringLiteral("%BODYSTART%");
        out += fillBoxes(n);
        out += minWidthHolder;
        // Children are written in place, after a line end taken back when
        // none writes anything.
        const qsizetype before = out.size();
        out += nl;
        const qsizetype start = out.size();
        if (!frame) // a framed page's content is its own file
            for (const auto& c : n.children) element(*c, depth + 1, out);
        const bool inner = out.size() != start;
        if (!inner)
            out.truncate(before);
        else if (!endless)
            out += indent;
        out += textContent(n);
        if (!endless)
            out += QStringLiteral("</") % tag % QLatin1Char('>') % nl;
        else if (!inner)
            out += nl;
    }

    // What a label or link shows: its text between what its style puts
    // before and after it; a rastered one shows its text in the image.
    QString textContent(const GenNode& n) {
        if (n.className == QLatin1String("TplDirectHTML")) return withLineEnds(n.prop(QStringLiteral("InnerHTML")));
        if (IsFormKind(n))
            return withLineEnds(FormContent(n, [&](const QString& text) { return convertContent(n, text); }));
        const bool label = n.className == QLatin1String("TplLabel") || IsLinkKind(n);
        if (!label || n.has(QStringLiteral("Style.Rastering"))) return QString();
        auto styled = [&](const QString& key) {
            const GenNode* source = n.throughStyles(key);
            return source ? source->prop(key) : QString();
        };
        static const QString beforeKey = QStringLiteral("Style.ContentBefore"), afterKey = QStringLiteral("Style.ContentAfter");
        const QString before = styled(beforeKey), after = styled(afterKey);
        QString text = convertContent(n, n.prop(QStringLiteral("Text")));
        if (!before.isEmpty() || !after.isEmpty()) text = before % text % after;
        return withLineEnds(text);
    }

    // Lone carriage returns become line ends.
    static QString withLineEnds(const QString& text) {
        if (!text.contains(QLatin1Char('\r'))) return text;
        QString out;
        out.reserve(text.size());
        for (int i = 0; i < text.size(); ++i) {
            out += text[i];
            if (text[i] == QLatin1Char('\r') && (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n')))
                out += QLatin1Char('\n');
        }
        return out;
    }

    // The nodes of this file: everything below the body, except tab pages
    // other than the ones on the way to the page shown, style sheets, and
    // the content of framed pages (written as files of their own). Nothing
    // below a node left out is taken, so the walk ends there.
    void include(GenNode& n) {
        if (&n != &page) {
            // A tab page shows on the way to the page shown only: asked first,
            // as a control of many tabs asks it of each in every file.
            if (n.embeddedTab) {
                const GenNode* s = shown;
                while (s && s != &n) s = s->parent;
                if (!s) return;
            }
            if (n.className == QLatin1String("TplStyleSheet")) return;
            // An inline menu of a link to a page shows only in the files where that link is down.
            if (n.menuItem && n.inlineMenu && n.menuItem->has(QStringLiteral("LinkPage")) && !downs.contains(n.menuItem))
                return;
        }
        n.includedIn = file;
        if (n.ownDocument && &n != &page) return;
        for (auto& c : n.children) include(*c);
    }

    // By state: the rules of the normal state, then the second, third and fourth.
    std::array<QStringList, 4> styleRules() {
        // Every node with a class base contributes its selector to the rule of
        // each style source along its Use chain; sources come before users.
        std::vector<const GenNode*> order;
        std::unordered_set<const GenNode*> ordered;
        QHash<const GenNode*, QStringList> selectors[4];
        auto contribute = [&](const GenNode& n) {
            const QString b = base(n);
            if (b.isEmpty()) return;
            std::vector<const GenNode*> chain;
            int hops = 0;
            for (const GenNode* u = n.ownStyles ? &n : n.useNode; u && hops < 1000; u = u->useNode, ++hops) {
                if (u->ownStyles) chain.push_back(u);
                if (n.rastered) break; // its look is in its image
            }
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                if (ordered.insert(*it).second) order.push_back(*it);
            for (int s = 0; s < 4; ++s)
                for (const GenNode* u : chain) {
                    // Only a state with rules of its own is written.
                    if (u->stateCSS[s].isEmpty()) continue;
                    QStringList& list = selectors[s][u];
                    const QString sel = QLatin1Char('.') + b + QLatin1String(stateSuffix[s]);
                    if (!list.contains(sel)) list << sel;
                    // Inside a label's text an element changes with the link around it.
                    if (s > 0 && inlineUsed.contains(&n)) {
                        const QString within = QLatin1Char('.') + QLatin1String(stateSuffix[s] + 1) + QStringLiteral(" .") + b +
                                               QStringLiteral("_nm");
                        if (!list.contains(within)) list << within;
                    }
                }
        };
        std::function<void(const GenNode&)> walk = [&](const GenNode& n) {
            contribute(n);
            for (const auto& c : n.children)
                if (included(*c)) walk(*c);
        };
        if (included(page)) walk(page);
        // Elements named in label texts may lie outside this file (in a style sheet element).
        // In the order they were named: a set's order would change from run to run.
        for (const GenNode* n : inlineOrder)
            if (!included(*n)) contribute(*n);
        std::array<QStringList, 4> out;
        const QString sep = run.compact ? QString() : QStringLiteral(" ");
        for (int s = 0; s < 4; ++s) {
            for (const GenNode* u : order) {
                if (u->stateCSS[s].isEmpty()) continue;
                out[std::size_t(s)] << selectors[s][u].join(QLatin1Char(',')) + sep + QLatin1Char('{') +
                                           dropLastSemicolon(u->stateCSS[s], run.compact) + QLatin1Char('}');
            }
            out[std::size_t(s)] += classRules[s];
        }
        return out;
    }
};

} // namespace

void ComputeStateCSS(GenNode& n) {
    if (n.className.startsWith(QLatin1String("Tpl"))) {
        const bool rastered = n.has(QStringLiteral("TheoreticRastering"));
        for (int s = 0; s < 4; ++s) {
            n.stateCSS[s] = stateCSS(n, s, rastered);
            if (!n.stateCSS[s].isEmpty()) n.ownStyles = true;
        }
    }
    for (auto& c : n.children) ComputeStateCSS(*c);
}

EmittedPage EmitPage(const EmitContext& context, GenNode& page, const GenNode& shown) {
    PageWriter w{context, page, &shown};
    for (const GenNode* p = &shown; p; p = p->parent)
        if (p->className == QLatin1String("TplPage")) w.currentPages << p->name;
    for (const QString& entry : PlainText(shown.prop(QStringLiteral("PageImages"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0) w.pageImages.insert(entry.left(eq), entry.mid(eq + 1));
    }
    EmitMemo own;
    EmitMemo& memo = context.memo ? *context.memo : own;
    const auto [kept, fresh] = memo.bodies.try_emplace(&page);
    EmitMemo::Body& body = kept->second;
    if (fresh) {
        std::function<void(const GenNode&)> collect = [&](const GenNode& n) {
            if (IsLinkKind(n)) body.links.push_back(&n);
            if (n.menuItem) body.openers.push_back(n.menuItem);
            for (const auto& c : n.children) collect(*c);
        };
        collect(page);
    }
    for (const GenNode* link : body.links) w.markDown(*link);
    for (const GenNode* item : body.openers) w.menuOpeners.insert(item);
    w.include(page);
    w.grow(page);
    EmittedPage out;
    out.body.reserve(memo.lastBodySize + memo.lastBodySize / 8);
    w.element(page, context.compact ? 0 : 1, out.body);
    memo.lastBodySize = out.body.size();
    out.rules = w.styleRules();
    out.preloads = w.preloads;
    return out;
}

} // namespace pl
