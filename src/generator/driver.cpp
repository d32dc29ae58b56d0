#include "generator/driver.h"

#include "documents/pagecontainer.h"
#include "elements/htmlrout.h"
#include "elements/plpage.h"
#include "elements/markup.h"
#include "generator/gentree.h"
#include "generator/linkemit.h"
#include "generator/snapshot.h"
#include "model/cssvalues.h"
#include "model/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QSaveFile>
#include <QStandardPaths>
#include <zlib.h>

namespace pl {

std::uint32_t Crc32(const QByteArray& data, std::uint32_t previous) {
    return std::uint32_t(crc32(previous, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

QByteArray OneByOneGif() {
    return QByteArray::fromHex("4749463839610100010080000000000000000021F90401000000002C00000000010001000002024401003B");
}

QString PreviewBaseFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache/pageloom");
    return base + QStringLiteral("/preview/");
}

namespace {

// ---- output cache: lives as long as the program

struct TSaveBinItem {
    std::uint32_t key = 0, crc = 0;
    qint64 stamp = -1;
    QString path;
};

struct OutputCache {
    QHash<std::uint32_t, TSaveBinItem> byKey;
};
OutputCache& cache() {
    static OutputCache c;
    return c;
}

struct Run {
    QString folder; // with trailing '/'
    QStringList writtenList;
    QStringList written, reused;
    TSaveBinItem* last = nullptr;
    std::uint32_t lastKey = 0;
    bool compact = false;
    TWarnings* warnings = nullptr;
    QString library = QStringLiteral("pageloom.js");
    QByteArray libraryText;
};
Run* g_run = nullptr;

qint64 stampOf(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() ? fi.lastModified().toMSecsSinceEpoch() : -1;
}

// A name from a document must stay inside the output folder.
bool insideFolder(const QString& folder, const QString& name, QString& full) {
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (n.startsWith(QLatin1String("./"))) n.remove(0, 2);
    if (n.isEmpty() || !ResolveInside(folder, n, full)) return false;
    // The resolved path keeps the folder's spelling so cache keys stay stable.
    return full.startsWith(folder) || full.startsWith(QDir::cleanPath(folder));
}

SinkAnswer sink(std::uint32_t crc, const QString& proposedName, bool nameBound, const QString& comparisonName,
                bool compare) {
    Run& r = *g_run;
    SinkAnswer a;
    QString name = proposedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1String("./"))) name.remove(0, 2);
    QString full;
    if (!insideFolder(r.folder, name, full)) {
        if (r.warnings) r.warnings->addWarning(name, QStringLiteral("is not written: the name leads out of the output folder."));
        a.name.clear();
        a.result = true;
        return a;
    }
    QString comparePath;
    if (compare) insideFolder(r.folder, comparisonName, comparePath);
    QDir().mkpath(QFileInfo(full).absolutePath());
    const QByteArray keyText = (nameBound ? full : r.folder).toLower().toUtf8();
    const std::uint32_t key = Crc32(keyText, crc);
    auto it = cache().byKey.find(key);
    if (it != cache().byKey.end()) {
        TSaveBinItem& e = *it;
        const bool fileOk = QFileInfo::exists(e.path) && stampOf(e.path) == e.stamp;
        if (fileOk && (e.path == full || r.writtenList.contains(e.path))) {
            a.name = e.path.mid(r.folder.size());
            a.mustWrite = false;
            if (compare && e.path == comparePath) {
                a.result = false;
                return a;
            }
            if (!r.writtenList.contains(e.path)) r.writtenList << e.path;
            if (!r.reused.contains(e.path)) r.reused << e.path;
            a.result = true;
            return a;
        }
        cache().byKey.erase(it);
    }
    if (!r.writtenList.contains(full)) r.writtenList << full;
    // One entry per path: drop a stale one under another key.
    for (auto i = cache().byKey.begin(); i != cache().byKey.end();) {
        if (i->path.compare(full, Qt::CaseInsensitive) == 0)
            i = cache().byKey.erase(i);
        else
            ++i;
    }
    TSaveBinItem& e = cache().byKey[key];
    e.key = key;
    e.crc = crc;
    e.path = full;
    e.stamp = -1;
    r.last = &e;
    r.lastKey = key;
    a.name = name;
    a.mustWrite = true;
    return a;
}

void written() {
    Run& r = *g_run;
    auto it = cache().byKey.find(r.lastKey);
    if (it != cache().byKey.end()) {
        it->stamp = stampOf(it->path);
        if (!r.written.contains(it->path)) r.written << it->path;
    }
}

// The page writer's hook: write a file unless the cache has it unchanged.
void writeFile(const QString& name, const QByteArray& bytes) {
    const SinkAnswer a = sink(Crc32(bytes), name, true, QString(), false);
    if (!a.mustWrite) return;
    QSaveFile f(g_run->folder + a.name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw PlError(msg("SAVETOERROR", {g_run->folder + a.name}) + QLatin1Char('\n') + f.errorString());
    written();
}

// ---- CSS of the state styles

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

QString length(const QString& v) {
    return (!v.isEmpty() && v.back().isDigit()) ? v + QStringLiteral("px") : v;
}

QString families(const QString& list) {
    QStringList out;
    for (QString f : list.split(QLatin1Char(','))) {
        f = f.trimmed();
        if (f.isEmpty()) continue;
        if (f.contains(QLatin1Char(' ')) && !f.startsWith(QLatin1Char('"'))) f = QLatin1Char('"') + f + QLatin1Char('"');
        out << f;
    }
    return out.join(QLatin1Char(','));
}

QString stateCSS(const GenNode& n, const QString& P, bool rastered) {
    QStringList d;
    auto p = [&](const char* name) { return n.prop(P + QLatin1Char('.') + QLatin1String(name)); };
    auto has = [&](const char* name) { return n.has(P + QLatin1Char('.') + QLatin1String(name)); };
    auto add = [&](const QString& name, const QString& value) { d << name + QLatin1Char(':') + value; };
    if (P == QLatin1String("Style") && n.has(QStringLiteral("InitialProps"))) {
        QString initial = n.prop(QStringLiteral("InitialProps"));
        if (initial.endsWith(QLatin1Char(';'))) initial.chop(1); // the declarations are joined below
        d << initial;
    }
    if (!rastered) {
        if (has("BackgroundColor")) add(QStringLiteral("background-color"), p("BackgroundColor"));
        if (has("BackgroundImageUrl")) add(QStringLiteral("background-image"), QStringLiteral("url('") + p("BackgroundImageUrl") + QStringLiteral("')"));
        if (has("BackgroundPosition")) add(QStringLiteral("background-position"), p("BackgroundPosition"));
        if (has("BackgroundRepeat")) add(QStringLiteral("background-repeat"), keyword(p("BackgroundRepeat")));
        if (has("BackgroundAttachment")) add(QStringLiteral("background-attachment"), keyword(p("BackgroundAttachment")));
        static const char* edges[][2] = {{"Border", "border"}, {"BorderLeft", "border-left"}, {"BorderRight", "border-right"},
                                         {"BorderBottom", "border-bottom"}, {"BorderTop", "border-top"}};
        for (auto& e : edges) {
            const QString base = P + QLatin1Char('.') + QLatin1String(e[0]) + QLatin1Char('.');
            const bool w = n.has(base + QLatin1String("Width")), c = n.has(base + QLatin1String("Color")),
                       s = n.has(base + QLatin1String("Style"));
            const QString css = QLatin1String(e[1]);
            if (w && c && s)
                add(css, n.prop(base + QLatin1String("Width")) + QStringLiteral("px ") + n.prop(base + QLatin1String("Color")) +
                             QLatin1Char(' ') + keyword(n.prop(base + QLatin1String("Style"))));
            else {
                if (w) add(css + QStringLiteral("-width"), n.prop(base + QLatin1String("Width")) + QStringLiteral("px"));
                if (c) add(css + QStringLiteral("-color"), n.prop(base + QLatin1String("Color")));
                if (s) add(css + QStringLiteral("-style"), keyword(n.prop(base + QLatin1String("Style"))));
            }
        }
        if (has("BorderColors")) add(QStringLiteral("border-color"), p("BorderColors"));
        if (has("Color")) add(QStringLiteral("color"), p("Color"));
        if (has("Direction")) add(QStringLiteral("direction"), keyword(p("Direction")));
        if (has("FontFamily")) add(QStringLiteral("font-family"), families(p("FontFamily")));
        if (has("FontSize")) add(QStringLiteral("font-size"), length(p("FontSize")));
        if (has("FontStyle")) add(QStringLiteral("font-style"), keyword(p("FontStyle")));
        if (has("FontVariant")) add(QStringLiteral("font-variant"), keyword(p("FontVariant")));
        if (has("FontWeight")) add(QStringLiteral("font-weight"), keyword(p("FontWeight")));
        if (has("LetterSpacing")) add(QStringLiteral("letter-spacing"), length(p("LetterSpacing")));
        if (has("LineHeight")) add(QStringLiteral("line-height"), length(p("LineHeight")));
        if (has("ListStyleType")) add(QStringLiteral("list-style-type"), keyword(p("ListStyleType")));
        static const char* margins[][2] = {{"Margin", "margin"}, {"MarginLeft", "margin-left"}, {"MarginRight", "margin-right"},
                                           {"MarginTop", "margin-top"}, {"MarginBottom", "margin-bottom"}};
        for (auto& m : margins)
            if (has(m[0])) add(QLatin1String(m[1]), length(p(m[0])));
        static const char* paddings[][2] = {{"Padding", "padding"}, {"PaddingLeft", "padding-left"}, {"PaddingRight", "padding-right"},
                                            {"PaddingTop", "padding-top"}, {"PaddingBottom", "padding-bottom"}};
        for (auto& m : paddings)
            if (has(m[0])) add(QLatin1String(m[1]), p(m[0]) + QStringLiteral("px"));
        if (has("TextAlign")) add(QStringLiteral("text-align"), keyword(p("TextAlign")));
        if (has("TextDecoration")) {
            QStringList names;
            const QString set = p("TextDecoration");
            for (auto [m, css] : {std::pair{"ctdNone", "none"}, {"ctdUnderline", "underline"}, {"ctdOverline", "overline"},
                                  {"ctdLineThrough", "line-through"}, {"ctdBlink", "blink"}})
                if (set.contains(QLatin1String(m))) names << QLatin1String(css);
            add(QStringLiteral("text-decoration"), names.join(QLatin1Char(' ')));
        }
        if (has("TextIndent")) add(QStringLiteral("text-indent"), length(p("TextIndent")));
        if (has("VerticalAlign")) add(QStringLiteral("vertical-align"), length(p("VerticalAlign")));
        if (has("WordSpacing")) add(QStringLiteral("word-spacing"), length(p("WordSpacing")));
        if (has("TextTransform")) add(QStringLiteral("text-transform"), keyword(p("TextTransform")));
        if (has("WhiteSpace")) add(QStringLiteral("white-space"), keyword(p("WhiteSpace")));
        if (has("Cursor")) add(QStringLiteral("cursor"), p("Cursor"));
        if (has("Display")) add(QStringLiteral("display"), keyword(p("Display")));
        if (has("Visibility")) add(QStringLiteral("visibility"), keyword(p("Visibility")));
        if (has("ZIndex")) add(QStringLiteral("z-index"), p("ZIndex"));
        if (has("UndefFilter")) add(QStringLiteral("filter"), QStringLiteral("none"));
    }
    if (has("Other")) d << p("Other");
    return d.isEmpty() ? QString() : d.join(QLatin1Char(';')) + QLatin1Char(';');
}

QString dropLastSemicolon(const QString& s, bool compact) {
    return (compact && s.endsWith(QLatin1Char(';'))) ? s.left(s.size() - 1) : s;
}

const char* stateSuffix[] = {"_nm", "_ov", "_dn", "_od"};
const char* statePrefix[] = {"Style", "StyleOver", "StyleDown", "StyleOverDown"};

// ---- writing one page file

struct PageWriter {
    Run& run;
    const GenNode& page;       // the body of the file: the enclosing own document
    const GenNode* shown = nullptr; // the page the file shows (a tab page or the body)
    // How much taller each element is in this file than in the document,
    // because a tab page shown here differs in height from the active one.
    QHash<const GenNode*, int> growth = {};
    QStringList currentPages = {};         // the shown page and the pages around it
    QSet<const GenNode*> inlineUsed = {}; // elements named in label texts of this file
    QSet<const GenNode*> withClassRules = {};
    QStringList classRules[4] = {};      // layout rules of elements whose states change their box

    static bool fixedPage(const GenNode& n) { return n.className == QLatin1String("TplPage") && !n.tabPage; }
    int grow(const GenNode& n) {
        int d = 0;
        for (const auto& c : n.children) {
            if (!c->included) continue;
            if (c->className == QLatin1String("TplPageControl")) {
                for (const auto& tab : c->children)
                    if (tab->included && tab->tabPage && (tab->embeddedTab || tab->selected))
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
        int hops = 0;
        for (const GenNode* u = n.useNode; u && hops < 1000; u = u->useNode, ++hops)
            if (u->ownStyles) return u->name;
        return QString();
    }

    QString layoutCSS(const GenNode& n, bool pageBody, int state = 0) {
        QStringList d;
        const QString P = QLatin1String(statePrefix[state]) + QLatin1Char('.');
        for (const char* k : {"NewMargin", "NewPadding", "NewBorder"})
            if (n.has(P + QLatin1String(k)))
                d << QString::fromLatin1(k).mid(3).toLower() + QLatin1Char(':') + n.prop(P + QLatin1String(k));
        // Other states set their box only when their size differs.
        if (!pageBody && (state == 0 || n.has(P + QStringLiteral("Width")))) {
            // A state writes its size only where it differs from the state it
            // falls back to, so an unwritten one is that state's size.
            auto size = [&](const QString& what, int node) {
                const bool preferDown = PreferDownStylesOf(n);
                std::vector<int> chain{state};
                if (state == 3) chain.insert(chain.end(), {preferDown ? 2 : 1, preferDown ? 1 : 2});
                if (state != 0) chain.push_back(0);
                for (int st : chain) {
                    const QString key = QLatin1String(statePrefix[st]) + QLatin1Char('.') + what;
                    if (n.has(key)) return n.prop(key).toInt();
                }
                return node;
            };
            const int w = size(QStringLiteral("Width"), n.width);
            const int h = size(QStringLiteral("Height"), n.height) + growth.value(&n);
            if (!n.autoWidth && !(n.aLeft && n.aRight)) {
                d << QStringLiteral("width:%1px").arg(w);
                if (w < 0)
                    run.warnings->addWarning(n.name, QStringLiteral("has a negative width. Reducing padding sizes may solve this problem."));
                else if (w == 0 && n.width == 0)
                    run.warnings->addWarning(n.name, QStringLiteral("has a width of 0. The object is thereof not visible."));
            }
            if (!n.autoHeight && !(n.aTop && n.aBottom)) {
                d << QStringLiteral("height:%1px").arg(h);
                if (h < 0)
                    run.warnings->addWarning(n.name, QStringLiteral("has a negative height. Reducing padding sizes may solve this problem."));
                else if (h == 0 && n.height == 0)
                    run.warnings->addWarning(n.name, QStringLiteral("has a height of 0. The object is thereof not visible."));
            }
        }
        return d.isEmpty() ? QString() : d.join(QLatin1Char(';')) + QLatin1Char(';');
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
            const GenNode* e = findNoCase(label, tag.name);
            if (!e || !e->className.startsWith(QLatin1String("Tpl"))) {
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
            if (IsLinkKind(*e) && insideLink()) t = QStringLiteral("span");
            QString attrs;
            if (IsLinkKind(*e) && t != QLatin1String("span")) attrs += LinkAttributes(*e, t, currentPages);
            const QString b = base(*e);
            if (!b.isEmpty()) {
                attrs += QStringLiteral(" class=\"") + b + QStringLiteral("_nm");
                if (LinkIsDown(*e, currentPages)) attrs += QLatin1Char(' ') + b + QStringLiteral("_dn");
                attrs += QLatin1Char('"');
                if (IsLinkKind(*e)) attrs += QStringLiteral(" cbase=\"") + b + QLatin1Char('"');
            }
            inlineUsed.insert(e);
            out += QLatin1Char('<') + t + attrs + (tag.empty ? QStringLiteral("/>") : QStringLiteral(">"));
            if (!tag.empty) open.push_back({tag.name, t});
        }
        out.remove(QChar(2));
        return out;
    }

    static const GenNode* findNoCase(const GenNode& any, const QString& lowerName) {
        if (const GenNode* e = any.find(lowerName)) return e;
        const GenNode* root = &any;
        while (root->parent) root = root->parent;
        if (!root->index) return nullptr;
        for (auto it = root->index->cbegin(); it != root->index->cend(); ++it)
            if (it.key().compare(lowerName, Qt::CaseInsensitive) == 0) return it.value();
        return nullptr;
    }

    void element(const GenNode& n, int depth, QString& out) {
        if (!n.included) return;
        const bool isBody = &n == &page;
        if (n.className == QLatin1String("TplStyleSheet")) return;
        const QString indent = run.compact ? QString() : QString(depth * 2, QLatin1Char(' '));
        const QString nl = run.compact ? QString() : QStringLiteral("\n");
        if (n.name.isEmpty() || n.className == QLatin1String("TplPageControl")) {
            for (const auto& c : n.children) element(*c, depth, out);
            return;
        }
        QString tag = isBody ? QStringLiteral("body") : QStringLiteral("div");
        const bool frame = !isBody && n.ownDocument;
        if (frame) tag = QStringLiteral("iframe");
        const bool link = IsLinkKind(n);
        if (link) tag = LinkTag(n);
        QStringList style;
        const GenNode* p = n.layoutParent();
        if (!isBody) {
            style << (n.align == QLatin1String("top") ? QStringLiteral("position:relative")
                                                     : QStringLiteral("position:absolute"));
            const QString scrolling = n.prop(QStringLiteral("Scrolling"));
            if (n.className == QLatin1String("TplPage") && !frame && !n.tabPage)
                style << (scrolling == QLatin1String("scYes")  ? QStringLiteral("overflow:scroll")
                          : scrolling == QLatin1String("scNo") ? QStringLiteral("overflow:hidden")
                                                               : QStringLiteral("overflow:auto"));
            else if (!frame && !(n.autoWidth && n.autoHeight) &&
                     !(!n.children.empty() && n.is(QStringLiteral("AutoSizeXY"), QStringLiteral("asXY"))))
                style << QStringLiteral("overflow:hidden");
            if (n.align != QLatin1String("top")) {
                const int pcl = p ? p->clientLeft : 0, pct = p ? p->clientTop : 0;
                const int pcr = p ? p->width - p->clientRight : 0, pcb = p ? p->height - p->clientBottom : 0;
                if (n.aLeft) style << QStringLiteral("left:%1px").arg(n.left - pcl);
                if (n.aTop) style << QStringLiteral("top:%1px").arg(n.top - pct);
                if (n.aBottom) style << QStringLiteral("bottom:%1px").arg(pcb - n.top - n.height - growth.value(&n));
                if (n.aRight) style << QStringLiteral("right:%1px").arg(pcr - n.left - n.width);
                if (!n.aLeft && !n.aRight) style << QStringLiteral("left:0px;right:0px;margin-left:auto;margin-right:auto");
                if (!n.aTop && !n.aBottom) style << QStringLiteral("top:50%;margin-top:%1px").arg(-(n.height / 2));
            }
            // Inline tags placed as boxes of their own must be blocks.
            const bool inlineTag = tag == QLatin1String("a") || tag == QLatin1String("input") ||
                                   tag == QLatin1String("img") || tag == QLatin1String("label");
            if (n.dynamicTab)
                style << QStringLiteral("display:none");
            else if (n.is(QStringLiteral("Visible"), QStringLiteral("False")) && n.className != QLatin1String("TplPage"))
                style << QStringLiteral("display:none");
            else if (n.has(QStringLiteral("NeedBlock")) ||
                     (inlineTag && (n.align == QLatin1String("top") || (!n.aLeft && !n.aRight))))
                style << QStringLiteral("display:block");
        }
        QString minWidthHolder;
        if (n.minWidth > 0 && !isBody) {
            // Browsers without min-width keep the width through an empty block.
            const int w = n.minWidth - (n.has(QStringLiteral("Style.Width"))
                                            ? n.width - n.prop(QStringLiteral("Style.Width")).toInt()
                                            : 0);
            style << QStringLiteral("min-width:%1px").arg(w);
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
        QString styleText = n.kindStyle + style.join(QLatin1Char(';'));
        if (!style.isEmpty()) styleText += QLatin1Char(';');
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
                     QStringLiteral("\" src=\"") + n.fileName + QLatin1Char('"');
        }
        if (n.embeddedTab) attrs += QStringLiteral(" noframe=\"true\"");
        if (n.dynamicTab && n.selected) attrs += QStringLiteral(" pageselected=\"true\"");
        if (link) attrs += LinkAttributes(n, tag, currentPages);
        const bool down = LinkIsDown(n, currentPages);
        if (!b.isEmpty())
            attrs += QStringLiteral(" class=\"") + b + QStringLiteral("_nm") +
                     (down ? QLatin1Char(' ') + b + QStringLiteral("_dn") : QString()) + QLatin1Char('"');
        if (down) attrs += QStringLiteral(" down=\"true\"");
        if (link && !b.isEmpty()) attrs += QStringLiteral(" cbase=\"") + b + QLatin1Char('"');
        if (tag == QLatin1String("input")) attrs += QStringLiteral(" value=\"") + n.prop(QStringLiteral("Text")) + QLatin1Char('"');
        if (!isBody && n.is(QStringLiteral("Enabled"), QStringLiteral("False"))) attrs += QStringLiteral(" disabled=\"disabled\"");
        if (n.has(QStringLiteral("Tooltip"))) attrs += QStringLiteral(" title=\"") + n.prop(QStringLiteral("Tooltip")) + QLatin1Char('"');
        attrs += QStringLiteral(" id=\"") + n.name + QLatin1Char('"');
        attrs += n.attrs;
        if (!styleText.isEmpty()) {
            QString s = dropLastSemicolon(styleText, run.compact);
            s.replace(QLatin1Char('"'), QLatin1Char('\''));
            attrs += QStringLiteral(" style=\"") + s + QLatin1Char('"');
        }
        if (tag == QLatin1String("input") || tag == QLatin1String("img")) {
            out += indent + QLatin1Char('<') + tag + attrs + QStringLiteral("/>") + nl;
            return;
        }
        out += indent + QLatin1Char('<') + tag + attrs + QLatin1Char('>');
        if (isBody) out += QStringLiteral("%BODYSTART%");
        out += minWidthHolder;
        QString inner;
        if (!frame) // a framed page's content is its own file
            for (const auto& c : n.children) element(*c, depth + 1, inner);
        if (!inner.isEmpty()) out += nl + inner + indent;
        out += textContent(n);
        out += QStringLiteral("</") + tag + QLatin1Char('>') + nl;
    }

    // What a label or link shows: its text between what its style puts
    // before and after it; a rastered one shows its text in the image.
    QString textContent(const GenNode& n) {
        const bool label = n.className == QLatin1String("TplLabel") || IsLinkKind(n);
        if (!label || n.has(QStringLiteral("Style.Rastering"))) return QString();
        auto styled = [&](const char* name) {
            const QString key = QStringLiteral("Style.") + QLatin1String(name);
            const GenNode* source = n.throughStyles(key);
            return source ? source->prop(key) : QString();
        };
        QString text = styled("ContentBefore") + convertContent(n, n.prop(QStringLiteral("Text"))) + styled("ContentAfter");
        // Lone carriage returns become line ends.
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
    // the content of framed pages (written as files of their own).
    void include(GenNode& n, bool inside) {
        bool in = inside && n.className != QLatin1String("TplStyleSheet");
        if (in && n.embeddedTab) {
            in = false;
            for (const GenNode* s = shown; s; s = s->parent)
                if (s == &n) in = true;
        }
        n.included = in || &n == &page;
        const bool descend = n.included && !(n.ownDocument && &n != &page);
        for (auto& c : n.children) include(*c, descend);
    }

    QString styleRules() {
        // Every node with a class base contributes its selector to the rule of
        // each style source along its Use chain; sources come before users.
        std::vector<const GenNode*> order;
        QHash<const GenNode*, QStringList> selectors[4];
        auto contribute = [&](const GenNode& n) {
            const QString b = base(n);
            if (b.isEmpty()) return;
            std::vector<const GenNode*> chain;
            int hops = 0;
            for (const GenNode* u = n.ownStyles ? &n : n.useNode; u && hops < 1000; u = u->useNode, ++hops)
                if (u->ownStyles) chain.push_back(u);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                if (std::find(order.begin(), order.end(), *it) == order.end()) order.push_back(*it);
            for (int s = 0; s < 4; ++s)
                for (const GenNode* u : chain) {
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
            if (!n.included) return;
            contribute(n);
            for (const auto& c : n.children) walk(*c);
        };
        walk(page);
        // Elements named in label texts may lie outside this file (in a style sheet element).
        for (const GenNode* n : inlineUsed)
            if (!n->included) contribute(*n);
        QString out;
        const QString sep = run.compact ? QString() : QStringLiteral(" ");
        const QString end = run.compact ? QString() : QStringLiteral("\n");
        for (int s = 0; s < 4; ++s) {
            for (const GenNode* u : order) {
                if (u->stateCSS[s].isEmpty()) continue;
                out += selectors[s][u].join(QLatin1Char(',')) + sep + QLatin1Char('{') +
                       dropLastSemicolon(u->stateCSS[s], run.compact) + QLatin1Char('}') + end;
            }
            for (const QString& rule : classRules[s]) out += rule + end;
        }
        return out;
    }
};

void computeStateCSS(GenNode& n) {
    if (n.className.startsWith(QLatin1String("Tpl"))) {
        const bool rastered = n.has(QStringLiteral("TheoreticRastering"));
        for (int s = 0; s < 4; ++s) {
            n.stateCSS[s] = stateCSS(n, QLatin1String(statePrefix[s]), rastered);
            if (!n.stateCSS[s].isEmpty()) n.ownStyles = true;
        }
    }
    for (auto& c : n.children) computeStateCSS(*c);
}

QString pageText(Run& run, GenNode& page, const GenNode& shown, const QString& cssName, QString& rulesOut) {
    PageWriter w{run, page, &shown};
    for (const GenNode* p = &shown; p; p = p->parent)
        if (p->className == QLatin1String("TplPage")) w.currentPages << p->name;
    w.include(page, true);
    w.grow(page);
    QString body;
    w.element(page, run.compact ? 0 : 1, body);
    QString rules = w.styleRules();
    const QString end = run.compact ? QString() : QStringLiteral("\n");
    const QString sp = run.compact ? QString() : QStringLiteral(" ");
    QString fixed = QStringLiteral("*") + sp + QStringLiteral("{-moz-background-clip:padding;z-index:0}") + end +
                    QStringLiteral("a") + sp + QStringLiteral("{cursor:pointer}") + end + QStringLiteral("body,iframe") + sp +
                    QStringLiteral("{margin:0px;padding:0px}") + end;
    if (body.contains(QLatin1String("class=\"fill"))) fixed += QStringLiteral(".fill") + sp + QStringLiteral("{position:absolute;z-index:-99;padding:0;}") + end;
    if (body.contains(QLatin1String("onebyone.gif"))) fixed += QStringLiteral("img") + sp + QStringLiteral("{border-style:none}") + end;
    const QString sofar = fixed + rules;
    if (sofar.contains(QLatin1String("border-")))
        fixed += QStringLiteral("div,span,img,a,form,body,label") + sp + QStringLiteral("{border-width:1px;border-color:black}") + end;
    rules = fixed + rules;
    rulesOut = rules;

    // Head, looked up along the page and its enclosing pages.
    auto lookup = [&](const char* name) -> QString {
        for (const GenNode* p = &page; p; p = p->parent)
            if (p->className == QLatin1String("TplPage") && p->has(QLatin1String(name))) return p->prop(QLatin1String(name));
        return QString();
    };
    const QString i2 = run.compact ? QString() : QStringLiteral("    ");
    const QString i1 = run.compact ? QString() : QStringLiteral("  ");
    QStringList head;
    if (!lookup("Title").isEmpty()) head << QStringLiteral("<title>") + lookup("Title") + QStringLiteral("</title>");
    if (!lookup("MetaAuthor").isEmpty()) head << QStringLiteral("<meta name=\"author\" content=\"") + lookup("MetaAuthor") + QStringLiteral("\"/>");
    if (!lookup("MetaKeywords").isEmpty()) head << QStringLiteral("<meta name=\"keywords\" content=\"") + lookup("MetaKeywords") + QStringLiteral("\"/>");
    if (!lookup("MetaDescription").isEmpty()) head << QStringLiteral("<meta name=\"description\" content=\"") + lookup("MetaDescription") + QStringLiteral("\"/>");
    if (!lookup("ForwardingURL").isEmpty()) {
        const QString delay = lookup("ForwardingDelay").isEmpty() ? QStringLiteral("0") : lookup("ForwardingDelay");
        head << QStringLiteral("<meta http-equiv=\"refresh\" content=\"") + delay + QStringLiteral("; URL=") + lookup("ForwardingURL") + QStringLiteral("\"/>");
    }
    if (!cssName.isEmpty())
        head << QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + cssName + QStringLiteral("\"/>");
    else if (!rules.isEmpty()) {
        head << QStringLiteral("<style type=\"text/css\">") << QStringLiteral("<!--");
        QString r = rules;
        if (r.endsWith(QLatin1Char('\n'))) r.chop(1);
        head << r << QStringLiteral("-->") << QStringLiteral("</style>");
    }
    if (!lookup("HTMLHead").isEmpty()) head << lookup("HTMLHead");

    const QString lib = run.library;
    QString bodyStart = QStringLiteral("<script type=\"text/javascript\" src=\"") + lib + QStringLiteral("\"></script>");
    if (body.contains(QLatin1String("onebyone.gif"))) bodyStart += QStringLiteral("<script type=\"text/javascript\">preload('onebyone.gif');</script>");
    if (!body.contains(QLatin1String("<noscript")))
        bodyStart += QStringLiteral("<noscript>This page requires JavaScript. <a href=\"https://www.enable-javascript.com/\">Help</a></noscript>");
    if (page.has(QStringLiteral("HTMLBody"))) bodyStart += page.prop(QStringLiteral("HTMLBody"));
    body.replace(QStringLiteral("%BODYSTART%"), bodyStart);
    body.replace(QStringLiteral("<body"), QStringLiteral("<body onload=\"preload()\""));
    // The start function goes right after the last non-blank character of the body.
    const qsizetype close = body.lastIndexOf(QStringLiteral("</body>"));
    qsizetype at = close;
    while (at > 0 && body[at - 1].isSpace()) --at;
    body.insert(at, QStringLiteral("<script type=\"text/javascript\">dhtml();</script>"));

    QString out;
    if (page.has(QStringLiteral("HTMLTop"))) out += page.prop(QStringLiteral("HTMLTop")) + QLatin1Char('\n');
    const QString nl = run.compact ? QString() : QStringLiteral("\n");
    out += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">") + nl;
    out += QStringLiteral("<html>") + nl + i1 + QStringLiteral("<head>") + nl;
    for (const QString& h : head) {
        QString line = h;
        if (!run.compact) line.replace(QLatin1Char('\n'), QLatin1Char('\n') + i2);
        out += i2 + line + nl;
    }
    out += i1 + QStringLiteral("</head>") + nl + body + QStringLiteral("</html>") + nl;
    return out;
}

QByteArray finish(QString text) {
    text.replace(QChar(1), QLatin1Char('"'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8();
}

QByteArray scriptLibrary() {
    QFile f(QStringLiteral(":/pageloom.js"));
    if (!f.open(QIODevice::ReadOnly)) throw PlError(QStringLiteral("The script library resource is missing"));
    return f.readAll();
}

GenNode& bodyOf(GenNode& n) {
    GenNode* b = &n;
    while (b && !b->ownDocument) b = b->parent;
    return b ? *b : n;
}

void writePages(Run& run, GenNode& n) {
    for (auto& c : n.children) writePages(run, *c);
    if (!n.isPage || n.hasEmbeddedPages) return;
    GenNode& body = bodyOf(n);
    // Settings are looked up along the page and its enclosing pages.
    auto setting = [&](const char* name) {
        for (const GenNode* p = &body; p; p = p->parent)
            if (p->className == QLatin1String("TplPage") && p->has(QLatin1String(name))) return p->prop(QLatin1String(name));
        return QString();
    };
    QString cssName = DerivedStyleSheetName(setting("GeneratedCSSFile"));
    QString full;
    if (!cssName.isEmpty() && !insideFolder(run.folder, cssName, full)) {
        run.warnings->addWarning(body.name, QStringLiteral("has a style sheet name that leads out of the output folder; the styles stay in the page."));
        cssName.clear();
    }
    run.library = DerivedScriptLibraryName(setting("GeneratedJavaScriptFile"));
    if (!insideFolder(run.folder, run.library, full)) {
        run.warnings->addWarning(body.name, QStringLiteral("has a script library name that leads out of the output folder; \"pageloom.js\" is used."));
        run.library = QStringLiteral("pageloom.js");
    }
    // The style rules go into the sheet, the page links it.
    QString rules;
    const QString text = pageText(run, body, n, cssName, rules);
    writeFile(n.fileName, finish(text));
    if (!cssName.isEmpty()) writeFile(cssName, finish(rules));
    writeFile(run.library, run.libraryText);
}

QString outputFolderOf(TPageContainer& doc, const GenerationOptions& o) {
    if (!o.outputFolder.isEmpty()) {
        QString f = QDir(o.outputFolder).absolutePath();
        return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
    }
    const QString base = PreviewBaseFolder();
    TplPage* page = doc.mainPage();
    QString dir = page ? page->outputFolder() : QStringLiteral("PAGELOOM_") + doc.name() + QLatin1Char('/');
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const bool absolute = dir.startsWith(QLatin1Char('/')) || (dir.size() > 1 && dir[1] == QLatin1Char(':'));
    return absolute ? dir : base + dir;
}

// A new process starts with an empty cache: files already in the output
// folder count as written by an earlier run, so unchanged ones stay untouched.
void seedCache(const QString& folder) {
    QSet<QString> known;
    for (const TSaveBinItem& e : cache().byKey) known.insert(e.path);
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext() && count < 20000) {
        const QString path = it.next();
        ++count;
        if (known.contains(path)) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const std::uint32_t crc = Crc32(f.readAll());
        TSaveBinItem e;
        e.key = Crc32(path.toLower().toUtf8(), crc);
        e.crc = crc;
        e.path = path;
        e.stamp = stampOf(path);
        cache().byKey.insert(e.key, e);
    }
}

} // namespace

ImageSinkFn ImageSink() { return g_run ? &sink : nullptr; }

void AddGenerationWarning(const QString& element, const QString& message) {
    if (g_run && g_run->warnings) g_run->warnings->addWarning(element, message);
}

QString GenerationOutputFolder() { return g_run ? g_run->folder : QString(); }
void ImageWritten() {
    if (g_run) written();
}

GenerationResult Generate(TPageContainer& doc, const GenerationOptions& options) {
    GenerationResult result;
    Run run;
    run.compact = options.compact;
    run.warnings = &result.warnings;
    try {
        run.folder = outputFolderOf(doc, options);
        result.outputFolder = run.folder;
        if (!QDir().mkpath(run.folder)) throw PlError(msg("SAVETOERROR", {run.folder}));
        if (options.outputFolder.isEmpty())
            QFile::setPermissions(PreviewBaseFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        seedCache(run.folder);
        run.libraryText = scriptLibrary();
        g_run = &run;
        struct Uninstall {
            ~Uninstall() { g_run = nullptr; }
        } uninstall;
        const stream::ObjectNode snapshot = TakeSnapshot(doc);
        std::unique_ptr<GenNode> root = BuildGenTree(snapshot);
        computeStateCSS(*root);
        writePages(run, *root);
        bool usesGif = false;
        for (const QString& f : run.writtenList)
            if (f.endsWith(QLatin1String(".html")) || f.endsWith(QLatin1String(".php"))) {
                QFile page(f);
                if (page.open(QIODevice::ReadOnly) && page.readAll().contains("onebyone.gif")) usesGif = true;
            }
        if (usesGif) writeFile(QStringLiteral("onebyone.gif"), OneByOneGif());
        for (const auto& c : root->children)
            if (c->isPage) {
                result.mainPage = run.folder + c->fileName;
                break;
            }
        result.ok = true;
    } catch (const std::exception& e) {
        const auto* pe = dynamic_cast<const PlError*>(&e);
        result.error = pe ? pe->text() : QString::fromUtf8(e.what());
    }
    result.written = run.written;
    result.reused = run.reused;
    return result;
}

} // namespace pl
