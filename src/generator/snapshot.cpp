#include "generator/snapshot.h"

#include "documents/pagecontainer.h"
#include "elements/htmlrout.h"
#include "elements/plfile.h"
#include "elements/plpagecontrol.h"
#include "generator/driver.h"
#include "generator/htmltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <set>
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
    if (auto* page = dynamic_cast<const TplPage*>(&c)) {
        if (page != &tested && page->ownDocumentPage()) return false;
        if (page->pageControl() && page->pageControl()->initiallySelected() != page) {
            bool holdsTested = false;
            for (const TControlBase* p = &tested; p; p = p->parent())
                if (p == page) holdsTested = true;
            if (!holdsTested) return false;
        }
        if ((page->htmlTop() + page->htmlHead() + page->htmlBody()).contains(QLatin1String("<?"))) return true;
    } else if (auto* e = dynamic_cast<const TplCustomPanel*>(&c)) {
        // Label text, a link's text and address, raw HTML.
        QString text;
        e->GetWideText(text);
        if (text.contains(QLatin1String("<?"))) return true;
    }
    for (const TControlBase* child : c.children())
        if (containsServerCode(*child, tested)) return true;
    return false;
}

// Elements whose size changes in the browser because a page control inside
// them switches pages of different heights by script.
std::set<const TControlBase*> g_switchedSize;

void collectSwitchedSize(const TControlBase& c) {
    if (auto* pc = dynamic_cast<const TplPageControl*>(&c); pc && pc->dynamicNavigation() && !pc->fixedHeight()) {
        for (const TControlBase* a = pc; a; a = a->parent()) {
            auto* page = dynamic_cast<const TplPage*>(a);
            if (page && !page->pageControl()) break;
            if (!dynamic_cast<const TplCustomPanel*>(a)) break;
            g_switchedSize.insert(a);
        }
    }
    for (const TControlBase* child : c.children()) collectSwitchedSize(*child);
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

// Element-level computed properties (no element is rastered yet: reason 0).
void writeElement(const TplCustomPanel& e, std::vector<Property>& out, const std::string& prefix) {
    if (EffectiveImageType(&e) == bitImage) addTrue(out, prefix, "img");
    auto* parent = dynamic_cast<const TplCustomPanel*>(e.parent());
    if (e.horizontallyCentered()) {
        int l = 0, r = 0;
        if (parent) {
            l = parent->isScrolling() ? parent->inset(3) : parent->resolvedPadding(3);
            r = parent->isScrolling() ? parent->inset(4) : parent->resolvedPadding(4);
        }
        l += e.resolvedMargin(3);
        r += e.resolvedMargin(4);
        if (l) addInt(out, prefix, "CenterLeft", l);
        if (r) addInt(out, prefix, "CenterRight", r);
    }
    const TASXY real = e.RealAutoSize();
    if (real != e.autoSizeXY())
        out.push_back({prefix + "RealAutoSizeXY", Value::makeIdent(enumInfo<TASXY>().name(real))});
    if (e.resolvedDisplay() == cdsInline) addTrue(out, prefix, "NeedBlock");
    if (!e.children().empty()) {
        const QMargins m = e.clientInsets();
        if (m.left()) addInt(out, prefix, "ClientLeft", m.left());
        if (m.top()) addInt(out, prefix, "ClientTop", m.top());
        if (m.bottom()) addInt(out, prefix, "ClientBottom", m.bottom());
        if (m.right()) addInt(out, prefix, "ClientRight", m.right());
    }
    const TAnchors a = e.effectiveAnchors();
    const int mh = e.resolvedMargin(3) + e.resolvedMargin(4), mv = e.resolvedMargin(1) + e.resolvedMargin(2);
    if (mh && (a & anchorBit(akRight)) && !(a & anchorBit(akLeft))) addInt(out, prefix, "MarginHorz", mh);
    if (mv && (a & anchorBit(akBottom)) && !(a & anchorBit(akTop))) addInt(out, prefix, "MarginVert", mv);
    if (e.StretchesWithWindow() || g_switchedSize.count(&e)) addTrue(out, prefix, "VariableSize");
    if (auto* page = dynamic_cast<const TplPage*>(&e); page && page->ownDocumentPage()) {
        const QString initial = initialProps(*page);
        if (!initial.isEmpty()) out.push_back({prefix + "InitialProps", Value::makeString(initial.toStdString())});
        if (containsServerCode(*page, *page)) addTrue(out, prefix, "IsPHP");
    }
    if (auto* file = dynamic_cast<const TplFile*>(&e)) writeFileExport(*file, out, prefix);
    if (auto* page = dynamic_cast<const TplPage*>(&e); page && page->pageControl()) {
        const TplPageControl* pc = page->pageControl();
        if (pc->activePage()) addInt(out, prefix, "HeightDiff", page->height() - pc->activePage()->height());
        if (pc->initiallySelected() == page) addTrue(out, prefix, "Selected");
    }
}

const char* stateSuffixes[] = {"_nm", "_ov", "_dn", "_od"};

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
    TplPage* root = nullptr;
    for (TControlBase* p = &e; p; p = p->parent())
        if (auto* page = dynamic_cast<TplPage*>(p)) root = page;
    const QString folder = root ? root->imageFolderName() : QStringLiteral("./");
    const QString proposed = folder + e.imageBaseName() + QLatin1String(stateSuffixes[s.stateIndex() & 3]) + ext;
    const SinkAnswer a = sinkFn(Crc32(bytes), proposed, false, QString(), false);
    if (a.name.isEmpty()) return;
    if (a.mustWrite && !writeExported(e.name(), a.name, bytes)) return;
    const_cast<TStyle&>(s).GenBackgroundUrl = a.name;
    out.push_back({prefix + "BackgroundImageUrl", Value::makeString(a.name.toStdString())});
}

TImageFormat effectiveImageFormat(const TplCustomPanel& e) {
    int hops = 0;
    for (const TplCustomPanel* u = &e; u && hops < 1000; u = u->use(), ++hops)
        if (u->imageFormat() != ifInherit) return u->imageFormat();
    return ifSimple;
}

bool isOnePixelFilter(const TLocationImage& img, const TplCustomPanel* owner) {
    return img.isSet() && img.state() == isOnePixel && owner && effectiveImageFormat(*owner) == ifSemiTransparent;
}

// A one-pixel semi-transparent picture is stretched by a filter in old
// browsers; a state with a picture of its own must switch an inherited
// filter off again. (No element is rastered yet.)
void writeFilterMarks(TStyle& s, TplCustomPanel& e, std::vector<Property>& out, const std::string& prefix) {
    TLocationImage* own = s.backgroundImage();
    if (!own->isSet()) return;
    if (isOnePixelFilter(*own, &e)) addTrue(out, prefix, "T1X1");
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
    s.GenBorderColors.clear();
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
    s.GenBorderColors = same ? colors.front() : colors.join(QLatin1Char(' '));
    QString fallback;
    const int index = s.stateIndex();
    if (index == 1 || index == 2) {
        fallback = e.style()->GenBorderColors;
    } else if (index == 3) {
        const bool preferDown = e.PreferDownStyles();
        for (int st : {preferDown ? 2 : 1, preferDown ? 1 : 2, 0})
            if (const TStyle* f = e.GetStyle(st); f && !f->GenBorderColors.isEmpty()) {
                fallback = f->GenBorderColors;
                break;
            }
    }
    if (s.GenBorderColors != fallback)
        out.push_back({prefix + "BorderColors", Value::makeString(s.GenBorderColors.toStdString())});
}

// Per-state computed properties: the state's content box.
void writeStyle(const TStyle& s, std::vector<Property>& out, const std::string& prefix) {
    TplCustomPanel* e = s.ownerElement();
    if (!e || e->isLoading()) return;
    EvaluationStyleScope scope(e, const_cast<TStyle*>(&s));
    TStyle& st = const_cast<TStyle&>(s);
    writeFilterMarks(st, *e, out, prefix);
    writeBorderColors(st, *e, out, prefix);
    writeBackgroundImage(s, *e, out, prefix);
    QSize intrinsic;
    int w, h;
    if (e->intrinsicSize(intrinsic)) {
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
    w = less(w, 3, 4, e->BoxIncludesBorder());
    h = less(h, 1, 2, e->BoxIncludesBorder());
    if (e->isScrolling() && (e->ScrollBarPolicy() & sbBarsHidden)) w = h = -1;
    st.GenWidth = w;
    st.GenHeight = h;
    // Each state writes what differs from the state it falls back to.
    int fw = e->width(), fh = e->height();
    if (s.stateIndex() == 1 || s.stateIndex() == 2) {
        fw = e->style()->GenWidth;
        fh = e->style()->GenHeight;
    } else if (s.stateIndex() == 3) {
        // The preferred of over and down if it wrote its size, else the other.
        const TStyle* pref = e->GetStyle(e->PreferDownStyles() ? 2 : 1);
        const TStyle* other = e->GetStyle(e->PreferDownStyles() ? 1 : 2);
        const TStyle* base = e->style();
        auto pick = [&](int TStyle::*field) {
            const bool prefWrote = pref && pref->*field != -1 && pref->*field != base->*field;
            const TStyle* fb = prefWrote ? pref : other;
            return fb ? fb->*field : base->*field;
        };
        fw = pick(&TStyle::GenWidth);
        fh = pick(&TStyle::GenHeight);
    }
    if (w != -1 && w != fw) out.push_back({prefix + "Width", Value::makeInt(w)});
    if (h != -1 && h != fh) out.push_back({prefix + "Height", Value::makeInt(h)});
    // A state of another size needs the anchoring at the right or bottom
    // written out, so the browser keeps that edge in place.
    const TAnchors an = e->effectiveAnchors();
    if (an & (anchorBit(akRight) | anchorBit(akBottom))) {
        const QSize natural = e->NaturalSize();
        st.GenRightGap = natural.width();
        st.GenBottomGap = natural.height();
        if (s.stateIndex() != 0) {
            if ((an & anchorBit(akRight)) && natural.width() != e->style()->GenRightGap) addTrue(out, prefix, "NeedRight");
            if ((an & anchorBit(akBottom)) && natural.height() != e->style()->GenBottomGap)
                addTrue(out, prefix, "NeedBottom");
        }
    }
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
    if (auto* e = dynamic_cast<TplCustomPanel*>(&c)) e->AlignControls();
    for (TControlBase* child : c.children()) relayout(*child);
}

} // namespace

stream::ObjectNode TakeSnapshot(TPageContainer& doc) {
    // Pictures are analysed first, so their size and kind go into the snapshot.
    std::function<void(TControlBase&)> analyse = [&](TControlBase& c) {
        if (auto* e = dynamic_cast<TplCustomPanel*>(&c))
            for (int i = 0; i < 4; ++i)
                if (TStyle* st = e->GetStyle(i)) st->backgroundImage()->EnsureAnalysed();
        for (TControlBase* child : c.children()) analyse(*child);
    };
    analyse(doc);
    ModeGuard guard;
    for (TControlBase* c : doc.children()) relayout(*c);
    g_switchedSize.clear();
    collectSwitchedSize(doc);
    struct Clear {
        ~Clear() { g_switchedSize.clear(); }
    } clear;
    return doc.toObjectNode();
}

} // namespace pl
