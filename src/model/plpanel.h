// The element base: every page element derives from TplCustomPanel.
#pragma once

#include "model/style.h"
#include "platform/control.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <QMargins>

class QPainter;
class QImage;

namespace pl {

class TplCustomPanel;
struct TPaintCaches;

// What another element refers to (Use, label references): the element and its name.
using ICon = TplCustomPanel;

// Scroll bar parts under the mouse.
enum TScrollPart : std::uint8_t {
    spNone = 0,
    spUpArrow = 1,
    spDownArrow = 2,
    spVertThumb = 3,
    spTrackAbove = 4,
    spTrackBelow = 5,
    spLeftArrow = 6,
    spRightArrow = 7,
    spHorzThumb = 8,
    spTrackLeft = 9,
    spTrackRight = 10,
    spVertButton = 15, // the vertical strip of a drop-down list
};
enum TTrackPhase : std::uint8_t { tpBegin, tpMove, tpRepeat, tpEnd };

// What an element kind allows of its own scroll bars.
enum TScrollPolicy : std::uint8_t {
    sbAlwaysVertical = 1,
    sbAlwaysHorizontal = 2,
    sbNeverVertical = 4,
    sbNeverHorizontal = 8,
    sbBarsInFrame = 16,
    sbBarsHidden = 32, // not part of the layout
    sbVerticalButton = 64,
};

constexpr int ScrollBarThickness = 16;

// Placement of the track and thumb along one bar.
struct TBarGeometry {
    int trackStart = 0, trackLength = 0, thumbOffset = 0, thumbLength = 0;
};
TBarGeometry BarGeometry(int length, int content, int viewport, int position);

struct TScrollState {
    int h = 0, v = 0;                                   // positions
    int contentW = 0, contentH = 0, viewW = 0, viewH = 0; // ranges
    bool hBar = false, vBar = false;
};

// Process-wide: set while a page is written as a generation snapshot.
bool generationMode();
void setGenerationMode(bool on);

// Writes the computed properties an element adds to a generation snapshot;
// installed by the generator.
using ElementGenerationWriter = void (*)(const TplCustomPanel&, std::vector<stream::Property>&,
                                         const std::string& prefix);
void setElementGenerationWriter(ElementGenerationWriter w);

class TplCustomPanel : public TControlBase {
public:
    TplCustomPanel();
    ~TplCustomPanel() override;

    std::string_view className() const override { return "TplCustomPanel"; }
    TplCustomPanel* asElement() override { return this; }
    const TplCustomPanel* asElement() const override { return this; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;

    // ---- State styles
    // The style of a state; a kind with mouse states makes a state's style
    // on first use (until then it is empty), others have none (null).
    TStyle* GetStyle(int index) const {
        TStyle* s = m_styles[std::size_t(index)].get();
        return s || index == 0 || !m_hasStateStyles ? s : makeStateStyle(index);
    }
    // The style as it stands, made or not: readers that take a missing state
    // style of a kind with states as the empty one it would be, and make none.
    TStyle* ExistingStyle(int index) const { return m_styles[std::size_t(index)].get(); }
    bool HasStateStyles() const { return m_hasStateStyles; }
    void SetStyle(int index, const TStyle* source); // assigns into the slot when it exists
    TStyle* style() { return m_styles[0].get(); }
    TStyle* ActiveStyle();
    TState state() const { return m_state; }
    bool mouseInside() const { return m_mouseInside; }
    void setMouseInside(bool v) { m_mouseInside = v; }
    TStyle* evaluationStyle() const { return m_evalStyle; }

    // ---- Use references
    TplCustomPanel* use() const { return m_use; }
    void SetUse(TplCustomPanel* element);
    const std::vector<TplCustomPanel*>& usedBy() const { return m_usedBy; }
    const std::vector<TplCustomPanel*>& inlineUsedBy() const { return m_inlineUsedBy; }
    void addInlineUser(TplCustomPanel* e);
    // Elements that point at this one (link targets); they are told through
    // ReplaceReference(this, nullptr, true) when it goes.
    void addTargeter(TplCustomPanel* e);
    void removeTargeter(TplCustomPanel* e);
    const std::vector<TplCustomPanel*>& targetedBy() const { return m_targetedBy; }
    // Computes the mouse state again (after targets, pages or menus changed).
    void RecomputeState();
    void removeInlineUser(TplCustomPanel* e);
    QString pendingUse() const { return m_pendingUse; }
    void setPendingUse(const QString& name) { m_pendingUse = name; }
    // The Use property as a name (reading stores it as pending; resolved after loading).
    QString useName() const;
    void setUseName(const QString& name);

    // ---- Element properties
    QString tooltip() const { return m_tooltip; }
    void setTooltip(const QString& t) { m_tooltip = t; }
    QString htmlAttributes() const { return m_htmlAttributes; }
    void setHtmlAttributes(const QString& t) { m_htmlAttributes = t; }
    TImageType imageType() const { return m_imageType; }
    void setImageType(TImageType t);
    TImageFormat imageFormat() const { return m_imageFormat; }
    void setImageFormat(TImageFormat f) { m_imageFormat = f; }
    TASXY autoSizeXY() const { return m_autoSizeXY; }
    int right() const { return m_right; }
    void setRight(int v); // stores and re-applies the anchors
    int bottom() const { return m_bottom; }
    void setBottom(int v);
    bool isTemplate() const { return m_template; }
    void setTemplate(bool v) { m_template = v; }
    bool isScrolling() const { return m_scrolling; }
    void setScrolling(bool v) { m_scrolling = v; }
    bool transparent() const;
    void setTransparent(bool v);

    // ---- Resolved values: the state styles, the Use chain, the type
    // template, the ancestors for inherited properties, then the defaults.
    int resolvedMargin(int edge) const; // pixels
    int resolvedPadding(int edge) const;
    int resolvedBorderWidth(int edge) const;  // as resolved, default 1
    int effectiveBorderWidth(int edge) const; // 0 while the style is none or hidden
    TCSSBorderStyle resolvedBorderStyle(int edge) const;
    TCSSColor resolvedBorderColor(int edge) const;
    bool hasBorderColor(int edge) const;
    // Corner 1 top-left, 2 bottom-right, 3 bottom-left, 4 top-right.
    bool resolvedRadius(int corner, int& horizontal, int& vertical) const;
    bool hasRoundedCorners() const;
    TCSSColor resolvedColor() const;
    TCSSColor resolvedBackgroundColor() const;
    const TLocationImage* resolvedBackgroundImage() const;
    TCSSBackgroundRepeat resolvedBackgroundRepeat() const;
    TCSSBackgroundAttachment resolvedBackgroundAttachment() const;
    QString resolvedBackgroundPosition() const;
    TCSSDisplay resolvedDisplay() const;
    bool cssVisible() const; // visibility does not resolve to hidden
    TCSSCursor resolvedCursor() const;
    TCSSDirection resolvedDirection() const;
    QString resolvedFontFamily() const;
    QString installedFontFamily() const;
    QString resolvedFontSize() const;
    TCSSFontWeight resolvedFontWeight() const;
    TCSSFontStyle resolvedFontStyle() const;
    TCSSFontVariant resolvedFontVariant() const;
    TCSSListStyleType resolvedListStyleType() const;
    int resolvedZIndex() const;
    int resolvedMinWidth() const;
    int resolvedMinHeight() const;
    // Enabled effects, for element kinds that may be rastered.
    const TTransformations* resolvedEffects() const;

    // Derived values and setters (property panel, font buttons). A setter
    // first drops the own value and sets it only when the derived value still
    // differs from the request.
    bool bold() const;
    void setBold(bool v);
    bool italic() const;
    void setItalic(bool v);
    TCSSTextDecorations decorations() const; // accumulated along the styles and ancestors
    bool underline() const { return decorations().contains(ctdUnderline); }
    bool overline() const { return decorations().contains(ctdOverline); }
    bool lineThrough() const { return decorations().contains(ctdLineThrough); }
    bool blink() const { return decorations().contains(ctdBlink); }
    void setDecorations(bool underline, bool overline, bool lineThrough, bool blink);
    TCSSColor textColor() const;
    void setTextColor(TCSSColor c);
    QString fontFamilyValue() const;
    void setFontFamilyValue(const QString& family);
    QString fontSizeValue() const;
    void setFontSizeValue(const QString& size);
    bool derivedValue(TPropChoose prop, TCascaded& out) const;

    // ---- Box model and layout (the bounds are the margin box)
    QRect ClientRect() const { return QRect(0, 0, width(), height()); }
    // Margin + effective border + padding of one edge (1 top, 2 bottom, 3 left, 4 right).
    int inset(int edge) const;
    // While one lives (the reader placing a document's elements, generation
    // placing them all again and writing their states, a build doing both),
    // each element's insets (and the other held values below) are resolved
    // once per state instead of at every step of its layout; a style, Use,
    // parent or name that changes meanwhile starts them over. Elements being
    // made or read are not held.
    class LayoutPass {
    public:
        LayoutPass() { ++s_layoutPasses; }
        ~LayoutPass() {
            if (--s_layoutPasses == 0) ++s_heldRound;
        }
        LayoutPass(const LayoutPass&) = delete;
        LayoutPass& operator=(const LayoutPass&) = delete;
    };
    // Resolved insets are stale from here on.
    static void InsetsChanged() { ++s_heldRound; }
    // Values of the box resolved in a layout pass, for one round and state:
    // the insets and what sizing asks at every step (minimum sizes, effects).
    struct HeldValues {
        enum Slot : std::uint8_t { MinWidth = 5, MinHeight = 6, Effects = 7 }; // 1 to 4: the insets' edges
        std::uint64_t round = 0;
        TState state = hsNormal;
        std::uint8_t evaluated = 0; // the state the styles were read in
        std::uint8_t known = 0;     // a bit per slot
        int inset[4] = {};
        int minWidth = 0, minHeight = 0;
        const TTransformations* effects = nullptr;
    };
    // The element's held values for this round and state, emptied when
    // stale; none outside a pass or while the element is made or read.
    // In line: layout asks at every step.
    HeldValues* heldValues() const {
        // An element being made or read is not settled: its kind (the virtual
        // calls of a constructor) and its styles and Use may still change unannounced.
        if (!s_layoutPasses || !parent() || isLoading()) return nullptr;
        // Each state has its own styles; an evaluation style only picks the state
        // the styles are read in.
        const std::uint8_t evaluated = m_evalStyle ? std::uint8_t(m_evalStyle->stateIndex()) : std::uint8_t(m_state);
        HeldValues& h = m_held;
        if (h.round != s_heldRound || h.state != m_state || h.evaluated != evaluated) {
            h.known = 0;
            h.round = s_heldRound;
            h.state = m_state;
            h.evaluated = evaluated;
        }
        return &h;
    }
    // Whether values resolved since `round` may be held (nothing changed meanwhile).
    static std::uint64_t heldRound() { return s_heldRound; }
    int borderBoxInset(int edge) const; // margin only: the border box inside it
    QRect ContentRect() const;          // where the children are aligned
    // The intrinsic size of image elements; false for other elements.
    bool intrinsicSize(QSize& size) const;
    // The current size passed through AutoResize with the auto-size flags.
    QSize NaturalSize();
    TASXY RealAutoSize() const;
    bool StretchesWithWindow() const;
    TAnchors stretchAnchors() const { return m_stretchAnchors; }
    bool stretchFlag() const { return m_stretchFlag; }
    void setStretchFlag(bool v) { m_stretchFlag = v; }
    QMargins clientInsets() const; // for the generator
    void setBounds(int left, int top, int width, int height) override;
    // Showing an element applies everything it skipped while hidden.
    void setVisible(bool v) override;
    void AdjustSize();
    // Aligns the children inside ContentRect; `trigger` goes first among its Align.
    void AlignControls(TControlBase* trigger = nullptr);
    void ReapplyAnchors();
    void alignChildren(TControlBase* trigger);
    static void setTransformationGrowthSuppressed(bool on);
    // While a stream is being finished, elements defer their alignment; the
    // reader aligns each element once afterwards instead of once per child.
    static void setAlignmentDeferred(bool on);
    static bool alignmentDeferred();

    // ---- Scrolling elements
    virtual int ScrollBarPolicy() const { return sbBarsInFrame; }
    const TScrollState& scrollState() const { return m_scroll; }
    void RefreshScrollRanges();
    void ScrollTo(int h, int v);
    // Scrolls so that `rect` (in this element's coordinates) lies in the viewport.
    void ScrollIntoView(const QRect& rect, bool alwaysToTop = false);
    // The wheel scrolls this element's viewport; true when a position changed.
    bool Wheel(int delta);
    // The strips of the shown bars, in this element's coordinates.
    QRect verticalBarRect() const;
    QRect horizontalBarRect() const;
    TScrollPart trackedPart() const { return m_trackPart; }

    // Painting caches, created on first paint.
    TPaintCaches* paintCaches() const { return m_paintCaches.get(); }
    // `painting`: the caches are about to hold pictures (not only the root's
    // dirty area), so invalidations must reach this element from now on.
    TPaintCaches& ensurePaintCaches(bool painting = true);
    // Whether any child has painting caches: invalidation skips the children
    // (and the siblings above them) of an element none of whose children was
    // ever painted, so a tree read before its first paint costs nothing.
    bool anyChildPainted() const { return m_paintedChildren > 0; }
    // Position among the siblings (-1 without a parent): the remembered one
    // while it still holds, so stacking checks need no scan of the siblings.
    int siblingIndex() const;

    // Anchors as stored: bitImage elements cannot stretch their picture.
    TAnchors effectiveAnchors() const;
    bool horizontallyCentered() const;
    bool verticallyCentered() const;

    // ---- Change propagation
    void NotifyCSSChanged(ChangeSet set);
    void CSSToWinControl(ChangeSet set);
    void suspendNotifications(bool on) { m_suspended += on ? 1 : -1; }
    // Counts repaint requests (the painter clears caches on them).
    int repaintCount() const { return m_repaints; }
    int fullRepaintCount() const { return m_fullRepaints; }
    void loaded() override;

    // ---- Style transfer commands
    void PushStylesToUse();
    void AbsorbUse();
    void ClearStyles(bool alsoUse);
    void RepointUsers(TplCustomPanel* newElement, bool rememberName);
    void CopyStateStyle(int from, int to);
    void SwapOverDown();

    // ---- Names
    QString namePath() const;
    QString imageBaseName() const;
    // Reference check before deletion; returns the REFOBJECT message when refused.
    bool checkReferencesOf(const std::vector<TplCustomPanel*>& deleting, QString& message) const;

    // ---- Virtual operations, in slot order
    virtual void PathSegment(QString& text) const { text.clear(); }
    virtual TplCustomPanel* AlignPartner() const { return nullptr; }
    virtual int OrderTop() const { return top(); }
    virtual void GetWideText(QString& text) const { text.clear(); }
    virtual void SetAutoSizeXY(TASXY mode);
    virtual bool HasNonEffectContent(bool effects) const;
    virtual bool IsPagedPage() const { return false; }
    virtual bool HidesPageScrollBars() const { return false; }
    virtual void CopyImageTypeFrom(const TplCustomPanel& source, bool absorb);
    virtual void ClearImageType() { setImageType(bitInherit); }
    virtual void AdjustBackgroundColor(TCSSColor&) const {}
    virtual bool EffectsOnTextOnly() const { return false; }
    virtual bool EffectsExcludeText() const { return false; }
    virtual bool EffectsIncludeText() const { return false; }
    virtual void HoverMoved() {}
    // Wide: a z-index at either end of its range times the sibling count.
    virtual std::int64_t StackKey(int index, int siblingCount) const;
    virtual void PaintOverlay(QPoint, QImage&, QRect) {}
    // Shown in the designer although it is not part of the page (style sheets).
    virtual bool ShowsWhileDesigning() const { return false; }
    // Whether its children are drawn and take the mouse (a collapsed style sheet's do not).
    virtual bool ShowsChildren() const { return true; }
    // Buttons the element draws for the designer: the one at `point` (its
    // own coordinates; 0 = none), shown pressed or not, and its action when
    // released over the button it was pressed on. Returns the caption of the
    // change for undo, empty when nothing changed.
    virtual int DesignButtonAt(QPoint /*point*/) const { return 0; }
    virtual void SetDesignButtonPressed(int /*button*/) {}
    virtual QString DesignButtonClicked(int /*button*/) { return QString(); }
    virtual bool HasScrollingBackground() const;
    virtual void AdjustMargin(int& /*margin*/, int /*edge*/) const {}
    virtual void InvalidateScrollBars() { ++m_repaints; }
    virtual void PaintScrollBars(QPainter& painter, TScrollPart pressed);
    virtual TScrollPart ScrollPartAt(QPoint point) const;
    virtual void ContentExtent(bool inFlow, QSize& extent) const;
    virtual bool ContentOverImage(bool rastered) const;
    virtual void UseChanged(TplCustomPanel* /*oldUse*/) {}
    virtual void ChildInsertedOrRemoved(TControlBase*, bool /*inserting*/) {}
    virtual void VisibilityChanged() { Repaint(false); }
    // Whether the element takes the mouse at `point` (its own coordinates);
    // rejected points reach what lies below.
    virtual bool HitTest(QPoint point);
    // Draws the element's look in its own coordinates.
    virtual void PaintContent(QPainter& p);
    // Scroll bar mouse tracking: press (tpBegin), mouse moves, timer repeats
    // (tpRepeat, driven by the caller's clock), release (tpEnd).
    virtual void TrackScroll(TTrackPhase phase, QPoint point, qint64 nowMs);
    virtual bool IsOpenMenu() const { return false; }
    virtual void BeforeAlignChildren() {}
    // Whether the children are aligned now (a collapsed container keeps them as they are).
    virtual bool LaysOutChildren() const { return true; }
    virtual void AfterAlignChildren() {}
    virtual int AnchorOverride() const { return 0; }
    virtual void ApplyCSS(ChangeSet set);
    virtual void ResolveOverride(TPropChoose, int /*edge*/, bool& handled) const { handled = false; }
    virtual void AddStyleReport(QStringList&) const {}
    virtual TState ComputeState() const;
    virtual void ReplaceReference(TplCustomPanel* /*old*/, TplCustomPanel* /*replacement*/, bool /*flag*/) {}
    // Elements of the document were renamed (lower-case old name -> new
    // name): texts that name them in tags follow.
    virtual void TagsRenamed(const QHash<QString, QString>& /*renames*/) {}
    virtual void AutoResize(bool widthFlag, bool heightFlag, int& width, int& height);
    virtual bool MayAutoSizeHeight() const { return true; }
    virtual bool IsPressable() const { return true; }
    virtual float FontSizePx();
    virtual TplCustomPanel* TypeTemplate() const { return nullptr; }
    virtual bool BoxIncludesBorder() const { return false; }
    virtual bool AlwaysRaster() const { return false; }
    virtual bool PreferDownStyles() const { return false; }
    virtual bool HasMouseStates() const { return false; }
    virtual TState StateFromMouse(bool /*over*/, bool /*down*/) const { return hsNormal; }
    virtual int PageTopOffset() const { return 0; }
    virtual void EvaluationStyleChanged(bool refresh);
    virtual bool AppliesChanges() const;
    virtual bool Activate(TplCustomPanel* /*sourceLabel*/) { return false; }
    virtual void CollectDependencies(std::vector<TplCustomPanel*>& list) const;
    virtual void ResolvePendingUse(QStringList* report);
    virtual void StateChanged(TState oldState);
    virtual bool HandlesHover() const { return false; }
    virtual bool IsLinkCapable() const { return false; }
    virtual TplCustomPanel* TemplateHost() { return this; }
    virtual void PropagateAnchors(bool /*reset*/) {}
    virtual bool EffectsMayRaster() const { return true; }
    virtual bool CheckReferences(const std::vector<TplCustomPanel*>& deleting, QString& message) const;
    virtual int LinkKind() const { return 0; }
    virtual TControlBase* LogicalParent() const { return parent(); }

    // Names an element keeps for itself (so new names avoid them).
    virtual void ReservedNames(QStringList&) const {}

    // Called when the state changes; an element kind or the editor may set it.
    std::function<void(TplCustomPanel&, TState)> onStateTransition;

    // Designer-forced state (the property panel's state selector); -1 when none.
    static void setForcedState(int state);
    static int forcedState();
    static bool liveMode();
    static void setLiveMode(bool live);

protected:
    void validateName(const QString& name) const override;
    void childInserted(TControlBase* c) override;
    void childRemoved(TControlBase* c) override;
    void parentChanged() override;
    void nameChanged(const QString& oldName) override;
    void createStateStyles(); // element kinds with mouse states
    void Repaint(bool all);
    void Restack();

private:
    friend class TMyReader;
    friend void SetEvaluationStyle(TplCustomPanel*, TStyle*, bool);
    void passToUsers(ChangeSet set);
    void removeUser(TplCustomPanel* u);
    void countPainted();
    TStyle* makeStateStyle(int index) const;

    // State styles are made on first use: most elements with states leave them empty.
    mutable std::array<std::unique_ptr<TStyle>, 4> m_styles;
    bool m_hasStateStyles = false;
    TplCustomPanel* m_use = nullptr;
    std::vector<TplCustomPanel*> m_usedBy, m_inlineUsedBy, m_targetedBy;
    SparseText m_pendingUse;
    TState m_state = hsNormal;
    bool m_mouseInside = false;
    TStyle* m_evalStyle = nullptr;
    SparseText m_tooltip, m_htmlAttributes;
    TImageType m_imageType = bitInherit;
    TImageFormat m_imageFormat = ifInherit;
    TASXY m_autoSizeXY = asNone;
    int m_right = 2147483647, m_bottom = 2147483647;
    bool m_template = false, m_scrolling = false;
    float m_fontSizeCache = -1;
    int m_suspended = 0;
    bool m_inNotify = false, m_inApply = false, m_collecting = false;
    ChangeSet m_collected = 0;
    int m_repaints = 0, m_fullRepaints = 0;
    std::unique_ptr<TPaintCaches> m_paintCaches;
    int m_paintedChildren = 0;              // children with caches that count themselves here
    TplCustomPanel* m_countedIn = nullptr;  // the parent this element counts itself in
    bool m_painted = false;                 // its caches held pictures at some time
    mutable int m_indexHint = -1;           // last known position among the siblings
    mutable HeldValues m_held;
    // Per thread, as layout runs where its document lives.
    static constinit inline thread_local int s_layoutPasses = 0;
    // Changes start a new round: what was known before is not, without
    // visiting every element.
    static constinit inline thread_local std::uint64_t s_heldRound = 1;
    TAnchors m_stretchAnchors = DefaultAnchors;
    bool m_stretchFlag = false;
    bool m_settingBounds = false, m_autoResizing = false, m_aligning = false;
    TScrollState m_scroll;
    bool m_scrollingNow = false;
    TScrollPart m_trackPart = spNone;
    QPoint m_trackStart;
    int m_trackStartPos = 0;
    qint64 m_nextRepeat = 0;
};

// A value of the element's box resolved once per round and state while a
// layout pass lives (see heldValues); outside one, `resolve` answers each time.
template <class T, class F>
T HoldValue(const TplCustomPanel& e, int bit, T& (*slot)(TplCustomPanel::HeldValues&), F resolve) {
    TplCustomPanel::HeldValues* h = e.heldValues();
    if (!h) return resolve();
    const std::uint8_t mask = std::uint8_t(1u << bit);
    if (h->known & mask) return slot(*h);
    const std::uint64_t round = TplCustomPanel::heldRound();
    const TState state = h->state;
    const std::uint8_t evaluated = h->evaluated;
    const T v = resolve();
    // Something that changed while resolving leaves the value unsure.
    if (round != TplCustomPanel::heldRound()) return v;
    h = e.heldValues();
    if (!h || h->state != state || h->evaluated != evaluated) return v;
    slot(*h) = v;
    h->known |= mask;
    return v;
}

inline TplCustomPanel* asElementOf(TControlBase* c) { return c ? c->asElement() : nullptr; }
inline const TplCustomPanel* asElementOf(const TControlBase* c) { return c ? c->asElement() : nullptr; }

// `c` as the element class T, or none. T has no subclasses, so its class
// name decides: a dynamic cast compares type names up the hierarchy on
// every miss, and generation asks this of every element.
template <class T> T* asExactly(TControlBase* c) {
    static_assert(std::is_final_v<T>);
    TplCustomPanel* e = asElementOf(c);
    return e && e->className() == T::ClassName ? static_cast<T*>(e) : nullptr;
}
template <class T> const T* asExactly(const TControlBase* c) { return asExactly<T>(const_cast<TControlBase*>(c)); }

// The element's own image type, else the first one set along its Use chain;
// a scrolling element tiles its background.
TImageType EffectiveImageType(const TplCustomPanel* e);
// The element's own image format, else the first one set along its Use
// chain; ifInherit when none is set.
TImageFormat ChosenImageFormat(const TplCustomPanel* e);
// The chosen format, ifSimple when none is chosen.
TImageFormat EffectiveImageFormat(const TplCustomPanel* e);

class TplPanel : public TplCustomPanel {
public:
    std::string_view className() const override { return "TplPanel"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }
};

} // namespace pl
