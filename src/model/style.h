// The style record of one mouse state and its sub-records.
#pragma once

#include "model/cssvalues.h"
#include "model/persistent.h"
#include "model/propchoose.h"
#include "platform/sparsetext.h"

#include <QByteArray>
#include <QRect>
#include <QTransform>
#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

namespace pl {
namespace codecs {
struct DecodedPicture;
}

class TStyle;
class TplCustomPanel;
class TControlBase;

// Sub-records report their changes through the style that owns them.
class TStylePart : public TPersistent {
public:
    explicit TStylePart(TStyle* style) : m_style(style) {}
    TStyle* style() const { return m_style; }

protected:
    void report(ChangeSet set) const;
    TStyle* m_style;
};

class TCSSBorder : public TStylePart {
public:
    explicit TCSSBorder(TStyle* style) : TStylePart(style) {}
    std::string_view className() const override { return "TCSSBorder"; }
    const ClassProps& classProps() const override;

    TCSSCardinal width() const { return m_width; }
    void setWidth(TCSSCardinal v);
    TCSSColor color() const { return m_color; }
    void setColor(TCSSColor v);
    TCSSBorderStyle borderStyle() const { return m_style; }
    void setBorderStyle(TCSSBorderStyle v);

    bool isEmpty() const { return m_width == CSSUnset && m_color == CSSColorUndefined && m_style == cbsInherit; }
    void clear() { m_width = CSSUnset, m_color = CSSColorUndefined, m_style = cbsInherit; }
    void assignFrom(const TCSSBorder& o) { m_width = o.m_width, m_color = o.m_color, m_style = o.m_style; }
    bool operator==(const TCSSBorder& o) const {
        return m_width == o.m_width && m_color == o.m_color && m_style == o.m_style;
    }

private:
    friend class TStyle;
    TCSSCardinal m_width = CSSUnset;
    TCSSColor m_color = CSSColorUndefined;
    TCSSBorderStyle m_style = cbsInherit;
};

class TCSSBorderRadius : public TStylePart {
public:
    using TStylePart::TStylePart;
    std::string_view className() const override { return "TCSSBorderRadius"; }
    const ClassProps& classProps() const override;

    // 0 All, 1 TopLeft, 2 BottomRight, 3 BottomLeft, 4 TopRight.
    QString corner(int index) const { return m_corner[std::size_t(index)]; }
    void setCorner(int index, const QString& text); // validated
    bool isEmpty() const;
    void clear();
    bool operator==(const TCSSBorderRadius& o) const { return m_corner == o.m_corner; }

private:
    friend class TStyle;
    std::array<SparseText, 5> m_corner;
};

// An effect of the raster engine: shadows, glows and blur share one record.
class TBlurEffect : public TStylePart {
public:
    enum Kind { Shadow, Glow, Blur };
    TBlurEffect(TStyle* style, Kind kind);
    std::string_view className() const override;
    const ClassProps& classProps() const override;

    Kind kind() const { return m_kind; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool v) { m_enabled = v, changed(); }
    int degree() const { return m_degree; }
    void setDegree(int v) { m_degree = v, changed(); }
    int distance() const { return m_distance; }
    void setDistance(int v) { m_distance = v, changed(); }
    int alpha() const { return m_alpha; }
    void setAlpha(int v);
    int deciRadius() const { return m_deciRadius; }
    void setDeciRadius(int v) { m_deciRadius = v, changed(); }
    int radius() const { return m_deciRadius / 10; }
    // Old documents stored whole pixels; the tenths stay within an int.
    void setRadius(int v) { setDeciRadius(int(std::clamp<std::int64_t>(std::int64_t(v) * 10, std::int64_t(INT32_MIN), std::int64_t(INT32_MAX)))); }
    TCSSColor color() const { return m_color; }
    void setColor(TCSSColor v) { m_color = v, changed(); }
    int flood() const { return m_flood; }
    void setFlood(int v) { m_flood = v, changed(); }

    void clear();
    bool isCleared() const;
    void assignFrom(const TBlurEffect& o);
    bool operator==(const TBlurEffect& o) const;

private:
    void changed() const { report(propInfo(pcEffects).changeSet); }
    Kind m_kind;
    bool m_enabled = false;
    int m_degree = 0, m_distance = 0, m_alpha = 191, m_deciRadius = 50, m_flood = 0;
    TCSSColor m_color = 0;
};

class TTransformations : public TStylePart {
public:
    explicit TTransformations(TStyle* style);
    std::string_view className() const override { return "TTransformations"; }
    const ClassProps& classProps() const override;
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;

    int rotation() const { return m_rotation; }
    void setRotation(int v) { m_rotation = v, changed(); }
    int shiftX() const { return m_shiftX; }
    void setShiftX(int v) { m_shiftX = v, changed(); }
    int shiftY() const { return m_shiftY; }
    void setShiftY(int v) { m_shiftY = v, changed(); }
    int scaleX() const { return m_scaleX; }
    void setScaleX(int v) { m_scaleX = v, changed(); }
    int scaleY() const { return m_scaleY; }
    void setScaleY(int v) { m_scaleY = v, changed(); }
    int skewX() const { return m_skewX; }
    void setSkewX(int v) { m_skewX = v, changed(); }
    int skewY() const { return m_skewY; }
    void setSkewY(int v) { m_skewY = v, changed(); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool v) { m_enabled = v, changed(); }
    bool antiAliasing() const { return m_antiAliasing; }
    void setAntiAliasing(bool v) { m_antiAliasing = v, changed(); }
    TEffectsOnText text() const { return m_text; }
    void setText(TEffectsOnText v) { m_text = v, changed(); }
    // Old documents: TextOnly/TextExclude Booleans mapped onto Text.
    bool textOnly() const { return m_text == etOnly; }
    void setTextOnly(bool v);
    bool textExclude() const { return m_text == etExclude; }
    void setTextExclude(bool v);
    int alpha() const { return m_alpha; }
    void setAlpha(int v);
    TBlurEffect* innerShadow() { return &m_innerShadow; }
    TBlurEffect* outerShadow() { return &m_outerShadow; }
    TBlurEffect* innerGlow() { return &m_innerGlow; }
    TBlurEffect* outerGlow() { return &m_outerGlow; }
    TBlurEffect* blur() { return &m_blur; }
    const TBlurEffect* innerShadow() const { return &m_innerShadow; }
    const TBlurEffect* outerShadow() const { return &m_outerShadow; }
    const TBlurEffect* innerGlow() const { return &m_innerGlow; }
    const TBlurEffect* outerGlow() const { return &m_outerGlow; }
    const TBlurEffect* blur() const { return &m_blur; }

    // Internal flags, not persisted (see resolution of the matrix).
    bool useBased() const { return m_useBased; }
    void setUseBased(bool v) { m_useBased = v; }
    bool fullIfEasy() const { return m_fullIfEasy; }
    void setFullIfEasy(bool v) { m_fullIfEasy = v; }

    bool isDefault() const;
    void clear();
    void assignFrom(const TTransformations& o);
    bool operator==(const TTransformations& o) const;

private:
    void changed() const { report(propInfo(pcEffects).changeSet); }
    int m_rotation = 0, m_shiftX = 0, m_shiftY = 0, m_scaleX = 100, m_scaleY = 100, m_skewX = 0, m_skewY = 0;
    bool m_enabled = false, m_antiAliasing = false;
    TEffectsOnText m_text = etInclude;
    int m_alpha = 255;
    TBlurEffect m_innerShadow, m_outerShadow, m_innerGlow, m_outerGlow, m_blur;
    bool m_useBased = false, m_fullIfEasy = true;
};

enum TImageState : std::uint8_t { isUninitialized, isAnalyzed, isOnePixel, isSemiTransparent, isAnimatedGIF };
template <> const EnumInfo& enumInfo<TImageState>();

// A background image reference: a path to a picture file or an embedded
// picture ("Data": the picture class name followed by the file's bytes).
class TLocationImage : public TStylePart {
public:
    using TStylePart::TStylePart;
    std::string_view className() const override { return "TLocationImage"; }
    const ClassProps& classProps() const override;
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;

    QString path() const { return m_path; }
    void setPath(const QString& p);
    TImageState state() const { return m_state; }
    void setState(TImageState s) { m_state = s; }
    int width() const { return m_width; }
    void setWidth(int w) { m_width = w; }
    int height() const { return m_height; }
    void setHeight(int h) { m_height = h; }
    const QByteArray& pictureData() const { return m_data; }
    void setPictureData(const QByteArray& data);

    bool isSet() const { return !m_path.isEmpty() || !m_data.isEmpty(); }
    // The file the path names, relative paths against the document's folder.
    QString absolutePath() const;
    // The picture file's bytes: of the named file, or of the embedded picture.
    QByteArray fileBytes() const;
    // ".png", ".gif", ".jpg", ".bmp", ".ico" from the path, else from the bytes.
    QString fileExtension() const;
    // Loads the picture when it was not analysed yet and notes its size and kind.
    void EnsureAnalysed();
    // The picture, loaded on demand (of an animated GIF the selected frame);
    // a placeholder when it cannot be read.
    const QImage& picture() const;
    // Whether the picture could be read.
    bool readable() const;
    // Frames of an animated GIF (1 for other pictures), their delays in
    // hundredths of a second and the loop count (-1 when none is stored).
    int frameCount() const;
    int frameDelay(int frame) const;
    int loopCount() const;
    // Shows `frame` from now on (rastering walks an animation frame by frame).
    void selectFrame(int frame) const;
    void clear();
    void assignFrom(const TLocationImage& o);
    bool operator==(const TLocationImage& o) const {
        return m_path == o.m_path && m_data == o.m_data && m_state == o.m_state && m_width == o.m_width &&
               m_height == o.m_height;
    }

private:
    QString m_path;
    QByteArray m_data;
    void dropPicture() const;
    const codecs::DecodedPicture* decoded() const;
    // The decoded picture, made when it is first asked for: most styles
    // name no picture.
    struct Decoded {
        QImage picture;
        std::shared_ptr<const codecs::DecodedPicture> decoded;
        int frame = 0;
        bool tried = false;
    };
    Decoded& cache() const {
        if (!m_cache) m_cache = std::make_unique<Decoded>();
        return *m_cache;
    }
    mutable std::unique_ptr<Decoded> m_cache;
    TImageState m_state = isUninitialized;
    int m_width = 24, m_height = 24;
};

// One resolved value and where it came from.
struct TCascaded {
    int length = 0; // border width, padding, min-width, min-height
    int zIndex = 0;
    TCSSColor color = CSSColorUndefined;
    TCSSBorderStyle borderStyle = cbsInherit;
    TCSSBackgroundAttachment backgroundAttachment = cbaInherit;
    TCSSBackgroundRepeat backgroundRepeat = cbrInherit;
    TCSSWhiteSpace whiteSpace = cwsInherit;
    TCSSDirection direction = cdiInherit;
    TCSSTextAlign textAlign = ctaInherit;
    TCSSTextTransform textTransform = cttInherit;
    TCSSFontStyle fontStyle = cfsInherit;
    TCSSFontWeight fontWeight = cfwInherit;
    TCSSFontVariant fontVariant = cfvInherit;
    TCSSTextDecorations textDecoration, decorationOn, decorationOff;
    TCSSCursor cursor = ccuInherit;
    TCSSDisplay display = cdsInherit;
    TCSSVisibility visibility = cviInherit;
    TCSSListStyleType listStyleType = clsInherit;
    bool antiAliasing = false;
    QString contentAfter, contentBefore, backgroundPosition, verticalAlign, letterSpacing, wordSpacing,
        lineHeight, textIndent, margin, borderRadius, fontFamily, fontSize, other;
    const TLocationImage* image = nullptr;
    const TTransformations* transformations = nullptr;
    const void* source = nullptr;                // the style that supplied the value
    const TControlBase* sourceControl = nullptr; // or the control whose defaults did
    // Accumulation of pcTransformationsMatrix.
    QTransform matrix;
    int totalRotation = 0;
    float alphaFactor = 1;
    float shiftX = 0, shiftY = 0;
};

class TStyle : public TPersistent {
public:
    TStyle(TplCustomPanel* owner, int stateIndex);
    ~TStyle() override;
    TStyle(const TStyle&) = delete;
    TStyle& operator=(const TStyle&) = delete;

    std::string_view className() const override { return "TStyle"; }
    const ClassProps& classProps() const override;
    void writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const override;

    TplCustomPanel* ownerElement() const { return m_owner; }
    int stateIndex() const { return m_stateIndex; }
    void setStateIndex(int i) { m_stateIndex = i; }

    // Edge-indexed groups: 0 all, 1 top, 2 bottom, 3 left, 4 right.
    TCSSBorder* border(int edge) { return m_border[std::size_t(edge)]; }
    const TCSSBorder* border(int edge) const { return m_border[std::size_t(edge)]; }
    TCSSCardinal padding(int edge) const { return m_padding[std::size_t(edge)]; }
    void setPadding(int edge, TCSSCardinal v);
    QString margin(int edge) const { return m_margin[std::size_t(edge)]; }
    void setMargin(int edge, const QString& v);
    TCSSBorderRadius* borderRadius() { return &m_radius; }
    const TCSSBorderRadius* borderRadius() const { return &m_radius; }
    // Made on first change: most styles have no effects, and the record is large.
    TTransformations* effects();
    const TTransformations* effects() const { return m_effects ? m_effects.get() : &noEffects(); }
    // The style's own effects record, none when it was never made (as no effects).
    const TTransformations* madeEffects() const { return m_effects.get(); }
    TLocationImage* backgroundImage() { return &m_bgImage; }
    const TLocationImage* backgroundImage() const { return &m_bgImage; }

    TCSSBackgroundAttachment backgroundAttachment() const { return m_bgAttachment; }
    void setBackgroundAttachment(TCSSBackgroundAttachment v);
    QString backgroundPosition() const { return m_bgPosition; }
    void setBackgroundPosition(const QString& v);
    TCSSBackgroundRepeat backgroundRepeat() const { return m_bgRepeat; }
    void setBackgroundRepeat(TCSSBackgroundRepeat v);
    QString fontSize() const { return m_fontSize; }
    void setFontSize(const QString& v);
    QString other() const { return m_other; }
    void setOther(const QString& v);
    QString contentBefore() const { return m_contentBefore; }
    void setContentBefore(const QString& v);
    QString contentAfter() const { return m_contentAfter; }
    void setContentAfter(const QString& v);
    TCSSColor backgroundColor() const { return m_bgColor; }
    void setBackgroundColor(TCSSColor v);
    TCSSTextAlign textAlign() const { return m_textAlign; }
    void setTextAlign(TCSSTextAlign v);
    TCSSWhiteSpace whiteSpace() const { return m_whiteSpace; }
    void setWhiteSpace(TCSSWhiteSpace v);
    TCSSDirection direction() const { return m_direction; }
    void setDirection(TCSSDirection v);
    TCSSTextTransform textTransform() const { return m_textTransform; }
    void setTextTransform(TCSSTextTransform v);
    TCSSCursor cursor() const { return m_cursor; }
    void setCursor(TCSSCursor v);
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString& v);
    TCSSColor color() const { return m_color; }
    void setColor(TCSSColor v);
    TCSSFontStyle fontStyle() const { return m_fontStyle; }
    void setFontStyle(TCSSFontStyle v);
    TCSSFontWeight fontWeight() const { return m_fontWeight; }
    void setFontWeight(TCSSFontWeight v);
    TCSSFontVariant fontVariant() const { return m_fontVariant; }
    void setFontVariant(TCSSFontVariant v);
    TCSSTextDecorations textDecoration() const { return m_textDecoration; }
    void setTextDecoration(TCSSTextDecorations v);
    TCSSInteger zIndex() const { return m_zIndex; }
    void setZIndex(TCSSInteger v);
    TCSSCardinal minWidth() const { return m_minWidth; }
    void setMinWidth(TCSSCardinal v);
    TCSSCardinal minHeight() const { return m_minHeight; }
    void setMinHeight(TCSSCardinal v);
    QString textIndent() const { return m_textIndent; }
    void setTextIndent(const QString& v);
    QString verticalAlign() const { return m_verticalAlign; }
    void setVerticalAlign(const QString& v);
    QString letterSpacing() const { return m_letterSpacing; }
    void setLetterSpacing(const QString& v);
    QString wordSpacing() const { return m_wordSpacing; }
    void setWordSpacing(const QString& v);
    QString lineHeight() const { return m_lineHeight; }
    void setLineHeight(const QString& v);
    TCSSDisplay display() const { return m_display; }
    void setDisplay(TCSSDisplay v);
    TCSSVisibility visibility() const { return m_visibility; }
    void setVisibility(TCSSVisibility v);
    TCSSListStyleType listStyleType() const { return m_listStyleType; }
    void setListStyleType(TCSSListStyleType v);

    // Whole-style operations.
    void clear();                      // reports ChangeAll
    // Every value unset, as a new style: it answers no property, so the
    // cascade passes over it.
    bool definesNothing() const;
    void assign(const TStyle& source); // reports ChangeAll
    static void Merge(TStyle& target, const TStyle& source, bool onlyWhereUnset); // reports nothing
    bool GetVal(TPropChoose prop, int edge, TCascaded& out) const;
    bool GetVal(int prop, int edge, TCascaded& out) const;
    bool IsStyleEmpty() const;
    bool operator==(const TStyle& o) const;

    // Edge groups (property panel).
    void clearEdge(int edge);
    void copyEdge(const TStyle& from, int edge);
    bool isEdgeEmpty(int edge) const;
    // Background group.
    void copyBackground(const TStyle& from);
    bool isBackgroundEmpty() const;
    void setBackgroundFile(const QString& path);

    // Filled only while the page is written for generation; made on first
    // use, so styles that are never generated do not carry it.
    struct Generated {
        QString GenImageName, GenBackgroundUrl, GenBorderColors;
        int GenWidth = -1, GenHeight = -1, GenRightGap = -1, GenBottomGap = -1;
        QRect GenPadding, GenMargin, GenBorder; // left, top, right, bottom in x1, y1, x2, y2
        bool GenPaddingSet = false, GenMarginSet = false, GenBorderSet = false;
    };
    Generated& gen() const {
        if (!m_gen) m_gen = std::make_unique<Generated>();
        return *m_gen;
    }
    // Forgets the generated image's name, without making figures for a style that has none.
    void forgetGeneratedImage() const {
        if (m_gen) m_gen->GenImageName.clear();
    }

    // The style reports a change set to its element.
    void report(ChangeSet set) const;
    static ChangeSet edgeGroupChangeSet();

private:
    TplCustomPanel* m_owner;
    int m_stateIndex;
    // The edge records live inside the style: five allocations less per style.
    struct BorderSlots {
        alignas(TCSSBorder) unsigned char store[5][sizeof(TCSSBorder)];
        TCSSBorder* operator[](std::size_t i) { return std::launder(reinterpret_cast<TCSSBorder*>(store[i])); }
        const TCSSBorder* operator[](std::size_t i) const {
            return std::launder(reinterpret_cast<const TCSSBorder*>(store[i]));
        }
    } m_border;
    TCSSBackgroundAttachment m_bgAttachment = cbaInherit;
    TLocationImage m_bgImage;
    SparseText m_bgPosition;
    TCSSBackgroundRepeat m_bgRepeat = cbrInherit;
    std::array<TCSSCardinal, 5> m_padding{CSSUnset, CSSUnset, CSSUnset, CSSUnset, CSSUnset};
    SparseText m_fontSize;
    std::array<SparseText, 5> m_margin;
    SparseText m_other, m_contentBefore, m_contentAfter;
    TCSSColor m_bgColor = CSSColorUndefined;
    TCSSTextAlign m_textAlign = ctaInherit;
    TCSSWhiteSpace m_whiteSpace = cwsInherit;
    TCSSDirection m_direction = cdiInherit;
    TCSSTextTransform m_textTransform = cttInherit;
    TCSSCursor m_cursor = ccuInherit;
    SparseText m_fontFamily;
    TCSSColor m_color = CSSColorUndefined;
    TCSSFontStyle m_fontStyle = cfsInherit;
    TCSSFontWeight m_fontWeight = cfwInherit;
    TCSSFontVariant m_fontVariant = cfvInherit;
    TCSSTextDecorations m_textDecoration;
    TCSSInteger m_zIndex = CSSUnset;
    TCSSCardinal m_minWidth = CSSUnset, m_minHeight = CSSUnset;
    SparseText m_textIndent, m_verticalAlign, m_letterSpacing, m_wordSpacing, m_lineHeight;
    TCSSDisplay m_display = cdsInherit;
    TCSSVisibility m_visibility = cviInherit;
    TCSSListStyleType m_listStyleType = clsInherit;
    std::unique_ptr<TTransformations> m_effects;
    TCSSBorderRadius m_radius;
    mutable std::unique_ptr<Generated> m_gen;
    // What a style without effects reads: no effects, as a new style has.
    static const TTransformations& noEffects();
};

// Hook for the computed properties a style writes into a generation snapshot;
// installed by the generator. Empty outside generation.
using StyleGenerationWriter = void (*)(const TStyle&, std::vector<stream::Property>&, const std::string& prefix);
void setStyleGenerationWriter(StyleGenerationWriter w);

} // namespace pl
