#include "model/resolve.h"
#include "model/rastering.h"

#include "model/messages.h"
#include "model/plpanel.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace pl {

namespace {

bool isInherited(TPropChoose p) { return propInfo(p).inherited && p != pcWhiteSpace; }

bool isFontProperty(TPropChoose p) {
    return p == pcColor || p == pcFontFamily || p == pcFontSize || p == pcFontStyle || p == pcFontWeight ||
           p == pcTextDecoration;
}

// What a walk of the cascade does after a style: go on, or end, with the
// style's answer or without one.
enum class Step { Next, Answered, Ended };

// The styles of one state along the Use chain, each given to `f` until it
// ends the walk. A kind without states ends the search in that state; one
// whose state style is not made yet has an empty one, which passes the
// search on along Use. In line, as the walks written out were: every
// resolution takes this path.
template <class F> [[gnu::always_inline]] inline Step walkChain(const TplCustomPanel* e, int state, F&& f) {
    int hops = 0;
    for (const TplCustomPanel* u = e; u && hops < 1000; u = u->use(), ++hops) {
        const TStyle* st = u->ExistingStyle(state);
        if (!st) {
            if (state == 0 || !u->HasStateStyles()) return Step::Next;
            continue;
        }
        if (const Step r = f(*st); r != Step::Next) return r;
    }
    return Step::Next;
}

// The styles asked in state `s`, in order: the state's own along Use (over
// and down: StyleOverDown first, then the preferred of down and over), then
// the normal state's. Templates ask their normal style only.
template <class F> [[gnu::always_inline]] inline Step walkStates(const TplCustomPanel* e, TState s, bool isTemplate, F&& f) {
    if (!isTemplate) {
        switch (s) {
        case hsOver:
            if (const Step r = walkChain(e, 1, f); r != Step::Next) return r;
            break;
        case hsDown:
            if (const Step r = walkChain(e, 2, f); r != Step::Next) return r;
            break;
        case hsOverDown: {
            const bool down = e->PreferDownStyles();
            for (int st : {3, down ? 2 : 1, down ? 1 : 2})
                if (const Step r = walkChain(e, st, f); r != Step::Next) return r;
            break;
        }
        case hsNormal:
            break;
        }
    }
    return walkChain(e, 0, f);
}

// One resolution run: the scratch values that accumulate across sources.
struct Resolver {
    TPropChoose prop;
    int edge;
    TCascaded& out;
    bool walking = false; // moving from the element to its ancestors
    bool stop = false;    // accumulation ended within the current element
    bool haveDecoration = false;
    bool haveListStyle = false;

    // One style: answers "defined"; accumulating properties collect instead.
    bool visit(const TStyle& st) {
        switch (prop) {
        case pcTextDecoration: {
            const TCSSTextDecorations d = st.textDecoration();
            if (!walking) {
                if (d.isEmpty()) {
                    if (!haveDecoration) out.textDecoration = {};
                    return false;
                }
                out.textDecoration = d;
                out.source = &st;
                haveDecoration = true;
                stop = true;
                return false;
            }
            if (!d.isEmpty()) {
                out.textDecoration = out.textDecoration | d.without(ctdNone);
                stop = true;
            }
            return false;
        }
        case pcListStyleType: {
            const TCSSListStyleType l = st.listStyleType();
            if (l == clsInherit) return false;
            const TplCustomPanel* owner = st.ownerElement();
            const QString name = owner ? owner->name() : QString();
            if (!haveListStyle) {
                out.listStyleType = l;
                out.source = &st;
                haveListStyle = true;
                stop = true;
                // Nested unordered lists step their bullet: keep looking outwards.
                return name != QLatin1String("ul");
            }
            if (name == QLatin1String("ul") || name == QLatin1String("ol")) {
                if (out.listStyleType == clsDisk)
                    out.listStyleType = clsCircle;
                else if (out.listStyleType == clsCircle)
                    out.listStyleType = clsSquare;
            }
            stop = true;
            return name != QLatin1String("ul");
        }
        case pcTransformationsMatrix: {
            const TTransformations* fx = st.effects();
            if (!fx->enabled()) return false;
            QTransform skew(1, fx->skewY() / 100.0, fx->skewX() / 100.0, 1, 0, 0);
            QTransform scale = QTransform::fromScale(fx->scaleX() / 100.0, fx->scaleY() / 100.0);
            QTransform rot;
            // The raster library turns by -Rotation with positive angles counter-clockwise
            // on a y-down screen; in Qt's convention that is +Rotation (clockwise).
            rot.rotate(fx->rotation());
            out.matrix = out.matrix * skew * scale * rot;
            out.totalRotation += fx->rotation();
            out.alphaFactor *= float(fx->alpha()) / 255.0f;
            out.shiftX += float(fx->shiftX());
            out.shiftY += float(fx->shiftY());
            if (!out.source) out.source = &st;
            if (!fx->useBased()) stop = true;
            return false;
        }
        default:
            return st.GetVal(prop, edge, out);
        }
    }

    // One style of the walk: an accumulating property that ended within the
    // element ends the walk without an answer.
    [[gnu::always_inline]] Step step(const TStyle& st) { return visit(st) ? Step::Answered : stop ? Step::Ended : Step::Next; }

    bool chain(const TplCustomPanel* e, int state) {
        return walkChain(e, state, [this](const TStyle& st) { return step(st); }) == Step::Answered;
    }

    bool states(const TplCustomPanel* e, TState s, bool isTemplate) {
        return walkStates(e, s, isTemplate, [this](const TStyle& st) { return step(st); }) == Step::Answered;
    }

    bool element(const TplCustomPanel* e, bool withAncestors) {
        if (e->isDestroying()) return false;
        bool handled = false;
        e->ResolveOverride(prop, edge, handled);
        if (handled) return true;
        stop = false;
        const TState s = e->evaluationStyle() ? TState(e->evaluationStyle()->stateIndex()) : e->state();
        bool defined = states(e, s, e->isTemplate());
        if (!defined && !stop)
            if (const TplCustomPanel* t = e->TypeTemplate()) defined = states(t, s, t->isTemplate());
        if (defined || !withAncestors || !isInherited(prop)) return defined;
        walking = true;
        for (const TControlBase* p = e->parent(); p && !p->isDestroying(); p = p->parent()) {
            if (auto* pe = asElementOf(p)) return element(pe, true);
            if (isFontProperty(prop)) {
                if (p->parentFont() && p->parent()) continue;
                if (fromFont(*p)) return true;
            } else if (prop == pcCursor) {
                const TCSSCursor c = cursorOf(p->cursor());
                out.sourceControl = p;
                out.source = nullptr;
                if (c != ccuInherit) {
                    out.cursor = c;
                    return true;
                }
            }
        }
        return false;
    }

    // A control's font as a style. Most text of a document ends at the one
    // font of its container, so the style of the last font asked is kept.
    static const TStyle& fontStyle(const TFont& f) {
        struct Kept {
            TColor color = 0;
            QString name;
            int height = 0, style = 0;
            std::unique_ptr<TStyle> made;
        };
        thread_local Kept kept;
        if (kept.made && kept.color == f.color() && kept.height == f.height() && kept.style == f.style() &&
            kept.name == f.name())
            return *kept.made;
        auto tmp = std::make_unique<TStyle>(nullptr, 0);
        tmp->setColor(TCSSColor(colorToRGB(f.color())));
        tmp->setFontFamily(f.name());
        // Taken wide: the smallest height a document can say has no int magnitude.
        tmp->setFontSize(QString::number(std::min<qint64>(std::abs(qint64(f.height())), INT_MAX)));
        tmp->setFontStyle((f.style() & (1 << fsItalic)) ? cfsItalic : cfsNormal);
        tmp->setFontWeight((f.style() & (1 << fsBold)) ? cfwBold : cfwNormal);
        TCSSTextDecorations d;
        if (f.style() & (1 << fsUnderline)) d = d.with(ctdUnderline);
        if (f.style() & (1 << fsStrikeOut)) d = d.with(ctdLineThrough);
        tmp->setTextDecoration(d);
        kept = {f.color(), f.name(), f.height(), f.style(), std::move(tmp)};
        return *kept.made;
    }

    bool fromFont(const TControlBase& c) {
        const TStyle& tmp = fontStyle(*c.font());
        const void* before = out.source;
        stop = false;
        const bool defined = visit(tmp);
        // An accumulated decoration is never "defined": the element's own
        // style, if any, stays the source.
        if (defined) {
            out.source = nullptr;
            out.sourceControl = &c;
        } else {
            out.source = before;
        }
        return defined;
    }

    static TCSSCursor cursorOf(int cursor) {
        switch (cursor) {
        case 0: return ccuInherit;   // the platform default
        case -2: return ccuDefault;  // arrow
        case -3: return ccuCrosshair;
        case -21: return ccuPointer; // hand
        case -22: return ccuMove;    // size all
        case -9: return ccuEResize;  // size west-east
        case -6: return ccuNeResize; // size north-east/south-west
        case -8: return ccuNwResize; // size north-west/south-east
        case -7: return ccuNResize;  // size north-south
        case -4: return ccuText;
        case -11: return ccuWait;
        case -20: return ccuHelp;
        default: return ccuAuto;
        }
    }
};

} // namespace

bool ResolveCSS(const TplCustomPanel* element, TPropChoose prop, int edge, bool withAncestors, TCascaded& out) {
    out.source = nullptr;
    out.sourceControl = nullptr;
    if (!element) return false;
    if (int(prop) >= 40) {
        showDiagnostic(QStringLiteral("TStyle.GetVal errornoues"));
        return false;
    }
    Resolver r{prop, edge, out};
    return r.element(element, withAncestors);
}

bool StateResolvesAsNormal(const TplCustomPanel& element, int stateIndex) {
    // As Resolver::states reads them: a missing style ends its chain, an
    // empty one passes the search on along Use; both leave it to the normal
    // state. Templates read their normal style only.
    auto chainEmpty = [](const TplCustomPanel* e, int state) {
        int hops = 0;
        for (const TplCustomPanel* u = e; u && hops < 1000; u = u->use(), ++hops) {
            const TStyle* st = u->ExistingStyle(state);
            if (!st) {
                if (!u->HasStateStyles()) return true;
                continue; // not made yet: empty
            }
            if (!st->definesNothing()) return false;
        }
        return true;
    };
    auto statesEmpty = [&](const TplCustomPanel* e) {
        if (e->isTemplate()) return true;
        switch (stateIndex) {
        case 0: return true;
        case 1:
        case 2: return chainEmpty(e, stateIndex);
        case 3: return chainEmpty(e, 3) && chainEmpty(e, 1) && chainEmpty(e, 2);
        default: return false;
        }
    };
    if (!statesEmpty(&element)) return false;
    const TplCustomPanel* t = element.TypeTemplate();
    return !t || statesEmpty(t);
}

bool QueryStyleChain(const TplCustomPanel* element, int stateIndex, TPropChoose prop, int edge, TCascaded& out) {
    Resolver r{prop, edge, out};
    return r.chain(element, stateIndex);
}

void SetEvaluationStyle(TplCustomPanel* element, TStyle* style, bool quiet) {
    Q_ASSERT_X((style != nullptr) == (element->m_evalStyle == nullptr), "plPanel", "evaluation style nesting");
    TStyle* changed = style ? style : element->m_evalStyle;
    element->m_evalStyle = style;
    if (!quiet && changed)
        element->EvaluationStyleChanged(changed->stateIndex() != int(element->state()) && element->HandlesHover());
}

EvaluationStyleScope::EvaluationStyleScope(TplCustomPanel* element, TStyle* style, bool quiet)
    : m_element(element), m_quiet(quiet) {
    SetEvaluationStyle(element, style, quiet);
}
EvaluationStyleScope::~EvaluationStyleScope() { SetEvaluationStyle(m_element, nullptr, m_quiet); }

AccumulatedTransformation AccumulateTransformation(const TplCustomPanel* element) {
    TCascaded c;
    ResolveCSS(element, pcTransformationsMatrix, 0, false, c);
    return {c.matrix, c.totalRotation, c.alphaFactor, c.shiftX, c.shiftY};
}

// ---- resolved-value accessors

namespace {
template <class T, class F> T resolved(const TplCustomPanel* e, TPropChoose p, int edge, T def, F pick) {
    TCascaded c;
    return ResolveCSS(e, p, edge, true, c) ? T(pick(c)) : def;
}

// A resolved length: styles may say more than any page holds (ems of huge
// numbers, lengths near the int range); it is held to the geometry range so
// that the insets and sizes made of a few of them stay within an int.
int roundHalfEven(double v) {
    if (std::isnan(v)) return 0;
    return int(std::clamp(std::nearbyint(v), -double(GeometryLimit), double(GeometryLimit)));
}
int geometryLength(const TCascaded& c) { return ClampGeometry(c.length); }

// An embedded picture is the graphic's class name (a length byte and the
// name) followed by the graphic's file; the file's signature names the format.
QString pictureExtension(const QByteArray& data) {
    if (data.isEmpty()) return QString();
    const QByteArray file = data.mid(1 + quint8(data[0]));
    static const struct {
        QByteArrayView magic;
        const char* extension;
    } formats[] = {
        {"\x89PNG", "PNG"}, {"\xFF\xD8\xFF", "JPG"}, {"GIF8", "GIF"},
        {"BM", "BMP"},      {QByteArrayView("\0\0\1\0", 4), "ICO"},
    };
    for (const auto& f : formats)
        if (file.startsWith(f.magic)) return QString::fromLatin1(f.extension);
    return QString();
}

bool isListName(const QString& n) {
    return n == QLatin1String("ul") || n == QLatin1String("ol") || n == QLatin1String("menu") ||
           n == QLatin1String("dir");
}

// The margin in pixels of an element whose cascade answered `found` (none:
// nothing). In line: sizing asks for margins at every step, also outside
// layout passes, where a call of its own costs a good part of the answer.
[[gnu::always_inline]] inline int marginPixels(const TplCustomPanel& e, const TCascaded* found, int edge) {
    int px = 0;
    if (found) {
        try {
            px = roundHalfEven(EmLengthToPixels(found->margin, const_cast<TplCustomPanel&>(e).FontSizePx()));
        } catch (const PlError&) {
            px = 0;
        }
    }
    if (isListName(e.name()))
        for (const TControlBase* p = e.parent(); p; p = p->parent())
            if (asElementOf(p) && isListName(p->name())) {
                px = 0;
                break;
            }
    if (e.isTemplate()) px += 3;
    e.AdjustMargin(px, edge);
    return px;
}

// The styles that a property which neither inherits nor accumulates is
// asked of, in the order Resolver::element asks them: the state's styles
// along Use, the normal state's, then the same of the kind's template. The
// first that defines the property answers. Not `complete` when there are
// more than are kept here (a long Use chain).
class CascadeStyles {
public:
    explicit CascadeStyles(const TplCustomPanel& e) {
        if (e.isDestroying()) return;
        const TState s = e.evaluationStyle() ? TState(e.evaluationStyle()->stateIndex()) : e.state();
        auto add = [this](const TStyle& st) {
            if (m_count == Most) {
                m_complete = false;
                return Step::Ended;
            }
            m_styles[m_count++] = &st;
            return Step::Next;
        };
        walkStates(&e, s, e.isTemplate(), add);
        if (const TplCustomPanel* t = e.TypeTemplate()) walkStates(t, s, t->isTemplate(), add);
    }
    // Whether the list answers each of `props` on the four edges as the
    // resolver would: not for an element going away or one that answers a
    // property itself, nor when the list is not complete.
    bool answers(const TplCustomPanel& e, std::initializer_list<TPropChoose> props) const {
        if (!m_complete || e.isDestroying()) return false;
        for (TPropChoose p : props)
            for (int k = 1; k <= 4; ++k) {
                bool handled = false;
                e.ResolveOverride(p, k, handled);
                if (handled) return false;
            }
        return true;
    }
    bool find(TPropChoose prop, int edge, TCascaded& out) const {
        for (int i = 0; i < m_count; ++i)
            if (m_styles[i]->GetVal(prop, edge, out)) return true;
        return false;
    }

private:
    static constexpr int Most = 32;
    const TStyle* m_styles[Most];
    int m_count = 0;
    bool m_complete = true;
};
} // namespace

int TplCustomPanel::resolvedMargin(int edge) const {
    TCascaded c;
    const bool found = ResolveCSS(this, pcMargin, edge, true, c);
    return marginPixels(*this, found ? &c : nullptr, edge);
}

BoxEdges ResolveBoxEdges(const TplCustomPanel& e, unsigned parts) {
    BoxEdges b;
    const CascadeStyles cascade(e);
    // None of these inherits or accumulates, so the list above answers them
    // all; where it cannot, they are asked one by one.
    const bool together = cascade.answers(e, {pcMargin, pcBorderStyle, pcBorderWidth, pcPadding});
    TCascaded c;
    for (int k = 1; k <= 4; ++k) {
        if (parts & BoxEdges::Margin)
            b.margin[k] = together ? marginPixels(e, cascade.find(pcMargin, k, c) ? &c : nullptr, k) : e.resolvedMargin(k);
        if (parts & BoxEdges::Border) {
            if (!together) {
                b.border[k] = e.effectiveBorderWidth(k);
            } else {
                const TCSSBorderStyle style = cascade.find(pcBorderStyle, k, c) ? c.borderStyle : cbsNone;
                if (style != cbsNone && style != cbsHidden) b.border[k] = cascade.find(pcBorderWidth, k, c) ? geometryLength(c) : 1;
            }
        }
        if (parts & BoxEdges::Padding)
            b.padding[k] = together ? (cascade.find(pcPadding, k, c) ? geometryLength(c) : 0) : e.resolvedPadding(k);
    }
    return b;
}

int TplCustomPanel::resolvedPadding(int edge) const {
    return resolved<int>(this, pcPadding, edge, 0, geometryLength);
}
int TplCustomPanel::resolvedBorderWidth(int edge) const {
    return resolved<int>(this, pcBorderWidth, edge, 1, geometryLength);
}
TCSSBorderStyle TplCustomPanel::resolvedBorderStyle(int edge) const {
    return resolved<TCSSBorderStyle>(this, pcBorderStyle, edge, cbsNone,
                                     [](const TCascaded& c) { return c.borderStyle; });
}
int TplCustomPanel::effectiveBorderWidth(int edge) const {
    const TCSSBorderStyle s = resolvedBorderStyle(edge);
    return (s == cbsNone || s == cbsHidden) ? 0 : resolvedBorderWidth(edge);
}
TCSSColor TplCustomPanel::resolvedBorderColor(int edge) const {
    return resolved<TCSSColor>(this, pcBorderColor, edge, 0, [](const TCascaded& c) { return c.color; });
}
bool TplCustomPanel::hasBorderColor(int edge) const {
    TCascaded c;
    return ResolveCSS(this, pcBorderColor, edge, true, c);
}
bool TplCustomPanel::resolvedRadius(int corner, int& h, int& v) const {
    h = v = 0;
    TCascaded c;
    if (!ResolveCSS(this, pcBorderRadius, corner, true, c)) return false;
    bool two = false;
    if (!ParseRadiusPair(c.borderRadius, h, v, two)) {
        h = v = 0;
        return false;
    }
    return h > 0 || v > 0;
}
bool TplCustomPanel::hasRoundedCorners() const {
    // The radius neither inherits nor accumulates: one walk of the cascade
    // answers the four corners, unless the element answers one itself.
    const CascadeStyles cascade(*this);
    int h, v;
    if (!cascade.answers(*this, {pcBorderRadius})) {
        for (int k = 1; k <= 4; ++k)
            if (resolvedRadius(k, h, v)) return true;
        return false;
    }
    TCascaded c;
    bool two = false;
    for (int k = 1; k <= 4; ++k)
        if (cascade.find(pcBorderRadius, k, c) && ParseRadiusPair(c.borderRadius, h, v, two) && (h > 0 || v > 0))
            return true;
    return false;
}
TCSSColor TplCustomPanel::resolvedColor() const {
    return resolved<TCSSColor>(this, pcColor, 0, 0, [](const TCascaded& c) { return c.color; });
}
TCSSColor TplCustomPanel::resolvedBackgroundColor() const {
    TCSSColor c = resolved<TCSSColor>(this, pcBackgroundColor, 0, CSSColorTransparent,
                                      [](const TCascaded& x) { return x.color; });
    AdjustBackgroundColor(c);
    return c;
}
const TLocationImage* TplCustomPanel::resolvedBackgroundImage() const {
    return resolved<const TLocationImage*>(this, pcBackgroundImage, 0, nullptr,
                                           [](const TCascaded& c) { return c.image; });
}
TCSSBackgroundRepeat TplCustomPanel::resolvedBackgroundRepeat() const {
    return resolved<TCSSBackgroundRepeat>(this, pcBackgroundRepeat, 0, cbrRepeat,
                                          [](const TCascaded& c) { return c.backgroundRepeat; });
}
TCSSBackgroundAttachment TplCustomPanel::resolvedBackgroundAttachment() const {
    return resolved<TCSSBackgroundAttachment>(this, pcBackgroundAttachment, 0, cbaScroll,
                                              [](const TCascaded& c) { return c.backgroundAttachment; });
}
QString TplCustomPanel::resolvedBackgroundPosition() const {
    return resolved<QString>(this, pcBackgroundPosition, 0, QString(),
                             [](const TCascaded& c) { return c.backgroundPosition; });
}
TCSSDisplay TplCustomPanel::resolvedDisplay() const {
    return resolved<TCSSDisplay>(this, pcDisplay, 0, cdsInline, [](const TCascaded& c) { return c.display; });
}
bool TplCustomPanel::cssVisible() const {
    return resolved<TCSSVisibility>(this, pcVisibility, 0, cviVisible,
                                    [](const TCascaded& c) { return c.visibility; }) != cviHidden;
}
TCSSCursor TplCustomPanel::resolvedCursor() const {
    return resolved<TCSSCursor>(this, pcCursor, 0, ccuAuto, [](const TCascaded& c) { return c.cursor; });
}
TCSSDirection TplCustomPanel::resolvedDirection() const {
    return resolved<TCSSDirection>(this, pcDirection, 0, cdiLtr, [](const TCascaded& c) { return c.direction; });
}
QString TplCustomPanel::resolvedFontFamily() const {
    return resolved<QString>(this, pcFontFamily, 0, QString(), [](const TCascaded& c) { return c.fontFamily; });
}
QString TplCustomPanel::installedFontFamily() const { return FontFamilyToInstalled(resolvedFontFamily()); }
QString TplCustomPanel::resolvedFontSize() const {
    return resolved<QString>(this, pcFontSize, 0, QString(), [](const TCascaded& c) { return c.fontSize; });
}
TCSSFontWeight TplCustomPanel::resolvedFontWeight() const {
    return resolved<TCSSFontWeight>(this, pcFontWeight, 0, cfwInherit,
                                    [](const TCascaded& c) { return c.fontWeight; });
}
TCSSFontStyle TplCustomPanel::resolvedFontStyle() const {
    return resolved<TCSSFontStyle>(this, pcFontStyle, 0, cfsInherit, [](const TCascaded& c) { return c.fontStyle; });
}
TCSSFontVariant TplCustomPanel::resolvedFontVariant() const {
    return resolved<TCSSFontVariant>(this, pcFontVariant, 0, cfvNormal,
                                     [](const TCascaded& c) { return c.fontVariant; });
}
TCSSListStyleType TplCustomPanel::resolvedListStyleType() const {
    TCascaded c;
    ResolveCSS(this, pcListStyleType, 0, true, c);
    return c.listStyleType;
}
int TplCustomPanel::resolvedZIndex() const {
    return resolved<int>(this, pcZIndex, 0, 0, [](const TCascaded& c) { return c.zIndex; });
}
// Sizing asks these at every step of a layout: a pass holds them.
int TplCustomPanel::resolvedMinWidth() const {
    return HoldValue<int>(
        *this, HeldValues::MinWidth, [](HeldValues& h) -> int& { return h.minWidth; },
        [&] { return resolved<int>(this, pcMinWidth, 0, 0, geometryLength); });
}
int TplCustomPanel::resolvedMinHeight() const {
    return HoldValue<int>(
        *this, HeldValues::MinHeight, [](HeldValues& h) -> int& { return h.minHeight; },
        [&] { return resolved<int>(this, pcMinHeight, 0, 0, geometryLength); });
}
const TTransformations* TplCustomPanel::resolvedEffects() const {
    if (!EffectsMayRaster()) return nullptr;
    return HoldValue<const TTransformations*>(
        *this, HeldValues::Effects, [](HeldValues& h) -> const TTransformations*& { return h.effects; }, [&] {
            return resolved<const TTransformations*>(this, pcEffects, 0, nullptr,
                                                     [](const TCascaded& c) { return c.transformations; });
        });
}

// ---- the style report

QString ResolvedValueText(TPropChoose p, const TCascaded& c) {
    auto withPx = [](const QString& s) {
        return (!s.isEmpty() && s.back().isDigit()) ? s + QStringLiteral("px") : s;
    };
    switch (p) {
    case pcAntiAliasing: return QStringLiteral("(yes)");
    case pcBackgroundAttachment: return CSSKeyword(c.backgroundAttachment);
    case pcBackgroundColor:
    case pcBorderColor:
    case pcColor: return CSSColorToText(c.color);
    case pcBackgroundImage:
        if (!c.image) return QString();
        if (!c.image->path().isEmpty()) return QLatin1Char('(') + c.image->path() + QLatin1Char(')');
        if (const QString ext = pictureExtension(c.image->pictureData()); !ext.isEmpty())
            return QStringLiteral("(%1 image)").arg(ext);
        return QStringLiteral("(image)");
    case pcBackgroundPosition: return c.backgroundPosition;
    case pcBackgroundRepeat: return CSSKeyword(c.backgroundRepeat);
    case pcBorderRadius: return c.borderRadius;
    case pcBorderWidth:
    case pcPadding:
    case pcMinWidth:
    case pcMinHeight: return QString::number(c.length) + QStringLiteral("px");
    case pcBorderStyle: return CSSKeyword(c.borderStyle);
    case pcContentAfter: return c.contentAfter;
    case pcContentBefore: return c.contentBefore;
    case pcCursor: return CSSKeyword(c.cursor);
    case pcDirection: return CSSKeyword(c.direction);
    case pcDisplay: return CSSKeyword(c.display);
    case pcEffects: return QStringLiteral("(defined)");
    case pcFontFamily: return c.fontFamily;
    case pcFontSize: return withPx(c.fontSize);
    case pcFontStyle: return CSSKeyword(c.fontStyle);
    case pcFontVariant: return CSSKeyword(c.fontVariant);
    case pcFontWeight: return CSSKeyword(c.fontWeight);
    case pcLetterSpacing: return withPx(c.letterSpacing);
    case pcLineHeight: return withPx(c.lineHeight);
    case pcListStyleType: return CSSKeyword(c.listStyleType);
    case pcMargin: return c.margin;
    case pcTextAlign: return CSSKeyword(c.textAlign);
    case pcTextDecoration: return CSSKeyword(c.textDecoration);
    case pcTextIndent: return c.textIndent;
    case pcTextTransform: return CSSKeyword(c.textTransform);
    case pcTransformationsMatrix: return QStringLiteral("(defined)");
    case pcVerticalAlign: return withPx(c.verticalAlign);
    case pcVisibility: return CSSKeyword(c.visibility);
    case pcWhiteSpace: return CSSKeyword(c.whiteSpace);
    case pcWordSpacing: return withPx(c.wordSpacing);
    case pcZIndex: return QString::number(c.zIndex);
    case pcOther: return c.other;
    }
    return QString();
}

QString StyleReport(TStyle& style) {
    TplCustomPanel* e = style.ownerElement();
    if (!e) return QString();
    static const char* stateNames[] = {"Style", "StyleOver", "StyleDown", "StyleOverDown"};
    QStringList own, byUse, byParents, byType;
    {
        EvaluationStyleScope scope(e, &style);
        for (int pi = 0; pi < 40; ++pi) {
            const TPropChoose p = TPropChoose(pi);
            const bool edgeWise = p == pcBorderColor || p == pcBorderRadius || p == pcBorderWidth ||
                                  p == pcBorderStyle || p == pcMargin || p == pcPadding;
            for (int k = edgeWise ? 1 : 0; k <= (edgeWise ? 4 : 0); ++k) {
                TCascaded c;
                const bool defined = ResolveCSS(e, p, k, true, c);
                if (!defined && !c.source && !c.sourceControl) continue;
                if (p == pcCursor && c.sourceControl && c.cursor == ccuInherit) continue;
                QString line = CSSPropertyName(p, k) + QLatin1Char(':') + ResolvedValueText(p, c);
                QStringList* group = &byParents;
                if (c.source) {
                    const TStyle* src = static_cast<const TStyle*>(c.source);
                    const TplCustomPanel* owner = src->ownerElement();
                    line = line.leftJustified(30, QLatin1Char(' ')) + QStringLiteral("  (by ") +
                           (owner ? owner->name() : QString()) + QLatin1Char('.') +
                           QString::fromLatin1(stateNames[src->stateIndex() & 3]) + QLatin1Char(')');
                    if (owner == e)
                        group = &own;
                    else {
                        bool inChain = false;
                        int hops = 0;
                        for (const TplCustomPanel* u = e->use(); u && hops < 1000; u = u->use(), ++hops)
                            if (u == owner) inChain = true;
                        if (inChain)
                            group = &byUse;
                        else if (owner && (owner->isTemplate() || owner->owner() != e->owner()))
                            group = &byType;
                    }
                } else if (c.sourceControl) {
                    const TControlBase* ctl = c.sourceControl;
                    line = line.leftJustified(30, QLatin1Char(' ')) +
                           (ctl->parent() ? QStringLiteral("  (by ") + ctl->name() + QLatin1Char(')')
                                          : QStringLiteral("  (by default)"));
                }
                group->append(line);
            }
        }
    }
    QStringList out;
    out << QStringLiteral("Defined styles:");
    if (own.isEmpty())
        out << QStringLiteral("no self defined styles");
    else
        out << own;
    out << QString();
    auto section = [&](const char* heading, const QStringList& lines) {
        if (lines.isEmpty()) return;
        out << QString::fromLatin1(heading) << lines << QString();
    };
    section("Inherited styles by \"Use\" element:", byUse);
    section("Inherited styles by parent elements:", byParents);
    section("Styles defined by element type:", byType);
    if (!style.gen().GenImageName.isEmpty()) out << QStringLiteral("Generated image: ") + style.gen().GenImageName << QString();
    QStringList extra;
    e->AddStyleReport(extra);
    out << extra;
    out << QStringLiteral("Uses:");
    if (e->use()) out << e->use()->name();
    out << QString() << QStringLiteral("Used by:");
    for (const TplCustomPanel* u : e->usedBy()) out << u->name();
    out << QString() << QStringLiteral("Inline used by:");
    for (const TplCustomPanel* u : e->inlineUsedBy()) out << u->name();
    out << QString();
    if (const int reason = RasterReason(*e, false))
        out << QStringLiteral("Object is rastered because of ") + RasterReasonText(reason) << QString();
    return out.join(QLatin1Char('\n'));
}

} // namespace pl
