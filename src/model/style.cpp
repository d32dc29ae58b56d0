/*
 * Implements a panel element's style model. Property records for borders, corner radii, blur
 * effects, transformations and a background image sit inside TStyle, and each record has a
 * property table that drives reading and writing. Setters validate, store and then report a change
 * set, and parts forward their reports to their TStyle, which tells its owning panel only when it
 * has one. A value left at an inherit or unset marker counts as absent, and GetVal says per
 * property whether this style defines it, falling back from a single edge to the all-edges slot 0.
 * Merge combines two styles by overriding or by filling gaps, and the background image decodes its
 * picture lazily into a cache that copies share.
 */
#include "model/style.h"

#include <algorithm>
#include "platform/inputfiles.h"

#include <new>
#include <utility>
#include "platform/codecs.h"
#include <QFileInfo>
#include <QFile>
#include <QDir>
#include <QPainter>

#include "model/messages.h"
#include "model/plpanel.h"

namespace pl {

namespace {
// Names handed to enumInfo<TImageState> below; TLocationImage streams its State property through
// this table.
constexpr std::string_view imageStateNames[] = {"isUninitialized", "isAnalyzed", "isOnePixel", "isSemiTransparent",
                                                "isAnimatedGIF"};
// Hook that TStyle::writeCustom calls to add a style's generated properties; it stays null until
// setStyleGenerationWriter runs, and while it is null a style writes no custom properties.
StyleGenerationWriter g_genWriter = nullptr;

// Shorthand for the change set a property reports, taken from its propInfo entry; every setter
// below passes this to report.
ChangeSet cs(TPropChoose p) { return propInfo(p).changeSet; }

// Cardinal setters run their value through here: a negative number is handed to raiseInvalidValue
// as text, and anything else, CSSUnset included, comes back unchanged.
TCSSCardinal checkedCardinal(TCSSCardinal v) {
    if (v < 0) raiseInvalidValue(QString::number(v));
    return v;
}

// A signed 32-bit colour property: documents write TCSSColor as a signed decimal.
// Either reading of the 32 bits is accepted; a number that needs more bits is
// a reading error rather than a colour made of its low bits.
template <class C>
PropDesc colorProp(std::string_view name, TCSSColor (C::*get)() const, void (C::*set)(TCSSColor), TCSSColor def) {
    PropDesc d;
    d.name = name;
    d.kind = PropKind::Integer;
    // Reading sign-extends through a 32-bit int, so a stored 0xFFFFFFFF is written out as -1.
    d.getInt = [get](const TPersistent& o) { return std::int64_t(std::int32_t((self<C>(o).*get)())); };
    // Writing keeps the low 32 bits as unsigned: both -1 and 4294967295 store 0xFFFFFFFF, which is
    // why the range set below runs from the int32 minimum to the uint32 maximum.
    d.setInt = [set](TPersistent& o, std::int64_t v) { (self<C>(o).*set)(TCSSColor(std::uint32_t(v))); };
    // Only a colour that differs from the given default is written.
    d.stored = [get, def](const TPersistent& o) { return (self<C>(o).*get)() != def; };
    d.minInt = std::numeric_limits<std::int32_t>::min();
    d.maxInt = std::numeric_limits<std::uint32_t>::max();
    return d;
}
} // namespace

// Built once on first use and returned by reference from then on.
template <> const EnumInfo& enumInfo<TImageState>() {
    static const EnumInfo i{"TImageState", imageStateNames};
    return i;
}

// Replaces the hook for every style at once; passing nullptr turns custom writing off again.
void setStyleGenerationWriter(StyleGenerationWriter w) { g_genWriter = w; }

// A part made without a style, such as the scratch effect in TBlurEffect::isCleared or the record
// behind TStyle::noEffects, reports nothing.
void TStylePart::report(ChangeSet set) const {
    if (m_style) m_style->report(set);
}

// ---- TCSSBorder

void TCSSBorder::setWidth(TCSSCardinal v) {
    // For example, setWidth(2) on a cbsNone border leaves a solid border of width 2, while
    // setWidth(0) or setWidth(CSSUnset) keeps cbsNone.
    m_width = checkedCardinal(v);
    // A visible width on a "none" border means the user wants a line.
    if (v != 0 && v != CSSUnset && m_style == cbsNone) m_style = cbsSolid;
    report(cs(pcBorderWidth));
}
// Unlike TStyle::setColor, this reports even when the colour is unchanged.
void TCSSBorder::setColor(TCSSColor v) {
    m_color = v;
    report(cs(pcBorderColor));
}
void TCSSBorder::setBorderStyle(TCSSBorderStyle v) {
    m_style = v;
    report(cs(pcBorderStyle));
}

// One table shared by every border; the defaults passed are CSSUnset, CSSColorUndefined and
// cbsInherit, the same markers that TStyle reads as not set.
const ClassProps& TCSSBorder::classProps() const {
    using C = TCSSBorder;
    static const ClassProps props{
        nullptr,
        {intProp<C, TCSSCardinal>("Width", &C::width, &C::setWidth, CSSUnset),
         colorProp<C>("Color", &C::color, &C::setColor, CSSColorUndefined),
         enumProp<TCSSBorderStyle, C>("Style", &C::borderStyle, &C::setBorderStyle, cbsInherit)}};
    return props;
}

// ---- TCSSBorderRadius

void TCSSBorderRadius::setCorner(int index, const QString& text) {
    // The text is validated before the comparison, so two spellings that validate to the same
    // value cause no report. index is used unchecked and must be one of the five corner slots,
    // slot 0 being All.
    const QString v = ValidateBorderRadius(text);
    if (m_corner[std::size_t(index)] == v) return;
    m_corner[std::size_t(index)] = v;
    report(cs(pcBorderRadius));
}
// Empty only when all five slots, All included, hold no text.
bool TCSSBorderRadius::isEmpty() const {
    for (const SparseText& s : m_corner)
        if (!s.isEmpty()) return false;
    return true;
}
// Clears without reporting; TStyle::clear sends one report for the whole style.
void TCSSBorderRadius::clear() {
    for (SparseText& s : m_corner) s.clear();
}

const ClassProps& TCSSBorderRadius::classProps() const {
    // Built once as five string properties, where table entry i maps to corner slot i, so names[0]
    // "All" is slot 0, the one GetVal and Merge fall back to.
    static const ClassProps props = [] {
        ClassProps c;
        static constexpr std::string_view names[] = {"All", "TopLeft", "BottomRight", "BottomLeft", "TopRight"};
        for (int i = 0; i < 5; ++i) {
            PropDesc d;
            d.name = names[i];
            d.kind = PropKind::String;
            d.getStr = [i](const TPersistent& o) { return self<TCSSBorderRadius>(o).corner(i); };
            d.setStr = [i](TPersistent& o, const QString& v) { self<TCSSBorderRadius>(o).setCorner(i, v); };
            // A corner is written only when it holds text.
            d.stored = [i](const TPersistent& o) { return !self<TCSSBorderRadius>(o).corner(i).isEmpty(); };
            c.props.push_back(d);
        }
        return c;
    }();
    return props;
}

// ---- TBlurEffect

TBlurEffect::TBlurEffect(TStyle* style, Kind kind) : TStylePart(style), m_kind(kind) { clear(); }

// The stream class name is chosen by kind; any kind other than Shadow or Glow reads as TBlur.
std::string_view TBlurEffect::className() const {
    switch (m_kind) {
    case Shadow: return "TShadow";
    case Glow: return "TGlow";
    default: return "TBlur";
    }
}

// Only 0..255 is accepted; any other value is handed to raiseInvalidValue as text.
void TBlurEffect::setAlpha(int v) {
    if (v < 0 || v > 255) raiseInvalidValue(QString::number(v));
    m_alpha = v;
    changed();
}

// Defaults depend on kind: a shadow gets degree 120 and distance 5, a glow gets colour 0xBEFFFF,
// and a blur keeps zeros. m_kind itself is never reset, and nothing is reported.
void TBlurEffect::clear() {
    m_enabled = false;
    m_alpha = 191;
    m_deciRadius = 50;
    m_flood = 0;
    m_degree = m_kind == Shadow ? 120 : 0;
    m_distance = m_kind == Shadow ? 5 : 0;
    m_color = m_kind == Glow ? 0xBEFFFF : 0;
}

// Compares against a freshly cleared effect of the same kind. operator== does not compare m_kind,
// so this is true when every field equals the value clear() sets for this kind.
bool TBlurEffect::isCleared() const {
    TBlurEffect fresh(nullptr, m_kind);
    return *this == fresh;
}

// Copies every field except m_kind, so an effect keeps its own kind and class name when it takes
// values from an effect of another kind.
void TBlurEffect::assignFrom(const TBlurEffect& o) {
    m_enabled = o.m_enabled, m_degree = o.m_degree, m_distance = o.m_distance, m_alpha = o.m_alpha;
    m_deciRadius = o.m_deciRadius, m_color = o.m_color, m_flood = o.m_flood;
}

bool TBlurEffect::operator==(const TBlurEffect& o) const {
    return m_enabled == o.m_enabled && m_degree == o.m_degree && m_distance == o.m_distance &&
           m_alpha == o.m_alpha && m_deciRadius == o.m_deciRadius && m_color == o.m_color && m_flood == o.m_flood;
}

// One table per kind, each built once; the defaults passed here repeat the values clear() sets and
// must change along with them.
const ClassProps& TBlurEffect::classProps() const {
    using C = TBlurEffect;
    // d is a cleared effect of kind k, used only to read that kind's default colour.
    static auto make = [](Kind k) {
        TBlurEffect d(nullptr, k);
        ClassProps c;
        c.props.push_back(boolProp<C>("Enabled", &C::enabled, &C::setEnabled, false));
        // Blur lists only Enabled, Radius and DeciRadius; Glow adds Alpha, Color and Flood; Shadow
        // adds Degree and Distance on top of those.
        if (k != Blur) c.props.push_back(intProp<C, int>("Alpha", &C::alpha, &C::setAlpha, 191));
        // Radius is declared through never(...), while DeciRadius carries the default 50 that
        // clear() sets.
        c.props.push_back(never(intProp<C, int>("Radius", &C::radius, &C::setRadius)));
        c.props.push_back(intProp<C, int>("DeciRadius", &C::deciRadius, &C::setDeciRadius, 50));
        if (k != Blur) {
            c.props.push_back(colorProp<C>("Color", &C::color, &C::setColor, d.color()));
            c.props.push_back(intProp<C, int>("Flood", &C::flood, &C::setFlood, 0));
        }
        if (k == Shadow) {
            c.props.push_back(intProp<C, int>("Degree", &C::degree, &C::setDegree, 120));
            c.props.push_back(intProp<C, int>("Distance", &C::distance, &C::setDistance, 5));
        }
        return c;
    };
    static const ClassProps shadow = make(Shadow), glow = make(Glow), blur = make(Blur);
    // Any kind other than Shadow or Glow gets the blur table, which matches className().
    return m_kind == Shadow ? shadow : m_kind == Glow ? glow : blur;
}

// ---- TTransformations

TTransformations::TTransformations(TStyle* style)
    : TStylePart(style), m_innerShadow(style, TBlurEffect::Shadow), m_outerShadow(style, TBlurEffect::Shadow),
      m_innerGlow(style, TBlurEffect::Glow), m_outerGlow(style, TBlurEffect::Glow),
      m_blur(style, TBlurEffect::Blur) {}

// Clearing TextOnly returns to etInclude only when the mode is etOnly now; for example,
// setTextOnly(false) while the mode is etExclude leaves it at etExclude.
void TTransformations::setTextOnly(bool v) {
    if (v)
        setText(etOnly);
    else if (m_text == etOnly)
        setText(etInclude);
}
// Mirror of setTextOnly for etExclude: setTextExclude(false) leaves an etOnly mode untouched.
void TTransformations::setTextExclude(bool v) {
    if (v)
        setText(etExclude);
    else if (m_text == etExclude)
        setText(etInclude);
}
// Same 0..255 check as TBlurEffect::setAlpha; 255 is the value clear() sets.
void TTransformations::setAlpha(int v) {
    if (v < 0 || v > 255) raiseInvalidValue(QString::number(v));
    m_alpha = v;
    changed();
}

// Unlike operator==, this also requires m_useBased false and m_fullIfEasy true, the values clear()
// sets.
bool TTransformations::isDefault() const {
    return !m_enabled && !m_antiAliasing && m_text == etInclude && !m_useBased && m_fullIfEasy &&
           m_innerShadow.isCleared() && m_outerShadow.isCleared() && m_innerGlow.isCleared() &&
           m_outerGlow.isCleared() && m_blur.isCleared() && m_rotation == 0 && m_shiftX == 0 && m_shiftY == 0 &&
           m_skewX == 0 && m_skewY == 0 && m_scaleX == 100 && m_scaleY == 100 && m_alpha == 255;
}

// Each of the five effect records returns to its own kind's defaults through its own clear();
// nothing is reported.
void TTransformations::clear() {
    m_rotation = m_shiftX = m_shiftY = m_skewX = m_skewY = 0;
    m_scaleX = m_scaleY = 100;
    m_enabled = m_antiAliasing = false;
    m_text = etInclude;
    m_alpha = 255;
    m_innerShadow.clear(), m_outerShadow.clear(), m_innerGlow.clear(), m_outerGlow.clear(), m_blur.clear();
    m_useBased = false;
    m_fullIfEasy = true;
}

// Copies field by field, with the nested effects going through their own assignFrom so each keeps
// its kind.
void TTransformations::assignFrom(const TTransformations& o) {
    m_rotation = o.m_rotation, m_shiftX = o.m_shiftX, m_shiftY = o.m_shiftY, m_scaleX = o.m_scaleX;
    m_scaleY = o.m_scaleY, m_skewX = o.m_skewX, m_skewY = o.m_skewY, m_enabled = o.m_enabled;
    m_antiAliasing = o.m_antiAliasing, m_text = o.m_text, m_alpha = o.m_alpha;
    m_innerShadow.assignFrom(o.m_innerShadow), m_outerShadow.assignFrom(o.m_outerShadow);
    m_innerGlow.assignFrom(o.m_innerGlow), m_outerGlow.assignFrom(o.m_outerGlow), m_blur.assignFrom(o.m_blur);
    m_useBased = o.m_useBased, m_fullIfEasy = o.m_fullIfEasy;
}

bool TTransformations::operator==(const TTransformations& o) const {
    return m_rotation == o.m_rotation && m_shiftX == o.m_shiftX && m_shiftY == o.m_shiftY &&
           m_scaleX == o.m_scaleX && m_scaleY == o.m_scaleY && m_skewX == o.m_skewX && m_skewY == o.m_skewY &&
           m_enabled == o.m_enabled && m_antiAliasing == o.m_antiAliasing && m_text == o.m_text &&
           m_alpha == o.m_alpha && m_innerShadow == o.m_innerShadow && m_outerShadow == o.m_outerShadow &&
           m_innerGlow == o.m_innerGlow && m_outerGlow == o.m_outerGlow && m_blur == o.m_blur;
}

// Answers true for FullIfEasy and UseBased without reading the value, so those entries are taken
// as handled and dropped; every other name answers false.
bool TTransformations::readCustom(TMyReader&, std::string_view name, const stream::Value&) {
    // Flags of older versions; their meaning is now derived.
    return name == "FullIfEasy" || name == "UseBased";
}

const ClassProps& TTransformations::classProps() const {
    using C = TTransformations;
    static const ClassProps props = [] {
        ClassProps c;
        // Builds a stored-test that writes a flag while effects are enabled or while the flag
        // itself is true, so a disabled record with AntiAliasing false writes nothing for it.
        auto enabledOr = [](bool (C::*f)() const) {
            return [f](const TPersistent& o) { return self<C>(o).enabled() || (self<C>(o).*f)(); };
        };
        // AntiAliasing and Text have stored-tests tied to Enabled; TextOnly and TextExclude are
        // boolean views of Text declared through never(...); the five effect records are nested
        // objects.
        c.props = {
            intProp<C, int>("Rotation", &C::rotation, &C::setRotation, 0),
            intProp<C, int>("ShiftX", &C::shiftX, &C::setShiftX, 0),
            intProp<C, int>("ShiftY", &C::shiftY, &C::setShiftY, 0),
            intProp<C, int>("ScaleX", &C::scaleX, &C::setScaleX, 100),
            intProp<C, int>("ScaleY", &C::scaleY, &C::setScaleY, 100),
            intProp<C, int>("SkewX", &C::skewX, &C::setSkewX, 0),
            intProp<C, int>("SkewY", &C::skewY, &C::setSkewY, 0),
            boolProp<C>("Enabled", &C::enabled, &C::setEnabled, false),
            storedIf(boolProp<C>("AntiAliasing", &C::antiAliasing, &C::setAntiAliasing), enabledOr(&C::antiAliasing)),
            never(boolProp<C>("TextOnly", &C::textOnly, &C::setTextOnly)),
            never(boolProp<C>("TextExclude", &C::textExclude, &C::setTextExclude)),
            storedIf(enumProp<TEffectsOnText, C>("Text", &C::text, &C::setText),
                     [](const TPersistent& o) { return self<C>(o).enabled() || self<C>(o).text() != etInclude; }),
            intProp<C, int>("Alpha", &C::alpha, &C::setAlpha, 255),
            objProp<C, TBlurEffect>("InnerShadow", &C::innerShadow),
            objProp<C, TBlurEffect>("OuterShadow", &C::outerShadow),
            objProp<C, TBlurEffect>("InnerGlow", &C::innerGlow),
            objProp<C, TBlurEffect>("OuterGlow", &C::outerGlow),
            objProp<C, TBlurEffect>("Blur", &C::blur),
        };
        return c;
    }();
    return props;
}

// ---- TLocationImage

void TLocationImage::setPath(const QString& p) {
    // Changing the source drops the cached picture, so the next read decodes the new file.
    m_path = p;
    dropPicture();
    report(cs(pcBackgroundImage));
}
// Same invalidation for embedded bytes; while m_path is set, it still wins over m_data in
// fileBytes and writeCustom.
void TLocationImage::setPictureData(const QByteArray& data) {
    m_data = data;
    dropPicture();
    report(cs(pcBackgroundImage));
}
// Also returns the state to isUninitialized so that EnsureAnalysed runs again. Width and height
// are left as they are, and nothing is reported.
void TLocationImage::clear() {
    m_path.clear();
    m_data.clear();
    dropPicture();
    m_state = isUninitialized;
}

// An empty path gives an empty result. An absolute path is returned as it is. A relative one such
// as img/a.png is joined to the owning panel's document folder, or to the current directory when
// there is no owner or the folder is empty. Every non-empty result is passed to NoteInputFile.
QString TLocationImage::absolutePath() const {
    if (m_path.isEmpty()) return QString();
    QString path = m_path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/')); // stored paths may use Windows separators
    if (QFileInfo(path).isAbsolute()) {
        NoteInputFile(path);
        return path;
    }
    const TplCustomPanel* owner = m_style ? m_style->ownerElement() : nullptr;
    const QString folder = owner ? owner->documentFolder() : QString();
    const QString full = QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(path);
    NoteInputFile(full);
    return full;
}

// A path always takes precedence over embedded bytes; a file that cannot be opened gives an empty
// array.
QByteArray TLocationImage::fileBytes() const {
    if (!m_path.isEmpty()) {
        QFile f(absolutePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Embedded: the picture's class name, then its file (bitmaps with their size first).
    if (m_data.isEmpty()) return {};
    // The first byte is the class-name length n, the name fills bytes 1..n, and the file starts at
    // 1+n. For the 7-byte name TBitmap the file starts at byte 8, and its first 4 bytes are
    // dropped as well.
    const int n = quint8(m_data[0]);
    // Data too short to hold the announced name yields nothing.
    if (m_data.size() < 1 + n) return {};
    QByteArray rest = m_data.mid(1 + n);
    if (m_data.mid(1, n) == "TBitmap" && rest.size() >= 4) rest = rest.mid(4);
    return rest;
}

// The path's lowercased suffix wins, so Photo.PNG gives .png. Without a path or a suffix, the
// leading bytes of the content choose PNG, GIF, JPEG, BMP or ICO, and anything else yields an
// empty string.
QString TLocationImage::fileExtension() const {
    if (!m_path.isEmpty()) {
        const QString suffix = QFileInfo(absolutePath()).suffix().toLower();
        if (!suffix.isEmpty()) return QLatin1Char('.') + suffix;
    }
    const QByteArray b = fileBytes();
    if (b.startsWith("\x89PNG")) return QStringLiteral(".png");
    if (b.startsWith("GIF8")) return QStringLiteral(".gif");
    if (b.startsWith("\xFF\xD8")) return QStringLiteral(".jpg");
    if (b.startsWith("BM")) return QStringLiteral(".bmp");
    if (b.startsWith(QByteArray("\0\0\1\0", 4))) return QStringLiteral(".ico");
    return QString();
}

// Discards the decode attempt together with the converted picture and the frame choice; it is
// const so that const readers such as decoded() work on the same cache.
void TLocationImage::dropPicture() const {
    m_cache.reset();
}

// Decoding is tried once per cache. A failure leaves decoded null with tried set, so later calls
// return null at once until dropPicture discards the cache. A fresh attempt also clears the
// converted picture so that picture() rebuilds it.
const codecs::DecodedPicture* TLocationImage::decoded() const {
    Decoded& c = cache();
    if (!c.tried) {
        c.tried = true;
        auto d = std::make_shared<codecs::DecodedPicture>();
        if (codecs::Decode(fileBytes(), *d)) c.decoded = std::move(d);
        c.picture = QImage();
    }
    return c.decoded.get();
}

namespace {
// Shown where a picture cannot be read: a framed grey square with a cross.
const QImage& placeholderPicture() {
    // Built once and returned for every image that cannot be decoded.
    static const QImage image = [] {
        QImage img(24, 24, QImage::Format_ARGB32);
        img.fill(0xFFC0C0C0u);
        QPainter p(&img);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(0, 0, 23, 23);
        p.drawLine(4, 4, 19, 19);
        p.drawLine(19, 4, 4, 19);
        return img;
    }();
    return image;
}
} // namespace

// An image that cannot be decoded shows the placeholder. Otherwise the selected frame is converted
// to 32-bit on first request and kept until selectFrame picks another frame or the cache is
// dropped.
const QImage& TLocationImage::picture() const {
    const codecs::DecodedPicture* d = decoded();
    if (!d) return placeholderPicture();
    Decoded& c = cache();
    if (c.picture.isNull()) c.picture = codecs::ToBitmap32(*d, c.frame);
    return c.picture;
}

// The first call triggers a decode; after that the cached result answers.
bool TLocationImage::readable() const { return decoded() != nullptr; }

// Only a GIF reports its frames, and never fewer than 1, so a GIF with an empty frame list still
// counts 1; every other format, and an image that cannot be decoded, counts 1.
int TLocationImage::frameCount() const {
    const codecs::DecodedPicture* d = decoded();
    return d && d->format == codecs::Format::Gif ? std::max(1, int(d->frames.size())) : 1;
}
// An index outside the frame list, or no decoded picture, gives 0.
int TLocationImage::frameDelay(int frame) const {
    const codecs::DecodedPicture* d = decoded();
    return d && frame >= 0 && frame < int(d->frames.size()) ? d->frames[std::size_t(frame)].delayCs : 0;
}
// -1 when nothing could be decoded; otherwise the decoder's loop count.
int TLocationImage::loopCount() const {
    const codecs::DecodedPicture* d = decoded();
    return d ? d->loopCount : -1;
}
// Choosing the current frame again keeps the converted picture; any other index drops it so that
// picture() converts that frame. The index is not checked here.
void TLocationImage::selectFrame(int frame) const {
    Decoded& c = cache();
    if (frame == c.frame) return;
    c.frame = frame;
    c.picture = QImage();
}

// Runs only while the state is isUninitialized and a path or data is set; once set, the result
// stays until clear() resets it.
void TLocationImage::EnsureAnalysed() {
    if (m_state != isUninitialized || !isSet()) return;
    const codecs::DecodedPicture* d = decoded();
    if (!d) return; // nothing could be loaded: stays unanalysed
    m_width = d->size.width();
    m_height = d->size.height();
    m_state = isAnalyzed;
    // Only a PNG with an alpha channel is scanned, and the scan stops at the first pixel whose
    // alpha is below 255.
    if (d->format == codecs::Format::Png && d->pngAlphaChannel) {
        const QImage& argb = d->image;
        bool partial = false;
        for (int y = 0; y < argb.height() && !partial; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(row[x]) < 255) {
                    partial = true;
                    break;
                }
        }
        // A partly transparent 1x1 PNG becomes isOnePixel and a larger one isSemiTransparent; a
        // fully opaque PNG stays isAnalyzed.
        if (partial) m_state = (m_width == 1 && m_height == 1) ? isOnePixel : isSemiTransparent;
    } else if (d->format == codecs::Format::Gif && d->frames.size() > 1) {
        // More than one frame marks a GIF as animated; a single-frame GIF stays isAnalyzed.
        m_state = isAnimatedGIF;
    }
}
// Takes over the source's path, data and stored analysis, so the copy is not analysed again.
void TLocationImage::assignFrom(const TLocationImage& o) {
    m_path = o.m_path, m_data = o.m_data, m_state = o.m_state, m_width = o.m_width, m_height = o.m_height;
    // The picture is shared: decoded once, whichever reference reads it.
    m_cache.reset();
    // Only the decoded result and the tried flag are carried over, not the converted picture or
    // the frame. The copy shares the decoded data and converts its own picture on first use.
    if (o.m_cache) {
        cache().decoded = o.m_cache->decoded;
        cache().tried = o.m_cache->tried;
    }
}

// Reads the embedded Data entry. A value of any other type is refused with PlError, and the cached
// picture is dropped so that the new bytes get decoded.
bool TLocationImage::readCustom(TMyReader&, std::string_view name, const stream::Value& value) {
    if (name != "Data") return false;
    if (value.type != stream::ValueType::Binary) throw PlError(QStringLiteral("Invalid property value"));
    m_data = QByteArray(value.bytes.data(), qsizetype(value.bytes.size()));
    dropPicture();
    return true;
}

// Data is written only for an embedded image without a path, which matches fileBytes ignoring the
// bytes whenever a path is set.
void TLocationImage::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    if (m_path.isEmpty() && !m_data.isEmpty())
        out.push_back({prefix + "Data", stream::Value::makeBinary(std::string_view(m_data.constData(), std::size_t(m_data.size())))});
}

const ClassProps& TLocationImage::classProps() const {
    using C = TLocationImage;
    static const ClassProps props = [] {
        // State, Width and Height are written only for a file image that has been analysed;
        // embedded images and unanalysed paths write none of them.
        auto external = [](const TPersistent& o) {
            return !self<C>(o).path().isEmpty() && self<C>(o).state() != isUninitialized;
        };
        ClassProps c;
        c.props = {strProp<C>("Path", &C::path, &C::setPath),
                   storedIf(enumProp<TImageState, C>("State", &C::state, &C::setState), external),
                   storedIf(intProp<C, int>("Width", &C::width, &C::setWidth), external),
                   storedIf(intProp<C, int>("Height", &C::height, &C::setHeight), external)};
        return c;
    }();
    return props;
}

// ---- TStyle

TStyle::TStyle(TplCustomPanel* owner, int stateIndex)
    : m_owner(owner), m_stateIndex(stateIndex), m_bgImage(this), m_radius(this) {
    // Each of the five borders is built in place in its raw slot; the destructor ends them by
    // hand, so both loops must cover the same five slots.
    for (auto& slot : m_border.store) new (slot) TCSSBorder(this);
}

// Ends the five borders that the constructor built with placement new.
TStyle::~TStyle() {
    for (std::size_t i = 0; i < 5; ++i) m_border[i]->~TCSSBorder();
}

// The transformations record is made on first request and kept until clear() or assign() drops it.
TTransformations* TStyle::effects() {
    if (!m_effects) m_effects = std::make_unique<TTransformations>(this);
    return m_effects.get();
}

// One shared record with no style, for readers that need a transformations record without making
// one; its reports go nowhere.
const TTransformations& TStyle::noEffects() {
    static const TTransformations none(nullptr);
    return none;
}

void TStyle::report(ChangeSet set) const {
    // A style of no element (scratch, parsed inline) changes no element's box.
    if (!m_owner) return;
    // The global inset notice goes out before the owner receives the change set.
    TplCustomPanel::InsetsChanged();
    m_owner->NotifyCSSChanged(set);
}

// edge indexes the five-slot array unchecked; slot 0 holds the all-edges value.
void TStyle::setPadding(int edge, TCSSCardinal v) {
    m_padding[std::size_t(edge)] = checkedCardinal(v);
    report(cs(pcPadding));
}
// The text is stored in its validated form.
void TStyle::setMargin(int edge, const QString& v) {
    m_margin[std::size_t(edge)] = ValidateMargin(v);
    report(cs(pcMargin));
}

// Setters without a check: they store and report, even when the value is unchanged.
#define PL_SIMPLE_SETTER(Name, Type, field, prop)                                                                    \
    void TStyle::Name(Type v) {                                                                                      \
        field = v;                                                                                                   \
        report(cs(prop));                                                                                            \
    }
PL_SIMPLE_SETTER(setBackgroundAttachment, TCSSBackgroundAttachment, m_bgAttachment, pcBackgroundAttachment)
PL_SIMPLE_SETTER(setBackgroundRepeat, TCSSBackgroundRepeat, m_bgRepeat, pcBackgroundRepeat)
PL_SIMPLE_SETTER(setOther, const QString&, m_other, pcOther)
PL_SIMPLE_SETTER(setContentBefore, const QString&, m_contentBefore, pcContentBefore)
PL_SIMPLE_SETTER(setContentAfter, const QString&, m_contentAfter, pcContentAfter)
PL_SIMPLE_SETTER(setTextAlign, TCSSTextAlign, m_textAlign, pcTextAlign)
PL_SIMPLE_SETTER(setWhiteSpace, TCSSWhiteSpace, m_whiteSpace, pcWhiteSpace)
PL_SIMPLE_SETTER(setDirection, TCSSDirection, m_direction, pcDirection)
PL_SIMPLE_SETTER(setTextTransform, TCSSTextTransform, m_textTransform, pcTextTransform)
PL_SIMPLE_SETTER(setCursor, TCSSCursor, m_cursor, pcCursor)
PL_SIMPLE_SETTER(setFontFamily, const QString&, m_fontFamily, pcFontFamily)
PL_SIMPLE_SETTER(setFontStyle, TCSSFontStyle, m_fontStyle, pcFontStyle)
PL_SIMPLE_SETTER(setFontWeight, TCSSFontWeight, m_fontWeight, pcFontWeight)
PL_SIMPLE_SETTER(setFontVariant, TCSSFontVariant, m_fontVariant, pcFontVariant)
PL_SIMPLE_SETTER(setZIndex, TCSSInteger, m_zIndex, pcZIndex)
PL_SIMPLE_SETTER(setDisplay, TCSSDisplay, m_display, pcDisplay)
PL_SIMPLE_SETTER(setVisibility, TCSSVisibility, m_visibility, pcVisibility)
PL_SIMPLE_SETTER(setListStyleType, TCSSListStyleType, m_listStyleType, pcListStyleType)
#undef PL_SIMPLE_SETTER

#define PL_VALIDATED_SETTER(Name, field, validate, prop)                                                             \
    void TStyle::Name(const QString& v) {                                                                            \
        field = validate(v);                                                                                         \
        report(cs(prop));                                                                                            \
    }
PL_VALIDATED_SETTER(setBackgroundPosition, m_bgPosition, ValidateBackgroundPosition, pcBackgroundPosition)
PL_VALIDATED_SETTER(setFontSize, m_fontSize, ValidateFontSize, pcFontSize)
PL_VALIDATED_SETTER(setTextIndent, m_textIndent, ValidateMargin, pcTextIndent)
PL_VALIDATED_SETTER(setVerticalAlign, m_verticalAlign, ValidateVerticalAlign, pcVerticalAlign)
PL_VALIDATED_SETTER(setLetterSpacing, m_letterSpacing, ValidateSpacing, pcLetterSpacing)
PL_VALIDATED_SETTER(setWordSpacing, m_wordSpacing, ValidateSpacing, pcWordSpacing)
PL_VALIDATED_SETTER(setLineHeight, m_lineHeight, ValidateLineHeight, pcLineHeight)
#undef PL_VALIDATED_SETTER

void TStyle::setMinWidth(TCSSCardinal v) {
    // A negative minimum is refused; CSSUnset passes and means not set.
    m_minWidth = checkedCardinal(v);
    report(cs(pcMinWidth));
}
void TStyle::setMinHeight(TCSSCardinal v) {
    m_minHeight = checkedCardinal(v);
    report(cs(pcMinHeight));
}
// The colour setters skip the report when nothing changes.
void TStyle::setBackgroundColor(TCSSColor v) {
    if (m_bgColor == v) return;
    m_bgColor = v;
    report(cs(pcBackgroundColor));
}
void TStyle::setColor(TCSSColor v) {
    if (m_color == v) return;
    m_color = v;
    report(cs(pcColor));
}
// The stored value is whatever assignTextDecorations makes of the request, and the report is
// skipped when that equals the current set.
void TStyle::setTextDecoration(TCSSTextDecorations v) {
    const TCSSTextDecorations stored = assignTextDecorations(m_textDecoration, v);
    if (stored == m_textDecoration) return;
    m_textDecoration = stored;
    report(cs(pcTextDecoration));
}

// Everything an edge holds: its border's three fields, its margin and its padding. clearEdge and
// copyEdge report this union.
ChangeSet TStyle::edgeGroupChangeSet() {
    return cs(pcBorderColor) | cs(pcBorderWidth) | cs(pcBorderStyle) | cs(pcMargin) | cs(pcPadding);
}

// Resets every field to the unset or inherit marker that GetVal and definesNothing read as absent.
// It drops the effects record instead of clearing it, and sends one ChangeAll at the end instead
// of one report per field.
void TStyle::clear() {
    for (std::size_t i = 0; i < 5; ++i) m_border[i]->clear();
    m_bgAttachment = cbaInherit;
    m_bgImage.clear();
    m_bgPosition.clear();
    m_bgRepeat = cbrInherit;
    m_padding.fill(CSSUnset);
    m_fontSize.clear();
    for (SparseText& m : m_margin) m.clear();
    m_other.clear(), m_contentBefore.clear(), m_contentAfter.clear();
    m_bgColor = CSSColorUndefined;
    m_textAlign = ctaInherit, m_whiteSpace = cwsInherit, m_direction = cdiInherit, m_textTransform = cttInherit;
    m_cursor = ccuInherit;
    m_fontFamily.clear();
    m_color = CSSColorUndefined;
    m_fontStyle = cfsInherit, m_fontWeight = cfwInherit, m_fontVariant = cfvInherit;
    m_textDecoration = {};
    m_zIndex = CSSUnset, m_minWidth = CSSUnset, m_minHeight = CSSUnset;
    m_textIndent.clear(), m_verticalAlign.clear(), m_letterSpacing.clear(), m_wordSpacing.clear();
    m_lineHeight.clear();
    m_display = cdsInherit, m_visibility = cviInherit, m_listStyleType = clsInherit;
    m_effects.reset();
    m_radius.clear();
    report(ChangeAll);
}

// Assigning a style to itself does nothing and reports nothing.
void TStyle::assign(const TStyle& s) {
    if (&s == this) return;
    for (int i = 0; i < 5; ++i) m_border[std::size_t(i)]->assignFrom(*s.m_border[std::size_t(i)]);
    m_bgAttachment = s.m_bgAttachment;
    m_bgImage.assignFrom(s.m_bgImage);
    m_bgPosition = s.m_bgPosition;
    m_bgRepeat = s.m_bgRepeat;
    m_padding = s.m_padding;
    m_fontSize = s.m_fontSize;
    m_margin = s.m_margin;
    m_other = s.m_other, m_contentBefore = s.m_contentBefore, m_contentAfter = s.m_contentAfter;
    m_bgColor = s.m_bgColor;
    m_textAlign = s.m_textAlign, m_whiteSpace = s.m_whiteSpace, m_direction = s.m_direction;
    m_textTransform = s.m_textTransform, m_cursor = s.m_cursor, m_fontFamily = s.m_fontFamily;
    m_color = s.m_color, m_fontStyle = s.m_fontStyle, m_fontWeight = s.m_fontWeight;
    m_fontVariant = s.m_fontVariant, m_textDecoration = s.m_textDecoration, m_zIndex = s.m_zIndex;
    m_minWidth = s.m_minWidth, m_minHeight = s.m_minHeight, m_textIndent = s.m_textIndent;
    m_verticalAlign = s.m_verticalAlign, m_letterSpacing = s.m_letterSpacing, m_wordSpacing = s.m_wordSpacing;
    m_lineHeight = s.m_lineHeight, m_display = s.m_display, m_visibility = s.m_visibility;
    m_listStyleType = s.m_listStyleType;
    // The effects record is made only when the source has one; a source without one makes this
    // style drop its own.
    if (s.m_effects)
        effects()->assignFrom(*s.m_effects);
    else
        m_effects.reset();
    // Corners are copied directly, without setCorner's validation or per-corner report; the single
    // ChangeAll below covers them.
    m_radius.m_corner = s.m_radius.m_corner;
    report(ChangeAll);
}

// Borders are compared one edge at a time first, then every other field, the effects records and
// the radius corners.
bool TStyle::operator==(const TStyle& s) const {
    for (int i = 0; i < 5; ++i)
        if (!(*m_border[std::size_t(i)] == *s.m_border[std::size_t(i)])) return false;
    return m_bgAttachment == s.m_bgAttachment && m_bgImage == s.m_bgImage && m_bgPosition == s.m_bgPosition &&
           m_bgRepeat == s.m_bgRepeat && m_padding == s.m_padding && m_fontSize == s.m_fontSize &&
           m_margin == s.m_margin && m_other == s.m_other && m_contentBefore == s.m_contentBefore &&
           m_contentAfter == s.m_contentAfter && m_bgColor == s.m_bgColor && m_textAlign == s.m_textAlign &&
           m_whiteSpace == s.m_whiteSpace && m_direction == s.m_direction && m_textTransform == s.m_textTransform &&
           m_cursor == s.m_cursor && m_fontFamily == s.m_fontFamily && m_color == s.m_color &&
           m_fontStyle == s.m_fontStyle && m_fontWeight == s.m_fontWeight && m_fontVariant == s.m_fontVariant &&
           m_textDecoration == s.m_textDecoration && m_zIndex == s.m_zIndex && m_minWidth == s.m_minWidth &&
           m_minHeight == s.m_minHeight && m_textIndent == s.m_textIndent && m_verticalAlign == s.m_verticalAlign &&
           m_letterSpacing == s.m_letterSpacing && m_wordSpacing == s.m_wordSpacing &&
           m_lineHeight == s.m_lineHeight && m_display == s.m_display && m_visibility == s.m_visibility &&
           m_listStyleType == s.m_listStyleType && *effects() == *s.effects() && m_radius == s.m_radius;
}

// t takes values from s property by property; no report is sent from here.
void TStyle::Merge(TStyle& t, const TStyle& s, bool onlyWhereUnset) {
    // Copy when the source has it set (plain merge) or the target lacks it (fill).
    auto take = [&](bool setInTarget, bool setInSource) { return onlyWhereUnset ? !setInTarget : setInSource; };
    // Edge-wise groups: "set" on edge k means set on k or on the all-edges
    // record; edges first, the all-edges record last, so that copying it does
    // not hide the state of the edges.
    auto edges = [&](auto isSet, auto copy) {
        // In fill mode, with t empty and s holding red on edge 0 and blue on edge 3, steps k=4..1
        // copy s's own edge values, blue included, and then k=0 copies red, so t ends up matching
        // s. Copying edge 0 first would make every edge of t look set and keep the blue out.
        for (int k = 4; k >= 0; --k)
            if (take(isSet(t, k) || isSet(t, 0), isSet(s, k) || isSet(s, 0))) copy(k);
    };
    // In plain mode an all-edges colour in s also copies s's edge slots, undefined ones included,
    // so t's own per-edge colours give way and fall back to the copied edge-0 colour.
    edges([](const TStyle& x, int k) { return x.m_border[std::size_t(k)]->m_color != CSSColorUndefined; },
          [&](int k) { t.m_border[std::size_t(k)]->m_color = s.m_border[std::size_t(k)]->m_color; });
    edges([](const TStyle& x, int k) { return x.m_border[std::size_t(k)]->m_width != CSSUnset; },
          [&](int k) { t.m_border[std::size_t(k)]->m_width = s.m_border[std::size_t(k)]->m_width; });
    edges([](const TStyle& x, int k) { return x.m_border[std::size_t(k)]->m_style != cbsInherit; },
          [&](int k) { t.m_border[std::size_t(k)]->m_style = s.m_border[std::size_t(k)]->m_style; });
    // Plain fields count as set when they differ from the given marker, such as cbaInherit or an
    // empty QString.
    auto simple = [&](auto& tf, const auto& sf, const auto& unset) {
        if (take(!(tf == unset), !(sf == unset))) tf = sf;
    };
    simple(t.m_bgAttachment, s.m_bgAttachment, cbaInherit);
    // The image is copied whole, with its path, data, state and shared decode, and is not merged
    // field by field.
    if (take(t.m_bgImage.isSet(), s.m_bgImage.isSet())) t.m_bgImage.assignFrom(s.m_bgImage);
    simple(t.m_bgPosition, s.m_bgPosition, QString());
    simple(t.m_bgRepeat, s.m_bgRepeat, cbrInherit);
    edges([](const TStyle& x, int k) { return x.m_padding[std::size_t(k)] != CSSUnset; },
          [&](int k) { t.m_padding[std::size_t(k)] = s.m_padding[std::size_t(k)]; });
    simple(t.m_fontSize, s.m_fontSize, QString());
    edges([](const TStyle& x, int k) { return !x.m_margin[std::size_t(k)].isEmpty(); },
          [&](int k) { t.m_margin[std::size_t(k)] = s.m_margin[std::size_t(k)]; });
    simple(t.m_other, s.m_other, QString());
    simple(t.m_contentBefore, s.m_contentBefore, QString());
    simple(t.m_contentAfter, s.m_contentAfter, QString());
    simple(t.m_bgColor, s.m_bgColor, CSSColorUndefined);
    simple(t.m_textAlign, s.m_textAlign, ctaInherit);
    simple(t.m_whiteSpace, s.m_whiteSpace, cwsInherit);
    simple(t.m_direction, s.m_direction, cdiInherit);
    simple(t.m_textTransform, s.m_textTransform, cttInherit);
    simple(t.m_cursor, s.m_cursor, ccuInherit);
    simple(t.m_fontFamily, s.m_fontFamily, QString());
    simple(t.m_color, s.m_color, CSSColorUndefined);
    simple(t.m_fontStyle, s.m_fontStyle, cfsInherit);
    simple(t.m_fontWeight, s.m_fontWeight, cfwInherit);
    simple(t.m_fontVariant, s.m_fontVariant, cfvInherit);
    simple(t.m_textDecoration, s.m_textDecoration, TCSSTextDecorations{});
    simple(t.m_zIndex, s.m_zIndex, CSSUnset);
    simple(t.m_minWidth, s.m_minWidth, CSSUnset);
    simple(t.m_minHeight, s.m_minHeight, CSSUnset);
    simple(t.m_textIndent, s.m_textIndent, QString());
    simple(t.m_verticalAlign, s.m_verticalAlign, QString());
    simple(t.m_letterSpacing, s.m_letterSpacing, QString());
    simple(t.m_wordSpacing, s.m_wordSpacing, QString());
    simple(t.m_lineHeight, s.m_lineHeight, QString());
    simple(t.m_display, s.m_display, cdsInherit);
    simple(t.m_visibility, s.m_visibility, cviInherit);
    simple(t.m_listStyleType, s.m_listStyleType, clsInherit);
    // Effects count as set only while enabled; when taken, the whole record is copied, not single
    // flags.
    if (take(std::as_const(t).effects()->enabled(), s.effects()->enabled())) t.effects()->assignFrom(*s.effects());
    // Radius corners are edges 1..4 with All as edge 0.
    for (int k = 4; k >= 0; --k) {
        // Radius corners follow the edge rule, with corner 0 (All) as the fallback, and are
        // visited in the same high-to-low order.
        auto isSet = [k](const TStyle& x) {
            return !x.m_radius.m_corner[std::size_t(k)].isEmpty() || !x.m_radius.m_corner[0].isEmpty();
        };
        if (take(isSet(t), isSet(s))) t.m_radius.m_corner[std::size_t(k)] = s.m_radius.m_corner[std::size_t(k)];
    }
}

namespace {
// True only for the span of IsStyleEmpty; while it is true, GetVal tries the single edges for an
// edge-0 query so that a value set on one edge alone is seen.
bool g_anyEdgeMode = false;
}

// Range-checks a plain int before converting it to TPropChoose; a value outside 0..39 shows a
// diagnostic and answers false.
bool TStyle::GetVal(int prop, int edge, TCascaded& out) const {
    if (prop < 0 || prop >= 40) {
        showDiagnostic(QStringLiteral("TStyle.GetVal errornoues"));
        return false;
    }
    return GetVal(TPropChoose(prop), edge, out);
}

// Checks the fields directly instead of going through GetVal: an effects record counts only when
// it has been made and is not at its defaults, and the radius counts only when a corner holds
// text.
bool TStyle::definesNothing() const {
    auto unset = [](const auto& values, auto none) {
        return std::all_of(values.begin(), values.end(), [&](const auto& v) { return v == none; });
    };
    auto blank = [](const auto& texts) {
        return std::all_of(texts.begin(), texts.end(), [](const SparseText& t) { return t.isEmpty(); });
    };
    for (std::size_t i = 0; i < 5; ++i)
        if (!m_border[i]->isEmpty()) return false;
    return m_bgAttachment == cbaInherit && !m_bgImage.isSet() && m_bgPosition.isEmpty() && m_bgRepeat == cbrInherit &&
           unset(m_padding, TCSSCardinal(CSSUnset)) && m_fontSize.isEmpty() && blank(m_margin) &&
           m_other.isEmpty() && m_contentBefore.isEmpty() && m_contentAfter.isEmpty() &&
           m_bgColor == CSSColorUndefined && m_textAlign == ctaInherit && m_whiteSpace == cwsInherit &&
           m_direction == cdiInherit && m_textTransform == cttInherit && m_cursor == ccuInherit &&
           m_fontFamily.isEmpty() && m_color == CSSColorUndefined && m_fontStyle == cfsInherit &&
           m_fontWeight == cfwInherit && m_fontVariant == cfvInherit && m_textDecoration.isEmpty() &&
           m_zIndex == CSSUnset && m_minWidth == CSSUnset && m_minHeight == CSSUnset && m_textIndent.isEmpty() &&
           m_verticalAlign.isEmpty() && m_letterSpacing.isEmpty() && m_wordSpacing.isEmpty() &&
           m_lineHeight.isEmpty() && m_display == cdsInherit && m_visibility == cviInherit &&
           m_listStyleType == clsInherit && (!m_effects || m_effects->isDefault()) && blank(m_radius.m_corner);
}

// Answers true and fills out when this style sets prop for the edge, with out.source set to this
// style on every hit. Edge-wise values fall back from the asked edge to slot 0, and an edge
// outside 0..4 is read as 0.
bool TStyle::GetVal(TPropChoose prop, int edge, TCascaded& out) const {
    if (int(prop) >= 40) {
        showDiagnostic(QStringLiteral("TStyle.GetVal errornoues"));
        return false;
    }
    // With the any-edge mode on, an edge-0 query for an edge-wise property tries edges 3, 4, 1 and
    // 2 first. For example, with only BorderLeft width (edge 3) set, GetVal(pcBorderWidth, 0)
    // finds it. The inner calls pass a non-zero edge, so they do not recurse further.
    if (g_anyEdgeMode && edge == 0 && propInfo(prop).edgeWise && prop != pcBorderRadius) {
        for (int e : {3, 4, 1, 2})
            if (GetVal(prop, e, out)) return true;
    }
    const std::size_t e = std::size_t(edge < 0 || edge > 4 ? 0 : edge);
    auto found = [&] {
        out.source = this;
        return true;
    };
    switch (prop) {
    case pcAntiAliasing:
        // Anti-aliasing counts only while effects are enabled.
        if (!effects()->enabled()) return false;
        out.antiAliasing = m_effects->antiAliasing();
        return found();
    case pcBackgroundAttachment:
        if (m_bgAttachment == cbaInherit) return false;
        out.backgroundAttachment = m_bgAttachment;
        return found();
    case pcBackgroundColor:
        if (m_bgColor == CSSColorUndefined) return false;
        out.color = m_bgColor;
        return found();
    case pcBackgroundImage:
        if (!m_bgImage.isSet()) return false;
        out.image = &m_bgImage;
        return found();
    case pcBackgroundPosition:
        if (m_bgPosition.isEmpty()) return false;
        out.backgroundPosition = m_bgPosition;
        return found();
    case pcBackgroundRepeat:
        if (m_bgRepeat == cbrInherit) return false;
        out.backgroundRepeat = m_bgRepeat;
        return found();
    case pcBorderColor: {
        // The asked edge comes first, then the all-edges border: with edge 3 undefined and edge 0
        // red, asking for edge 3 gives red.
        TCSSColor c = m_border[e]->m_color;
        if (c == CSSColorUndefined) c = m_border[0]->m_color;
        if (c == CSSColorUndefined) return false;
        out.color = c;
        return found();
    }
    case pcBorderRadius: {
        QString r = m_radius.m_corner[e];
        if (r.isEmpty()) r = m_radius.m_corner[0];
        if (r.isEmpty()) return false;
        out.borderRadius = r;
        return found();
    }
    case pcBorderWidth: {
        TCSSCardinal w = m_border[e]->m_width;
        if (w == CSSUnset) w = m_border[0]->m_width;
        if (w == CSSUnset) return false;
        out.length = w;
        return found();
    }
    case pcBorderStyle: {
        TCSSBorderStyle st = m_border[e]->m_style;
        if (st == cbsInherit) st = m_border[0]->m_style;
        if (st == cbsInherit) return false;
        out.borderStyle = st;
        return found();
    }
    case pcColor:
        if (m_color == CSSColorUndefined) return false;
        out.color = m_color;
        return found();
    case pcContentAfter:
        if (m_contentAfter.isEmpty()) return false;
        out.contentAfter = m_contentAfter;
        return found();
    case pcContentBefore:
        if (m_contentBefore.isEmpty()) return false;
        out.contentBefore = m_contentBefore;
        return found();
    case pcCursor:
        if (m_cursor == ccuInherit) return false;
        out.cursor = m_cursor;
        return found();
    case pcDirection:
        if (m_direction == cdiInherit) return false;
        out.direction = m_direction;
        return found();
    case pcDisplay:
        if (m_display == cdsInherit) return false;
        out.display = m_display;
        return found();
    case pcEffects:
        if (!effects()->enabled()) return false;
        out.transformations = m_effects.get();
        return found();
    case pcFontFamily:
        if (m_fontFamily.isEmpty()) return false;
        out.fontFamily = m_fontFamily;
        return found();
    case pcFontSize:
        if (m_fontSize.isEmpty()) return false;
        out.fontSize = m_fontSize;
        return found();
    case pcFontStyle:
        if (m_fontStyle == cfsInherit) return false;
        out.fontStyle = m_fontStyle;
        return found();
    case pcFontVariant:
        if (m_fontVariant == cfvInherit) return false;
        out.fontVariant = m_fontVariant;
        return found();
    case pcFontWeight:
        if (m_fontWeight == cfwInherit) return false;
        out.fontWeight = m_fontWeight;
        return found();
    case pcLetterSpacing:
        if (m_letterSpacing.isEmpty()) return false;
        out.letterSpacing = m_letterSpacing;
        return found();
    case pcLineHeight:
        if (m_lineHeight.isEmpty()) return false;
        out.lineHeight = m_lineHeight;
        return found();
    case pcMargin: {
        QString m = m_margin[e];
        if (m.isEmpty()) m = m_margin[0];
        if (m.isEmpty()) return false;
        out.margin = m;
        return found();
    }
    case pcMinHeight:
        if (m_minHeight == CSSUnset) return false;
        out.length = m_minHeight;
        return found();
    case pcMinWidth:
        if (m_minWidth == CSSUnset) return false;
        out.length = m_minWidth;
        return found();
    case pcPadding: {
        TCSSCardinal p = m_padding[e];
        if (p == CSSUnset) p = m_padding[0];
        if (p == CSSUnset) return false;
        out.length = p;
        return found();
    }
    case pcTextAlign:
        if (m_textAlign == ctaInherit) return false;
        out.textAlign = m_textAlign;
        return found();
    case pcTextIndent:
        if (m_textIndent.isEmpty()) return false;
        out.textIndent = m_textIndent;
        return found();
    case pcTextTransform:
        if (m_textTransform == cttInherit) return false;
        out.textTransform = m_textTransform;
        return found();
    case pcVerticalAlign:
        if (m_verticalAlign.isEmpty()) return false;
        out.verticalAlign = m_verticalAlign;
        return found();
    case pcVisibility:
        if (m_visibility == cviInherit) return false;
        out.visibility = m_visibility;
        return found();
    case pcWhiteSpace:
        if (m_whiteSpace == cwsInherit) return false;
        out.whiteSpace = m_whiteSpace;
        return found();
    case pcWordSpacing:
        if (m_wordSpacing.isEmpty()) return false;
        out.wordSpacing = m_wordSpacing;
        return found();
    case pcZIndex:
        if (m_zIndex == CSSUnset) return false;
        out.zIndex = m_zIndex;
        return found();
    case pcOther:
        if (m_other.isEmpty()) return false;
        out.other = m_other;
        return found();
    case pcListStyleType:
        // Accumulating: the resolver combines these along the chain itself.
        if (m_listStyleType != clsInherit) out.source = this;
        // These three never answer true; they only record this style in out.source, which
        // IsStyleEmpty also checks.
        return false;
    case pcTextDecoration:
        if (!m_textDecoration.isEmpty()) out.source = this;
        return false;
    case pcTransformationsMatrix:
        if (effects()->enabled()) out.source = this;
        return false;
    }
    // A value without a case answers false.
    return false;
}

// A style is empty when, for property indices 0..39 at edge 0, no value is found and none is
// marked as contributed. The any-edge flag lets a single-edge value count, so a style with only
// PaddingTop set is not empty. The flag is cleared again before returning.
bool TStyle::IsStyleEmpty() const {
    g_anyEdgeMode = true;
    bool empty = true;
    for (int p = 0; p < 40 && empty; ++p) {
        TCascaded c;
        if (GetVal(TPropChoose(p), 0, c) || c.source == this) empty = false;
    }
    g_anyEdgeMode = false;
    return empty;
}

// Clears only the given edge's slots; for edge 0 these are the all-edges values that the other
// edges fall back to.
void TStyle::clearEdge(int edge) {
    m_border[std::size_t(edge)]->clear();
    m_margin[std::size_t(edge)].clear();
    m_padding[std::size_t(edge)] = CSSUnset;
    report(edgeGroupChangeSet());
}

// Copies one edge's border, margin and padding from another style and leaves the other edges
// alone.
void TStyle::copyEdge(const TStyle& from, int edge) {
    const std::size_t e = std::size_t(edge);
    m_border[e]->assignFrom(*from.m_border[e]);
    m_margin[e] = from.m_margin[e];
    m_padding[e] = from.m_padding[e];
    report(edgeGroupChangeSet());
}

// Looks only at this edge's own slots, without the edge-0 fallback that GetVal applies.
bool TStyle::isEdgeEmpty(int edge) const {
    const std::size_t e = std::size_t(edge);
    return m_border[e]->isEmpty() && m_margin[e].isEmpty() && m_padding[e] == CSSUnset;
}

// Covers attachment, repeat, position and image; the background colour is neither copied here nor
// checked by isBackgroundEmpty.
void TStyle::copyBackground(const TStyle& from) {
    m_bgAttachment = from.m_bgAttachment;
    m_bgRepeat = from.m_bgRepeat;
    m_bgPosition = from.m_bgPosition;
    m_bgImage.assignFrom(from.m_bgImage);
    report(cs(pcBackgroundAttachment) | cs(pcBackgroundRepeat) | cs(pcBackgroundPosition) | cs(pcBackgroundImage));
}

bool TStyle::isBackgroundEmpty() const {
    return m_bgAttachment == cbaInherit && m_bgRepeat == cbrInherit && m_bgPosition.isEmpty() && !m_bgImage.isSet();
}

// Clearing first removes any embedded data, so the new path alone defines the image; setPath then
// drops the picture and reports.
void TStyle::setBackgroundFile(const QString& path) {
    m_bgImage.clear();
    m_bgImage.setPath(path);
}

// Writes through the hook installed by setStyleGenerationWriter, and writes nothing while none is
// installed.
void TStyle::writeCustom(std::vector<stream::Property>& out, const std::string& prefix) const {
    if (g_genWriter) g_genWriter(*this, out, prefix);
}

const ClassProps& TStyle::classProps() const {
    using C = TStyle;
    static const ClassProps props = [] {
        ClassProps c;
        // Each edge's border is exposed as a nested object taken from border(edge).
        auto borderProp = [](std::string_view name, int edge) {
            PropDesc d;
            d.name = name;
            d.kind = PropKind::Object;
            d.object = [edge](TPersistent& o) -> TPersistent* { return self<C>(o).border(edge); };
            return d;
        };
        auto paddingProp = [](std::string_view name, int edge) {
            PropDesc d;
            d.name = name;
            d.kind = PropKind::Integer;
            d.getInt = [edge](const TPersistent& o) { return std::int64_t(self<C>(o).padding(edge)); };
            // Accepts 0 up to CSSUnset, so CSSUnset itself reads back; anything else goes to
            // raiseInvalidValue before setPadding sees it.
            d.setInt = [edge](TPersistent& o, std::int64_t v) {
                if (v < 0 || v > CSSUnset) raiseInvalidValue(QString::number(v));
                self<C>(o).setPadding(edge, TCSSCardinal(v));
            };
            // Unset paddings are not written.
            d.stored = [edge](const TPersistent& o) { return self<C>(o).padding(edge) != CSSUnset; };
            return d;
        };
        auto marginProp = [](std::string_view name, int edge) {
            PropDesc d;
            d.name = name;
            d.kind = PropKind::String;
            d.getStr = [edge](const TPersistent& o) { return self<C>(o).margin(edge); };
            d.setStr = [edge](TPersistent& o, const QString& v) { self<C>(o).setMargin(edge, v); };
            d.stored = [edge](const TPersistent& o) { return !self<C>(o).margin(edge).isEmpty(); };
            return d;
        };
        // MinWidth and MinHeight take CSSUnset as their default; their setters run
        // checkedCardinal.
        auto cardinal = [](std::string_view name, TCSSCardinal (C::*get)() const, void (C::*set)(TCSSCardinal)) {
            PropDesc d = intProp<C, TCSSCardinal>(name, get, set, CSSUnset);
            return d;
        };
        // The background image is written only when isSet(), not merely because the object exists.
        PropDesc bgImage = objProp<C, TLocationImage>("BackgroundImage", &C::backgroundImage);
        bgImage.stored = [](const TPersistent& o) { return self<C>(o).backgroundImage()->isSet(); };
        // Text decorations stream as a set over the TCSSTextDecoration enum, held as bits; only
        // the low 8 bits of a read value are kept.
        PropDesc decoration;
        decoration.name = "TextDecoration";
        decoration.kind = PropKind::Set;
        decoration.info = &enumInfo<TCSSTextDecoration>();
        decoration.getInt = [](const TPersistent& o) { return std::int64_t(self<C>(o).textDecoration().bits()); };
        decoration.setInt = [](TPersistent& o, std::int64_t v) {
            self<C>(o).setTextDecoration(TCSSTextDecorations::fromBits(std::uint8_t(v)));
        };
        decoration.stored = [](const TPersistent& o) { return !self<C>(o).textDecoration().isEmpty(); };
        // Edge properties map index 0 to the all-edges name, 1 to Top, 2 to Bottom, 3 to Left and
        // 4 to Right; padding and margin list them as all, Left, Top, Right, Bottom.
        c.props = {
            borderProp("Border", 0), borderProp("BorderTop", 1), borderProp("BorderBottom", 2),
            borderProp("BorderLeft", 3), borderProp("BorderRight", 4),
            enumProp<TCSSBackgroundAttachment, C>("BackgroundAttachment", &C::backgroundAttachment,
                                                  &C::setBackgroundAttachment, cbaInherit),
            bgImage,
            strProp<C>("BackgroundPosition", &C::backgroundPosition, &C::setBackgroundPosition),
            enumProp<TCSSBackgroundRepeat, C>("BackgroundRepeat", &C::backgroundRepeat, &C::setBackgroundRepeat,
                                              cbrInherit),
            paddingProp("Padding", 0), paddingProp("PaddingLeft", 3), paddingProp("PaddingTop", 1),
            paddingProp("PaddingRight", 4), paddingProp("PaddingBottom", 2),
            strProp<C>("FontSize", &C::fontSize, &C::setFontSize),
            marginProp("Margin", 0), marginProp("MarginLeft", 3), marginProp("MarginTop", 1),
            marginProp("MarginRight", 4), marginProp("MarginBottom", 2),
            strProp<C>("Other", &C::other, &C::setOther, true),
            strProp<C>("ContentBefore", &C::contentBefore, &C::setContentBefore),
            strProp<C>("ContentAfter", &C::contentAfter, &C::setContentAfter),
            colorProp<C>("BackgroundColor", &C::backgroundColor, &C::setBackgroundColor, CSSColorUndefined),
            enumProp<TCSSTextAlign, C>("TextAlign", &C::textAlign, &C::setTextAlign, ctaInherit),
            enumProp<TCSSWhiteSpace, C>("WhiteSpace", &C::whiteSpace, &C::setWhiteSpace, cwsInherit),
            enumProp<TCSSDirection, C>("Direction", &C::direction, &C::setDirection, cdiInherit),
            enumProp<TCSSTextTransform, C>("TextTransform", &C::textTransform, &C::setTextTransform, cttInherit),
            enumProp<TCSSCursor, C>("Cursor", &C::cursor, &C::setCursor, ccuInherit),
            strProp<C>("FontFamily", &C::fontFamily, &C::setFontFamily),
            colorProp<C>("Color", &C::color, &C::setColor, CSSColorUndefined),
            enumProp<TCSSFontStyle, C>("FontStyle", &C::fontStyle, &C::setFontStyle, cfsInherit),
            enumProp<TCSSFontWeight, C>("FontWeight", &C::fontWeight, &C::setFontWeight, cfwInherit),
            enumProp<TCSSFontVariant, C>("FontVariant", &C::fontVariant, &C::setFontVariant, cfvInherit),
            decoration,
            intProp<C, TCSSInteger>("ZIndex", &C::zIndex, &C::setZIndex, CSSUnset),
            cardinal("MinWidth", &C::minWidth, &C::setMinWidth),
            cardinal("MinHeight", &C::minHeight, &C::setMinHeight),
            strProp<C>("TextIndent", &C::textIndent, &C::setTextIndent),
            strProp<C>("VerticalAlign", &C::verticalAlign, &C::setVerticalAlign),
            strProp<C>("LetterSpacing", &C::letterSpacing, &C::setLetterSpacing),
            strProp<C>("WordSpacing", &C::wordSpacing, &C::setWordSpacing),
            strProp<C>("LineHeight", &C::lineHeight, &C::setLineHeight),
            enumProp<TCSSDisplay, C>("Display", &C::display, &C::setDisplay, cdsInherit),
            enumProp<TCSSVisibility, C>("Visibility", &C::visibility, &C::setVisibility, cviInherit),
            enumProp<TCSSListStyleType, C>("ListStyleType", &C::listStyleType, &C::setListStyleType, clsInherit),
            // No record made is no effects, which write nothing: it is not visited.
            withPeek(objProp<C, TTransformations>("Effects", &C::effects),
                     [](const TPersistent& o) -> const TPersistent* { return self<C>(o).madeEffects(); }),
            objProp<C, TCSSBorderRadius>("BorderRadius", &C::borderRadius),
        };
        return c;
    }();
    return props;
}

} // namespace pl
