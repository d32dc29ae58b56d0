// The windowed control that page elements are built on: bounds, parent and
// z-ordered children, name and owner, Align/Anchors/Constraints, visibility,
// font, colour, cursor and hint. Plain objects, no QWidget: the editor draws
// the whole tree into one canvas.
#pragma once

#include "model/persistent.h"
#include "platform/sparsetext.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace pl {

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = std::uint8_t; // bits by TAnchorKind
constexpr TAnchors anchorBit(TAnchorKind k) { return TAnchors(1u << k); }
constexpr TAnchors DefaultAnchors = anchorBit(akLeft) | anchorBit(akTop);

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::uint8_t;
enum TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };

template <> const EnumInfo& enumInfo<TAlign>();
template <> const EnumInfo& enumInfo<TAnchorKind>();
template <> const EnumInfo& enumInfo<TFontStyle>();
template <> const EnumInfo& enumInfo<TFontPitch>();

// Platform colours: RGB in the low three bytes, 0xFF000000 + n a system colour.
using TColor = std::int32_t;
constexpr TColor clSystemColor = TColor(0xFF000000);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0;
const IdentMap& colorIdents();
const IdentMap& charsetIdents();
const IdentMap& cursorIdents();
// RGB of a platform colour (system colours get the classic desktop values).
std::uint32_t colorToRGB(TColor color);

class TFont : public TPersistent {
public:
    std::string_view className() const override { return "TFont"; }
    const ClassProps& classProps() const override;

    int charset() const { return m_charset; }
    void setCharset(int v) { m_charset = v; }
    TColor color() const { return m_color; }
    void setColor(TColor v) { m_color = v; }
    int height() const { return m_height; }
    void setHeight(int v) { m_height = v; }
    QString name() const { return m_name; }
    void setName(const QString& v) { m_name = v; }
    TFontPitch pitch() const { return m_pitch; }
    void setPitch(TFontPitch v) { m_pitch = v; }
    int size() const; // points at 96 dpi, from the height
    void setSize(int points);
    int style() const { return m_style; }
    void setStyle(int v) { m_style = TFontStyles(v); }

    bool operator==(const TFont& o) const {
        return m_charset == o.m_charset && m_color == o.m_color && m_height == o.m_height &&
               m_name == o.m_name && m_pitch == o.m_pitch && m_style == o.m_style;
    }

private:
    int m_charset = 1; // DEFAULT_CHARSET
    TColor m_color = clWindowText;
    int m_height = -11;
    QString m_name = QStringLiteral("MS Sans Serif");
    TFontPitch m_pitch = fpDefault;
    TFontStyles m_style = 0;
};

class TSizeConstraints : public TPersistent {
public:
    std::string_view className() const override { return "TSizeConstraints"; }
    const ClassProps& classProps() const override;
    int maxHeight() const { return m_maxHeight; }
    void setMaxHeight(int v) { m_maxHeight = v < 0 ? 0 : v; }
    int maxWidth() const { return m_maxWidth; }
    void setMaxWidth(int v) { m_maxWidth = v < 0 ? 0 : v; }
    int minHeight() const { return m_minHeight; }
    void setMinHeight(int v) { m_minHeight = v < 0 ? 0 : v; }
    int minWidth() const { return m_minWidth; }
    void setMinWidth(int v) { m_minWidth = v < 0 ? 0 : v; }

private:
    int m_maxHeight = 0, m_maxWidth = 0, m_minHeight = 0, m_minWidth = 0;
};

// Positions and sizes are held within +-GeometryLimit pixels (about what
// browsers lay out), so that sums of a few of them (edges, insets, distances
// to anchored edges) never overflow an int, whatever a document says.
inline constexpr int GeometryLimit = 1 << 25;
inline int ClampGeometry(std::int64_t v) {
    return int(v < -GeometryLimit ? -GeometryLimit : v > GeometryLimit ? GeometryLimit : v);
}

class TControlBase;
class TplCustomPanel;

// A component name as a hash key compared without regard to case. It shares
// the component's own string: no lower-case copy per component.
struct NameKey {
    QString name;
    friend bool operator==(const NameKey& a, const NameKey& b);
};
size_t qHash(const NameKey& key, size_t seed = 0) noexcept;

// A component that owns named components (the document window): names are
// unique in it, compared without regard to case.
class TComponentOwner {
public:
    virtual ~TComponentOwner() = default;
    TControlBase* findComponent(const QString& name) const;
    const std::vector<TControlBase*>& components() const { return m_components; }

private:
    friend class TControlBase;
    void insertComponent(TControlBase* c);
    void removeComponent(TControlBase* c);
    void renamed(TControlBase* c, const QString& oldName);
    std::vector<TControlBase*> m_components;
    QHash<NameKey, TControlBase*> m_byName;
};

class TControlBase : public TPersistent {
public:
    TControlBase();
    ~TControlBase() override;
    TControlBase(const TControlBase&) = delete;
    TControlBase& operator=(const TControlBase&) = delete;

    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    // The page element this control is, if any: a virtual call where hot
    // paths (layout, painting, loading) would otherwise pay for dynamic_cast.
    virtual TplCustomPanel* asElement() { return nullptr; }
    virtual const TplCustomPanel* asElement() const { return nullptr; }

    // Name and owner.
    QString name() const { return m_name; }
    // Throws PlError when the control refuses the name (validateName).
    void setName(const QString& name);
    TComponentOwner* owner() const { return m_owner; }
    void setOwner(TComponentOwner* owner);

    // Parent and children. The parent owns its children: destroying a control
    // destroys its children first.
    TControlBase* parent() const { return m_parent; }
    void setParent(TControlBase* parent);
    const std::vector<TControlBase*>& children() const { return m_children; }
    int childIndex(const TControlBase* child) const;
    // z-order: moves this control to position `index` among its siblings.
    void setZIndex(int index);
    void bringToFront();
    void sendToBack();

    // Bounds, relative to the parent's client area.
    int left() const { return m_bounds.left(); }
    int top() const { return m_bounds.top(); }
    int width() const { return m_bounds.width(); }
    int height() const { return m_bounds.height(); }
    void setLeft(int v) { setBounds(v, top(), width(), height()); }
    void setTop(int v) { setBounds(left(), v, width(), height()); }
    void setWidth(int v) { setBounds(left(), top(), v, height()); }
    void setHeight(int v) { setBounds(left(), top(), width(), v); }
    QRect boundsRect() const { return m_bounds; }
    // Changes the size without telling anybody: for drawing the element at
    // another size (its untransformed one) and putting it back right after.
    void setSizeQuietly(QSize size) { m_bounds.setSize(size); }
    virtual void setBounds(int left, int top, int width, int height);

    TAlign align() const { return m_align; }
    virtual void setAlign(TAlign a);
    TAnchors anchors() const { return m_anchors; }
    virtual void setAnchors(TAnchors a);
    TSizeConstraints* constraints() { return &m_constraints; }
    const TSizeConstraints* constraints() const { return &m_constraints; }

    bool visible() const { return m_visible; }
    virtual void setVisible(bool v);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool v) { m_enabled = v; }
    TFont* font() { return &m_font; }
    const TFont* font() const { return &m_font; }
    TColor color() const { return m_color; }
    virtual void setColor(TColor c) { m_color = c; }
    int cursor() const { return m_cursor; }
    void setCursor(int c) { m_cursor = c; }
    QString hint() const { return m_hint; }
    void setHint(const QString& h) { m_hint = h; }
    bool showHint() const { return m_showHint; }
    void setShowHint(bool v) { m_showHint = v; }
    bool parentShowHint() const { return m_parentShowHint; }
    void setParentShowHint(bool v) { m_parentShowHint = v; }
    bool parentFont() const { return m_parentFont; }
    void setParentFont(bool v) { m_parentFont = v; }
    bool parentColor() const { return m_parentColor; }
    void setParentColor(bool v) { m_parentColor = v; }

    // Lifecycle flags.
    bool isLoading() const { return m_loading; }
    void setLoading(bool v) { m_loading = v; }
    bool isDestroying() const { return m_destroying; }
    // Called by the reader after every property and child has been read.
    virtual void loaded() { m_loading = false; }
    // While one lives, controls are made loading: their constructors size
    // and lay out nothing.
    class LoadingConstruction {
    public:
        LoadingConstruction();
        ~LoadingConstruction();
        LoadingConstruction(const LoadingConstruction&) = delete;
        LoadingConstruction& operator=(const LoadingConstruction&) = delete;
    };

    // Told whenever a control is freed, so that lists holding it (a designer's
    // selection) drop it at once. Returns an id for removeDestroyObserver.
    using DestroyObserver = std::function<void(TControlBase*)>;
    static int addDestroyObserver(DestroyObserver observer);
    static void removeDestroyObserver(int id);

    // Whether the control is written when its parent is (the designer's overlay is not).
    virtual bool isStored() const { return true; }
    // The folder relative picture paths are resolved against: the document's
    // folder, found through the parents; empty when no document says one.
    virtual QString documentFolder() const { return m_parent ? m_parent->documentFolder() : QString(); }
    // The components written inside this one's object block.
    virtual std::vector<const TControlBase*> streamedChildren() const;

protected:
    static bool constructingLoaded();
    virtual void validateName(const QString& name) const;
    virtual void childInserted(TControlBase*) {}
    virtual void childRemoved(TControlBase*) {}
    virtual void boundsChanged(const QRect& /*old*/) {}
    virtual void parentChanged() {}
    virtual void nameChanged(const QString& /*oldName*/) {}
    void beginDestroy() { m_destroying = true; }
    // Destroys the children now; derived destructors call it so that children
    // never outlive the derived part of their parent.
    void destroyChildren();

private:
    QString m_name;
    TComponentOwner* m_owner = nullptr;
    TControlBase* m_parent = nullptr;
    std::vector<TControlBase*> m_children;
    QRect m_bounds{0, 0, 100, 100};
    TAlign m_align = alNone;
    TAnchors m_anchors = DefaultAnchors;
    TSizeConstraints m_constraints;
    bool m_visible = true;
    bool m_enabled = true;
    TFont m_font;
    TColor m_color = clBtnFace;
    int m_cursor = 0;
    SparseText m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    bool m_parentFont = false;
    bool m_parentColor = false;
    bool m_loading = constructingLoaded();
    bool m_destroying = false;
};

} // namespace pl
