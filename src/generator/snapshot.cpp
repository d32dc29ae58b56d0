#include "generator/snapshot.h"
#include "platform/findtext.h"

#include "documents/pagecontainer.h"
#include "elements/htmlrout.h"
#include "elements/plfile.h"
#include "elements/plpagecontrol.h"
#include "generator/driver.h"
#include "generator/htmltext.h"
#include "generator/rasterstate.h"
#include "model/rastering.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <set>
#include <unordered_map>
#include "model/messages.h"
#include "model/resolve.h"

namespace pl {

namespace {

using stream::Property;
using stream::Value;

void addInt(std::vector<Property>& out, const std::string& prefix, const char* name, int v) {
    out.push_back({prefix + name, Value::makeInt(v)});
}
void addTrue(std::vector<Property>& out, const std::string& prefix, const char* name) {
    out.push_back({prefix + name, Value::makeBool(true)});
}

// What a document of its own inherits from outside: the values that come
// from its ancestors rather than from the page or its Use chain.
QString initialProps(const TplPage& page) {
    QString out;
    for (int pi = 0; pi < 40; ++pi) {
        const TPropChoose p = TPropChoose(pi);
        if (!propInfo(p).inherited || p == pcBackgroundColor) continue;
        TCascaded c;
        const bool defined = ResolveCSS(&page, p, 0, true, c);
        if (!defined && p != pcTextDecoration) continue;
        bool outside = c.sourceControl != nullptr;
        if (c.source) {
            const TplCustomPanel* owner = static_cast<const TStyle*>(c.source)->ownerElement();
            outside = true;
            int hops = 0;
            for (const TplCustomPanel* u = &page; u && hops < 1000; u = u->use(), ++hops)
                if (u == owner) outside = false;
        }
        if (!outside) continue;
        if (p == pcColor && c.color == 0) continue;
        if (p == pcFontStyle && c.fontStyle == cfsNormal) continue;
        if (p == pcFontWeight && c.fontWeight == cfwNormal) continue;
        if (p == pcTextDecoration && c.textDecoration.isEmpty()) continue;
        QString value = ResolvedValueText(p, c);
        if (p == pcFontFamily) value = CssFontFamilies(value, false);
        out += CSSPropertyName(p) + QLatin1Char(':') + value + QLatin1Char(';');
    }
    return out;
}

// Whether a document's text holds server code ("<?"): pages' HTML additions
// and the texts of the elements inside;
// nested documents are searched on their own; of a page control only the
// page shown first, or the one holding the tested page.
bool containsServerCode(const TControlBase& c, const TplPage& tested) {
    if (auto* page = asExactly<TplPage>(&c)) {
        if (page != &tested && page->ownDocumentPage()) return false;
        if (page->pageControl() && page->pageControl()->initiallySelected() != page) {
            bool holdsTested = false;
            for (const TControlBase* p = &tested; p; p = p->parent())
                if (p == page) holdsTested = true;
            if (!holdsTested) return false;
        }
        if (ContainsText(page->htmlTop() + page->htmlHead() + page->htmlBody(), QLatin1String("<?"))) return true;
    } else if (auto* e = asElementOf(&c)) {
        // Label text, a link's text and address, raw HTML.
        QString text;
        e->GetWideText(text);
        if (ContainsText(text, QLatin1String("<?"))) return true;
    }
    for (const TControlBase* child : c.children())
        if (containsServerCode(*child, tested)) return true;
    return false;
}

// Elements whose size changes in the browser because a page control inside
// them switches pages of different heights by script.
std::set<const TControlBase*> g_switchedSize;

void collectSwitchedSize(const TControlBase& c) {
    if (auto* pc = asExactly<TplPageControl>(&c); pc && pc->dynamicNavigation() && !pc->fixedHeight()) {
        for (const TControlBase* a = pc; a; a = a->parent()) {
            auto* page = asExactly<TplPage>(a);
            if (page && !page->pageControl()) break;
            if (!asElementOf(a)) break;
            g_switchedSize.insert(a);
        }
    }
    for (const TControlBase* child : c.children()) collectSwitchedSize(*child);
}

// Why each element is rastered, found once per snapshot before writing.
std::unordered_map<const TplCustomPanel*, int> g_reasons;

int reasonOf(const TplCustomPanel& e) {
    const auto it = g_reasons.find(&e);
    return it == g_reasons.end() ? 0 : it->second;
}

bool hasPagedPageBelow(const TControlBase& c) {
    for (const TControlBase* child : c.children()) {
        if (auto* e = asElementOf(child); e && e->IsPagedPage()) return true;
        if (hasPagedPageBelow(*child)) return true;
    }
    return false;
}

// Writes a file the sink asked for; a failure is a warning and the run forgets the file.
bool writeExported(const QString& element, const QString& name, const QByteArray& bytes) {
    QString why;
    if (!WriteGeneratedFile(GenerationOutputFolder() + name, bytes, &why)) {
        ImageNotWritten();
        AddGenerationWarning(element, QStringLiteral(": File '") + name + QStringLiteral("' cannot be written (") + why + QStringLiteral(")!"));
        return false;
    }
    ImageWritten();
    return true;
}

// A file element's file goes beside the pages once per content; the page
// names it by the name the output cache gives it.
void writeFileExport(const TplFile& file, std::vector<Property>& out, const std::string& prefix) {
    ImageSinkFn sinkFn = ImageSink();
    if (!sinkFn || file.fileName().isEmpty()) return;
    const QString proposed = file.name() + QLatin1Char('.') + QFileInfo(file.fileName()).suffix();
    QByteArray bytes;
    // A file that is not written is named by no page.
    if (!file.contents(bytes)) {
        AddGenerationWarning(file.name(), QStringLiteral(": Linked file '") + file.fileName() + QStringLiteral("' cannot be found!"));
        addTrue(out, prefix, "InvalidFile");
        return;
    }
    const SinkAnswer a = sinkFn(Crc32(bytes), proposed, false, QString(), false);
    if (a.name.isEmpty()) return;
    if (a.mustWrite && !writeExported(file.name(), a.name, bytes)) return;
    out.push_back({prefix + "HTMLFileName", Value::makeString(a.name.toStdString())});
}

// A tab page written as a file of its own makes its rastered ancestors taller
// or shorter by the difference to the page the document shows, so they have
// no image of their own ("x"): their backgrounds are drawn for each page's
// file at the height they have there.
void writeAncestorImages(const TplPage& page, int diff, std::vector<Property>& out, const std::string& prefix) {
    if (!ImageSink()) return;
    QStringList entries;
    for (TControlBase* c = page.parent(); c; c = c->parent()) {
        TplCustomPanel* a = asElementOf(c);
        if (!a) break;
        if (auto* p = dynamic_cast<TplPage*>(a); p && p->ownDocumentPage()) break;
        if (!reasonOf(*a) || !a->style()) continue;
        TStyle& st = *a->style();
        const QString saved = st.gen().GenImageName;
        EvaluationStyleScope scope(a, &st);
        const QSize n = a->NaturalSize();
        RasterState(st, QStringLiteral("_") + page.name(), QSize(n.width(), std::max(0, n.height() + diff)));
        if (!st.gen().GenImageName.isEmpty()) entries << a->name() + QLatin1Char('=') + st.gen().GenImageName;
        st.gen().GenImageName = saved;
        // An element stretched between top and bottom keeps its size: what
        // grows inside it stops there.
        if ((a->effectiveAnchors() & anchorBit(akTop)) && (a->effectiveAnchors() & anchorBit(akBottom))) break;
    }
    if (!entries.isEmpty())
        out.push_back({prefix + "PageImages", Value::makeString(entries.join(QLatin1Char('\n')).toStdString())});
}

// Element-level computed properties.
void writeElement(const TplCustomPanel& e, std::vector<Property>& out, const std::string& prefix) {
    const int r = reasonOf(e);
    if (r == rrEffects) addTrue(out, prefix, "TheoreticRastering");
    if (r >= rrRoundedCorners) addTrue(out, prefix, "TheoreticRasteringBG");
    if (EffectiveImageType(&e) == bitImage) addTrue(out, prefix, "img");
    if (e.horizontallyCentered()) {
        int l = 0, rr = 0;
        if (auto* parent = asElementOf(e.parent())) {
            l = parent->isScrolling() ? parent->inset(3) : parent->resolvedPadding(3);
            rr = parent->isScrolling() ? parent->inset(4) : parent->resolvedPadding(4);
        }
        if (!r) {
            l += e.resolvedMargin(3);
            rr += e.resolvedMargin(4);
        }
        if (l) addInt(out, prefix, "CenterLeft", l);
        if (rr) addInt(out, prefix, "CenterRight", rr);
    }
    const TASXY real = e.RealAutoSize();
    if (real != e.autoSizeXY())
        out.push_back({prefix + "RealAutoSizeXY", Value::makeIdent(enumInfo<TASXY>().name(real))});
    if (e.resolvedDisplay() == cdsInline) addTrue(out, prefix, "NeedBlock");
    if (!r && !e.children().empty()) {
        const QMargins m = e.clientInsets();
        if (m.left()) addInt(out, prefix, "ClientLeft", m.left());
        if (m.top()) addInt(out, prefix, "ClientTop", m.top());
        if (m.bottom()) addInt(out, prefix, "ClientBottom", m.bottom());
        if (m.right()) addInt(out, prefix, "ClientRight", m.right());
    }
    const TAnchors a = e.effectiveAnchors();
    // Margins count only for an element held at the right or bottom alone.
    if (!r && (a & anchorBit(akRight)) && !(a & anchorBit(akLeft)))
        if (const int mh = e.resolvedMargin(3) + e.resolvedMargin(4)) addInt(out, prefix, "MarginHorz", mh);
    if (!r && (a & anchorBit(akBottom)) && !(a & anchorBit(akTop)))
        if (const int mv = e.resolvedMargin(1) + e.resolvedMargin(2)) addInt(out, prefix, "MarginVert", mv);
    if (e.StretchesWithWindow() || g_switchedSize.count(&e)) addTrue(out, prefix, "VariableSize");
    auto* page = asExactly<TplPage>(&e);
    if (page && page->ownDocumentPage()) {
        const QString initial = initialProps(*page);
        if (!initial.isEmpty()) out.push_back({prefix + "InitialProps", Value::makeString(initial.toStdString())});
        if (containsServerCode(*page, *page)) addTrue(out, prefix, "IsPHP");
    }
    if (auto* file = asExactly<TplFile>(&e)) writeFileExport(*file, out, prefix);
    // Browsers give fields a font of their own: the page names the one the
    // editor draws the field with.
    if (const TplCustomPanel* t = e.TypeTemplate()) {
        static const QStringList fields = {QStringLiteral("edit"), QStringLiteral("memo"), QStringLiteral("listbox")};
        if (fields.contains(t->name(), Qt::CaseInsensitive)) {
            const float px = const_cast<TplCustomPanel&>(e).FontSizePx();
            const QString font = QStringLiteral("font-family:") + CssFontFamilies(e.resolvedFontFamily(), true) +
                                 QStringLiteral(";font-size:") + QString::number(double(px), 'g', 6) + QStringLiteral("px");
            out.push_back({prefix + "FieldFont", Value::makeString(font.toStdString())});
        }
    }
    if (page && page->pageControl()) {
        const TplPageControl* pc = page->pageControl();
        if (pc->activePage()) addInt(out, prefix, "HeightDiff", page->height() - pc->activePage()->height());
        if (pc->initiallySelected() == page) addTrue(out, prefix, "Selected");
        if (!pc->dynamicNavigation() && pc->activePage()) writeAncestorImages(*page, page->height() - pc->activePage()->height(), out, prefix);
    }
}

// A state's own background picture is copied into the site once per content.
void writeBackgroundImage(const TStyle& s, TplCustomPanel& e, std::vector<Property>& out, const std::string& prefix) {
    const TLocationImage* img = s.backgroundImage();
    ImageSinkFn sinkFn = ImageSink();
    if (!img->isSet() || !sinkFn) return;
    const QByteArray bytes = img->fileBytes();
    if (!img->path().isEmpty() && bytes.isEmpty()) {
        AddGenerationWarning(e.name(), QStringLiteral(": Linked image file '") + img->path() + QStringLiteral("' cannot be found!"));
        return;
    }
    const QString ext = img->fileExtension();
    if (bytes.isEmpty()) return;
    if (ext.size() < 2) {
        AddGenerationWarning(e.name(), QStringLiteral(": The embedded picture has an unknown format and is not written."));
        return;
    }
    const QString proposed = ImageNameBase(e) + QLatin1String(StateImageSuffix(s.stateIndex())) + ext;
    const SinkAnswer a = sinkFn(Crc32(bytes), proposed, false, QString(), false);
    if (a.name.isEmpty()) return;
    if (a.mustWrite && !writeExported(e.name(), a.name, bytes)) return;
    const_cast<TStyle&>(s).gen().GenBackgroundUrl = a.name;
    out.push_back({prefix + "BackgroundImageUrl", Value::makeString(a.name.toStdString())});
}

bool isOnePixelFilter(const TLocationImage& img, const TplCustomPanel* owner) {
    return img.isSet() && img.state() == isOnePixel && owner && EffectiveImageFormat(owner) == ifSemiTransparent;
}

// A one-pixel semi-transparent picture is stretched by a filter in old
// browsers; a state with a picture of its own must switch an inherited
// filter off again, as must a rastered state.
void writeFilterMarks(TStyle& s, TplCustomPanel& e, std::vector<Property>& out, const std::string& prefix, int r) {
    TLocationImage* own = s.backgroundImage();
    if (!own->isSet() && !r) return;
    if (!r && isOnePixelFilter(*own, &e)) addTrue(out, prefix, "T1X1");
    // Look for what the element would show with this picture hidden.
    TLocationImage saved(nullptr);
    saved.assignFrom(*own);
    own->clear();
    TCascaded c;
    const bool found = ResolveCSS(&e, pcBackgroundImage, 0, true, c);
    own->assignFrom(saved);
    if (found && c.source) {
        const auto* source = static_cast<const TStyle*>(c.source);
        if (isOnePixelFilter(*source->backgroundImage(), source->ownerElement())) addTrue(out, prefix, "UndefFilter");
    }
}

// Buttons and fields draw edges without a colour in black; the page must say
// so where the browser would use its own colour.
void writeBorderColors(TStyle& s, TplCustomPanel& e, std::vector<Property>& out, const std::string& prefix) {
    s.gen().GenBorderColors.clear();
    const TplCustomPanel* t = e.TypeTemplate();
    static const QStringList kinds = {QStringLiteral("button"), QStringLiteral("filebutton"), QStringLiteral("edit"),
                                      QStringLiteral("memo"), QStringLiteral("listbox")};
    if (!t || !kinds.contains(t->name(), Qt::CaseInsensitive)) return;
    bool needed = false;
    QStringList colors;
    for (int edge : {1, 4, 2, 3}) { // top, right, bottom, left
        const TCSSBorderStyle bs = e.resolvedBorderStyle(edge);
        const bool has = e.hasBorderColor(edge);
        if (!has && bs != cbsGroove && bs != cbsRidge && bs != cbsInset && bs != cbsOutset) needed = true;
        colors << CSSColorToName(has ? e.resolvedBorderColor(edge) : 0);
    }
    if (!needed) return;
    const bool same = colors.count(colors.front()) == colors.size();
    s.gen().GenBorderColors = same ? colors.front() : colors.join(QLatin1Char(' '));
    const TStyle::Generated* f = FallbackFigures(s, [](const TStyle::Generated& x) { return !x.GenBorderColors.isEmpty(); });
    const QString fallback = f ? f->GenBorderColors : QString();
    if (s.gen().GenBorderColors != fallback)
        out.push_back({prefix + "BorderColors", Value::makeString(s.gen().GenBorderColors.toStdString())});
}

// "<n>px" for top, right, bottom and left, or once when all are equal.
QString edgesText(const QRect& v) {
    const int t = v.top(), rt = v.right(), b = v.bottom(), l = v.left();
    auto px = [](int n) { return QString::number(n) + QStringLiteral("px"); };
    if (t == rt && t == b && t == l) return px(t);
    return px(t) + QLatin1Char(' ') + px(rt) + QLatin1Char(' ') + px(b) + QLatin1Char(' ') + px(l);
}

QRect edges(int left, int top, int right, int bottom) {
    QRect r;
    r.setCoords(left, top, right, bottom);
    return r;
}

// The nearest top-aligned sibling above (-1) or below (+1) the element.
const TplCustomPanel* topAlignedNeighbour(const TplCustomPanel& e, int direction) {
    const TControlBase* parent = e.parent();
    if (!parent) return nullptr;
    const auto& list = parent->children();
    const auto it = std::find(list.begin(), list.end(), static_cast<const TControlBase*>(&e));
    if (it == list.end()) return nullptr;
    const TplCustomPanel* best = nullptr;
    for (const TControlBase* c : list) {
        auto* s = asElementOf(c);
        if (!s || s == &e || s->align() != alTop || !s->visible()) continue;
        const bool above = s->top() < e.top() || (s->top() == e.top() && s->siblingIndex() < e.siblingIndex());
        if ((direction < 0) != above) continue;
        if (!best || (direction < 0 ? s->top() > best->top() : s->top() < best->top())) best = s;
    }
    return best;
}

// A rastered element's image holds its margins, border and padding: what the
// browser must use instead. Content placed over the image keeps its insets.
void computeNewBox(TStyle& s, TplCustomPanel& e, int r) {
    s.gen().GenPaddingSet = s.gen().GenMarginSet = s.gen().GenBorderSet = false;
    if (!r) return;
    if (e.ContentOverImage(true)) {
        s.gen().GenPadding = edges(e.inset(3), e.inset(1), e.inset(4), e.inset(2));
        s.gen().GenPaddingSet = true;
    } else if (s.stateIndex() == 0) {
        s.gen().GenPadding = edges(0, 0, 0, 0);
        s.gen().GenPaddingSet = true;
    }
    s.gen().GenMargin = edges(0, 0, 0, 0);
    if (e.align() == alTop) {
        // Margin collapsing is undone: the image already holds the margins.
        auto styleMargin = [](const TplCustomPanel& x, int edge) {
            EvaluationStyleScope scope(const_cast<TplCustomPanel*>(&x), x.GetStyle(0));
            return x.resolvedMargin(edge);
        };
        if (const TplCustomPanel* above = topAlignedNeighbour(e, -1))
            s.gen().GenMargin.setTop(-std::min(styleMargin(*above, 2), e.resolvedMargin(1)));
        if (const TplCustomPanel* below = topAlignedNeighbour(e, 1))
            s.gen().GenMargin.setBottom(-std::min(styleMargin(*below, 1), e.resolvedMargin(2)));
    }
    s.gen().GenMarginSet = true;
    s.gen().GenBorder = edges(0, 0, 0, 0);
    s.gen().GenBorderSet = true;
}

void writeNewBox(TStyle& s, TplCustomPanel& e, std::vector<Property>& out, const std::string& prefix) {
    auto write = [&](const char* name, bool TStyle::Generated::*flag, QRect TStyle::Generated::*value, auto current) {
        if (!(s.gen().*flag)) return;
        const TStyle::Generated* f = FallbackFigures(s, [flag](const TStyle::Generated& x) { return x.*flag; });
        // Without a fallback that wrote it, the value is compared with what
        // the element would get without its image.
        const QRect before = f ? f->*value : current();
        if (s.gen().*value != before)
            out.push_back({prefix + name, Value::makeString(edgesText(s.gen().*value).toStdString())});
    };
    write("NewPadding", &TStyle::Generated::GenPaddingSet, &TStyle::Generated::GenPadding,
          [&] { return edges(e.resolvedPadding(3), e.resolvedPadding(1), e.resolvedPadding(4), e.resolvedPadding(2)); });
    write("NewMargin", &TStyle::Generated::GenMarginSet, &TStyle::Generated::GenMargin,
          [&] { return edges(e.resolvedMargin(3), e.resolvedMargin(1), e.resolvedMargin(4), e.resolvedMargin(2)); });
    write("NewBorder", &TStyle::Generated::GenBorderSet, &TStyle::Generated::GenBorder, [&] {
        return edges(e.effectiveBorderWidth(3), e.effectiveBorderWidth(1), e.effectiveBorderWidth(4),
                     e.effectiveBorderWidth(2));
    });
}

// Per-state computed properties: the state's content box.
void writeStyle(const TStyle& s, std::vector<Property>& out, const std::string& prefix) {
    TplCustomPanel* e = s.ownerElement();
    if (!e || e->isLoading()) return;
    TStyle& st = const_cast<TStyle&>(s);
    const int r = reasonOf(*e);
    // Not rastered and resolving as the normal state (links' empty states):
    // every value below comes out as the normal state's, so nothing differs
    // from what the state falls back to. Its figures are the normal state's.
    if (!r && s.stateIndex() > 0 && StateResolvesAsNormal(*e, s.stateIndex())) {
        const TStyle::Generated& normal = e->style()->gen();
        TStyle::Generated& g = st.gen();
        g.GenBorderColors = normal.GenBorderColors;
        g.GenImageName.clear();
        g.GenPaddingSet = g.GenMarginSet = g.GenBorderSet = false;
        g.GenWidth = normal.GenWidth;
        g.GenHeight = normal.GenHeight;
        if (e->effectiveAnchors() & (anchorBit(akRight) | anchorBit(akBottom))) {
            g.GenRightGap = normal.GenRightGap;
            g.GenBottomGap = normal.GenBottomGap;
        }
        return;
    }
    EvaluationStyleScope scope(e, const_cast<TStyle*>(&s));
    writeFilterMarks(st, *e, out, prefix, r);
    writeBorderColors(st, *e, out, prefix);
    st.gen().GenImageName.clear();
    if (r) {
        // Pages that switch by script cannot be drawn into one image.
        if (hasPagedPageBelow(*e))
            st.gen().GenImageName = QStringLiteral("x");
        else if (ImageSink())
            RasterState(st);
        if (!st.gen().GenImageName.isEmpty())
            out.push_back({prefix + (r == rrEffects ? "Rastering" : "BGRastering"),
                           Value::makeString(st.gen().GenImageName.toStdString())});
    } else {
        writeBackgroundImage(s, *e, out, prefix);
    }
    computeNewBox(st, *e, r);
    QSize intrinsic;
    int w, h;
    if (r) {
        // The image holds margins, borders and padding; only content placed
        // over it keeps its insets.
        const QSize n = e->NaturalSize();
        w = n.width();
        h = n.height();
        if (st.gen().GenPaddingSet && !e->BoxIncludesBorder()) {
            w -= st.gen().GenPadding.left() + st.gen().GenPadding.right();
            h -= st.gen().GenPadding.top() + st.gen().GenPadding.bottom();
        }
    } else if (e->intrinsicSize(intrinsic)) {
        const QSize n = e->NaturalSize();
        w = n.width();
        h = n.height();
    } else if (e->RealAutoSize() == asXY) {
        w = h = -1;
    } else {
        w = e->width();
        h = e->height();
    }
    auto less = [&](int v, int a, int b, bool boxOnly) {
        if (v == -1) return -1;
        return boxOnly ? v - e->resolvedMargin(a) - e->resolvedMargin(b) : v - e->inset(a) - e->inset(b);
    };
    if (!r) {
        w = less(w, 3, 4, e->BoxIncludesBorder());
        h = less(h, 1, 2, e->BoxIncludesBorder());
    }
    if (e->isScrolling() && (e->ScrollBarPolicy() & sbBarsHidden)) w = h = -1;
    st.gen().GenWidth = w;
    st.gen().GenHeight = h;
    // Each state writes what differs from the state it falls back to.
    int fw = e->width(), fh = e->height();
    if (s.stateIndex() == 1 || s.stateIndex() == 2) {
        fw = e->style()->gen().GenWidth;
        fh = e->style()->gen().GenHeight;
    } else if (s.stateIndex() == 3) {
        // The preferred of over and down if it wrote its size, else the other.
        // A state style not made yet has the normal state's size: it wrote none.
        const TStyle* pref = e->ExistingStyle(e->PreferDownStyles() ? 2 : 1);
        const TStyle* other = e->ExistingStyle(e->PreferDownStyles() ? 1 : 2);
        const TStyle* base = e->style();
        auto pick = [&](int TStyle::Generated::*field) {
            const bool prefWrote = pref && pref->gen().*field != -1 && pref->gen().*field != base->gen().*field;
            const TStyle* fb = prefWrote ? pref : other;
            return fb ? fb->gen().*field : base->gen().*field;
        };
        fw = pick(&TStyle::Generated::GenWidth);
        fh = pick(&TStyle::Generated::GenHeight);
    }
    if (w != -1 && w != fw) out.push_back({prefix + "Width", Value::makeInt(w)});
    if (h != -1 && h != fh) out.push_back({prefix + "Height", Value::makeInt(h)});
    // A state of another size needs the anchoring at the right or bottom
    // written out, so the browser keeps that edge in place.
    const TAnchors an = e->effectiveAnchors();
    if (an & (anchorBit(akRight) | anchorBit(akBottom))) {
        const QSize natural = e->NaturalSize();
        st.gen().GenRightGap = natural.width();
        st.gen().GenBottomGap = natural.height();
        if (s.stateIndex() != 0) {
            if ((an & anchorBit(akRight)) && natural.width() != e->style()->gen().GenRightGap) addTrue(out, prefix, "NeedRight");
            if ((an & anchorBit(akBottom)) && natural.height() != e->style()->gen().GenBottomGap)
                addTrue(out, prefix, "NeedBottom");
        }
    }
    writeNewBox(st, *e, out, prefix);
}

struct ModeGuard {
    ModeGuard() {
        if (generationMode()) throw PlError(QStringLiteral("Generation mode is already on"));
        setGenerationMode(true);
        setElementGenerationWriter(&writeElement);
        setStyleGenerationWriter(&writeStyle);
    }
    ~ModeGuard() {
        setStyleGenerationWriter(nullptr);
        setElementGenerationWriter(nullptr);
        setGenerationMode(false);
    }
};

void relayout(TControlBase& c) {
    if (auto* e = asElementOf(&c)) e->AlignControls();
    for (TControlBase* child : c.children()) relayout(*child);
}

} // namespace

void TakeSnapshotOf(TPageContainer& doc, const std::function<void(stream::ObjectNode&&)>& root,
                    const std::function<void(const TControlBase&)>& object) {
    // Pictures are analysed first, so their size and kind go into the snapshot.
    std::function<void(TControlBase&)> analyse = [&](TControlBase& c) {
        if (auto* e = asElementOf(&c))
            for (int i = 0; i < 4; ++i)
                if (TStyle* st = e->ExistingStyle(i)) st->backgroundImage()->EnsureAnalysed();
        for (TControlBase* child : c.children()) analyse(*child);
    };
    analyse(doc);
    g_reasons.clear();
    std::function<void(TControlBase&)> reasons = [&](TControlBase& c) {
        if (auto* e = asElementOf(&c)) {
            const int r = RasterReason(*e, true);
            if (r) g_reasons.emplace(e, r);
            // The state styles written below are made: all of an element drawn
            // as images, else those resolving other than the normal state. One
            // left unmade is empty and resolves as the normal state: it writes
            // nothing, and its figures are the normal state's.
            if (e->HasStateStyles())
                for (int i = 1; i < 4; ++i)
                    if (!e->ExistingStyle(i) && (r || !StateResolvesAsNormal(*e, i))) e->GetStyle(i);
        }
        for (TControlBase* child : c.children()) reasons(*child);
    };
    reasons(doc);
    ModeGuard guard;
    // The insets found placing the elements hold while their states are written.
    const TplCustomPanel::LayoutPass pass;
    for (TControlBase* c : doc.children()) relayout(*c);
    g_switchedSize.clear();
    collectSwitchedSize(doc);
    struct Clear {
        ~Clear() {
            g_switchedSize.clear();
            g_reasons.clear();
        }
    } clear;
    root(doc.rootNode());
    for (const TControlBase* c : doc.streamedChildren()) object(*c);
}

void TakeSnapshot(TPageContainer& doc, const std::function<void(stream::ObjectNode&&)>& root,
                  const std::function<void(stream::ObjectNode&&)>& child) {
    TakeSnapshotOf(doc, root, [&](const TControlBase& c) { child(writeComponent(c)); });
}

stream::ObjectNode TakeSnapshot(TPageContainer& doc) {
    stream::ObjectNode whole;
    TakeSnapshot(doc, [&](stream::ObjectNode&& root) { whole = std::move(root); },
                 [&](stream::ObjectNode&& child) { whole.children.push_back(std::move(child)); });
    return whole;
}

} // namespace pl
