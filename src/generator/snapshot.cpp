#include "generator/snapshot.h"

#include "documents/pagecontainer.h"
#include "elements/plpagecontrol.h"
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

TImageType effectiveImageType(const TplCustomPanel& e) {
    if (e.isScrolling()) return bitTile;
    int hops = 0;
    for (const TplCustomPanel* u = &e; u && hops < 1000; u = u->use(), ++hops)
        if (u->imageType() != bitInherit) return u->imageType();
    return bitInherit;
}

// Element-level computed properties (no element is rastered yet: reason 0).
void writeElement(const TplCustomPanel& e, std::vector<Property>& out, const std::string& prefix) {
    if (effectiveImageType(e) == bitImage) addTrue(out, prefix, "img");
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
    if (e.StretchesWithWindow()) addTrue(out, prefix, "VariableSize");
    if (auto* page = dynamic_cast<const TplPage*>(&e); page && page->pageControl()) {
        const TplPageControl* pc = page->pageControl();
        if (pc->activePage()) addInt(out, prefix, "HeightDiff", page->height() - pc->activePage()->height());
        if (pc->initiallySelected() == page) addTrue(out, prefix, "Selected");
    }
}

// Per-state computed properties: the state's content box.
void writeStyle(const TStyle& s, std::vector<Property>& out, const std::string& prefix) {
    TplCustomPanel* e = s.ownerElement();
    if (!e || e->isLoading()) return;
    EvaluationStyleScope scope(e, const_cast<TStyle*>(&s));
    TStyle& st = const_cast<TStyle&>(s);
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
        const TStyle* pref = e->GetStyle(e->PreferDownStyles() ? 2 : 1);
        const TStyle* other = e->GetStyle(e->PreferDownStyles() ? 1 : 2);
        const TStyle* fb = pref ? pref : other;
        fw = fb ? fb->GenWidth : e->style()->GenWidth;
        fh = fb ? fb->GenHeight : e->style()->GenHeight;
    }
    if (w != -1 && w != fw) out.push_back({prefix + "Width", Value::makeInt(w)});
    if (h != -1 && h != fh) out.push_back({prefix + "Height", Value::makeInt(h)});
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
    ModeGuard guard;
    for (TControlBase* c : doc.children()) relayout(*c);
    return doc.toObjectNode();
}

} // namespace pl
