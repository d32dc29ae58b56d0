/*
 * Helpers behind the style wizards, which change the edited style of each selected element.
 * EditedStyleTargets pairs each element with its style, and a TStyleBackup taken from those pairs
 * before any change lets a cancelled wizard put back both the styles and each element's image
 * type. The gradient, transparency and colorize wizards build a small image, wrap it with
 * EmbeddedPictureData, and hand it to ApplyTiledPicture, which sets it as a tiled background and
 * invalidates each element. The rest maps border-radius corners to record slots and reads and
 * writes the "special styles" listed in one table.
 */
#include "documents/stylewizards.h"

#include "model/messages.h"
#include "model/painting.h"
#include "model/plpanel.h"
#include "model/resolve.h"
#include "model/style.h"
#include "platform/codecs.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pl {

// ---------------------------------------------------------------------------
// Edited styles and their copies

std::vector<TStyleTarget> EditedStyleTargets(const std::vector<TplCustomPanel*>& selection) {
    std::vector<TStyleTarget> out;
    // Elements without an edited style are dropped, so the result can be shorter than the
    // selection and its positions need not match it.
    for (TplCustomPanel* e : selection)
        if (TStyle* st = TPanelModel::editedStyle(e)) out.push_back({e, st});
    return out;
}

// One saved target: its detached style copy, and the element's image type, which belongs to the
// element rather than to the style.
struct TStyleBackup::Entry {
    TStyleTarget target;
    std::unique_ptr<TStyle> copy;
    TImageType imageType = bitInherit;
};

TStyleBackup::TStyleBackup() = default;
TStyleBackup::~TStyleBackup() = default;
TStyleBackup::TStyleBackup(TStyleBackup&&) noexcept = default;
TStyleBackup& TStyleBackup::operator=(TStyleBackup&&) noexcept = default;

TStyleBackup::TStyleBackup(const std::vector<TStyleTarget>& targets) {
    for (const TStyleTarget& t : targets) {
        Entry e;
        e.target = t;
        // A copy without an owner: changing it reports to nobody.
        e.copy = std::make_unique<TStyle>(nullptr, t.style->stateIndex());
        e.copy->assign(*t.style);
        e.imageType = t.element->imageType();
        m_entries.push_back(std::move(e));
    }
}

void TStyleBackup::restore() const {
    for (const Entry& e : m_entries) {
        // Only styles that differ from their copy are reassigned, but every element gets its image
        // type back and is invalidated.
        if (*e.target.style != *e.copy) e.target.style->assign(*e.copy);
        e.target.element->setImageType(e.imageType);
        InvalidateElement(*e.target.element);
    }
}

void ApplyTiledPicture(const std::vector<TStyleTarget>& targets, const QByteArray& pictureData,
                       TCSSBackgroundRepeat repeat) {
    for (const TStyleTarget& t : targets) {
        // The element switches to tiled images before the picture is set; the old picture is
        // cleared first, and the position is emptied so the tile starts from the default position.
        t.element->setImageType(bitTile);
        TLocationImage* img = t.style->backgroundImage();
        img->clear();
        img->setPictureData(pictureData);
        t.style->setBackgroundRepeat(repeat);
        t.style->setBackgroundPosition(QString());
        InvalidateElement(*t.element);
    }
}

void CopyBackgroundFromLead(const std::vector<TStyleTarget>& targets) {
    // The first target is the source, so with no targets there is nothing to copy.
    if (targets.empty()) return;
    const TStyleTarget& lead = targets.front();
    for (std::size_t i = 1; i < targets.size(); ++i) {
        const TStyleTarget& t = targets[i];
        // Several elements can share one style; a target holding the lead's own style already has
        // its background.
        if (t.style == lead.style) continue;
        t.style->copyBackground(*lead.style);
        t.element->setImageType(lead.element->imageType());
        InvalidateElement(*t.element);
    }
}

// The stored form is one length byte, the picture class name, then the unchanged file bytes; a
// format other than PNG, GIF or JPEG gives an empty result.
QByteArray EmbeddedPictureData(const QByteArray& fileBytes) {
    QByteArray className;
    switch (codecs::SniffFormat(fileBytes)) {
    case codecs::Format::Png: className = QByteArrayLiteral("TPNGObject"); break;
    case codecs::Format::Gif: className = QByteArrayLiteral("TGIFImage"); break;
    case codecs::Format::Jpeg: className = QByteArrayLiteral("TJPEGImage"); break;
    default: return {};
    }
    return char(className.size()) + className + fileBytes;
}

namespace {

// Expects 32-bit ARGB pixels; the callers convert first.
bool anyTranslucent(const QImage& argb) {
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) < 255) return true;
    }
    return false;
}

QByteArray pngData(const QImage& argb, bool withAlpha) {
    return EmbeddedPictureData(codecs::EncodePng(argb, withAlpha));
}

} // namespace

// ---------------------------------------------------------------------------
// Gradient

namespace {

// (a*(d-i) + b*i) / d to the nearest integer, halves to even: exact in integers.
int blend(int a, int b, int i, int d) {
    const int num = a * (d - i) + b * i;
    int q = num / d;
    const int twice = 2 * (num % d);
    // Rounds up when the remainder is over half, and on an exact half only when that makes q even.
    // Example: a=0, b=255, i=1, d=2 gives num=255, q=127, twice=2 equals d and q is odd, so 128.
    if (twice > d || (twice == d && (q & 1))) ++q;
    return q;
}

} // namespace

QImage BuildGradient(QRgb first, QRgb second, int length, int direction) {
    // A length of zero or less still yields one pixel, which is the first colour unchanged. With
    // n=3 from 0 to 255 a channel runs 0, 128, 255.
    const int n = std::max(1, length);
    QImage img(direction == gdLeftToRight ? QSize(n, 1) : QSize(1, n), QImage::Format_ARGB32);
    for (int i = 0; i < n; ++i) {
        QRgb c = first;
        if (n > 1) {
            const int d = n - 1;
            c = qRgba(blend(qRed(first), qRed(second), i, d), blend(qGreen(first), qGreen(second), i, d),
                      blend(qBlue(first), qBlue(second), i, d), blend(qAlpha(first), qAlpha(second), i, d));
        }
        if (direction == gdLeftToRight) img.setPixel(i, 0, c);
        else img.setPixel(0, i, c);
    }
    return img;
}

std::optional<TGradientColors> ReadGradientStrip(const QImage& strip, TCSSBackgroundRepeat repeat) {
    // Only a one-pixel-wide or one-pixel-high strip counts as a gradient; anything else gives no
    // colours.
    if (strip.isNull() || (strip.width() != 1 && strip.height() != 1)) return std::nullopt;
    const QImage img = strip.convertToFormat(QImage::Format_ARGB32);
    TGradientColors c;
    c.first = img.pixel(0, 0);
    // The repeat says which way the strip runs, matching ApplyGradient: a strip repeated along x
    // runs downwards, so its colours come from the top and bottom pixels, otherwise from the left
    // and right ones.
    const bool down = repeat == cbrRepeatX;
    c.second = down ? img.pixel(0, img.height() - 1) : img.pixel(img.width() - 1, 0);
    c.direction = down ? gdTopToBottom : gdLeftToRight;
    return c;
}

QByteArray GradientPictureData(QRgb first, QRgb second, int length, int direction) {
    // The PNG carries alpha only when either end colour is translucent.
    const bool alpha = qAlpha(first) < 255 || qAlpha(second) < 255;
    return pngData(BuildGradient(first, second, length, direction), alpha);
}

void ApplyGradient(const std::vector<TStyleTarget>& targets, QRgb first, QRgb second, int length, int direction) {
    // A left-to-right strip is one pixel high and repeats down the element; a top-to-bottom strip
    // repeats across it.
    ApplyTiledPicture(targets, GradientPictureData(first, second, length, direction),
                      direction == gdLeftToRight ? cbrRepeatY : cbrRepeatX);
}

// ---------------------------------------------------------------------------
// Transparency

QImage TransparencyPixel(QRgb color, int opacity) {
    QImage img(1, 1, QImage::Format_ARGB32);
    // Opacity outside 0..255 is clamped, so 300 gives a fully opaque pixel.
    img.setPixel(0, 0, qRgba(qRed(color), qGreen(color), qBlue(color), std::clamp(opacity, 0, 255)));
    return img;
}

QByteArray TransparencyPictureData(QRgb color, int opacity) {
    // Always with alpha: a one-pixel picture is told apart by its alpha.
    return pngData(TransparencyPixel(color, opacity), true);
}

void ApplyTransparency(const std::vector<TStyleTarget>& targets, QRgb color, int opacity) {
    ApplyTiledPicture(targets, TransparencyPictureData(color, opacity), cbrRepeat);
}

// ---------------------------------------------------------------------------
// Colorize

namespace {

struct Hsl {
    double h = 0, s = 0, l = 0;
};

// Standard RGB to HSL with all three parts in 0..1; a grey (max equals min) keeps hue and
// saturation at zero.
Hsl toHsl(QRgb c) {
    const double r = qRed(c) / 255.0, g = qGreen(c) / 255.0, b = qBlue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl o;
    o.l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d <= 0) return o;
    o.s = o.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    // The hue sector (0..6) becomes a fraction of a full turn.
    o.h = h / 6;
    return o;
}

double hueChannel(double p, double q, double t) {
    // The hue offsets of ±1/3 are wrapped back into 0..1 before the piecewise ramp is read.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

int channel(double v) { return std::clamp(int(std::lround(v * 255)), 0, 255); }

QRgb fromHsl(const Hsl& c, int alpha) {
    // Without saturation the colour is a grey of the lightness alone.
    if (c.s <= 0) {
        const int v = channel(c.l);
        return qRgba(v, v, v, alpha);
    }
    const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2 * c.l - q;
    return qRgba(channel(hueChannel(p, q, c.h + 1.0 / 3)), channel(hueChannel(p, q, c.h)),
                 channel(hueChannel(p, q, c.h - 1.0 / 3)), alpha);
}

} // namespace

QImage Colorize(const QImage& argb, const TColorizeSettings& s) {
    QImage img = argb.convertToFormat(QImage::Format_ARGB32);
    // Hue is given in degrees, saturation and lightness as percentages up to 1000, so 150 means a
    // factor of 1.5.
    const double shift = std::clamp(s.hue, 0, 360) / 360.0;
    const double sat = std::clamp(s.saturation, 0, 1000) / 100.0;
    const double light = std::clamp(s.lightness, 0, 1000) / 100.0;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            Hsl c = toHsl(line[x]);
            c.h += shift;
            // Wraps the shifted hue back into 0..1: 0.9 plus 0.25 becomes 0.15.
            c.h -= std::floor(c.h);
            c.s = std::min(1.0, c.s * sat);
            // Scaled values are capped at 1: lightness 0.8 at 150 % becomes 1.0, pure white. Alpha
            // is carried over untouched.
            c.l = std::min(1.0, c.l * light);
            line[x] = fromHsl(c, qAlpha(line[x]));
        }
    }
    return img;
}

TColorizeStatistics ColorizeStatistics(const QImage& argb) {
    const QImage img = argb.convertToFormat(QImage::Format_ARGB32);
    double weight = 0, sat = 0, light = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double a = qAlpha(line[x]);
            // Fully transparent pixels are skipped and the others weighted by alpha. Example:
            // lightness 0.2 at alpha 255 and 0.8 at alpha 85 gives (51 + 68) / 340 = 0.35, so 35.
            if (a <= 0) continue;
            const Hsl c = toHsl(line[x]);
            weight += a;
            sat += a * c.s;
            light += a * c.l;
        }
    }
    TColorizeStatistics out;
    // An empty or fully transparent image leaves the statistics at their defaults.
    if (weight > 0) {
        out.saturation = int(std::lround(sat / weight * 100));
        out.lightness = int(std::lround(light / weight * 100));
    }
    return out;
}

QString ColorizeStatisticsText(const TColorizeStatistics& s) {
    return QStringLiteral("Average Saturation") + QStringLiteral(" = ") + QString::number(s.saturation) +
           QStringLiteral("% ") + QStringLiteral("Average Lightness") + QStringLiteral(" = ") +
           QString::number(s.lightness) + QStringLiteral("%");
}

QImage OverBackground(const QImage& argb, QRgb background) {
    QImage out(argb.size(), QImage::Format_ARGB32);
    // The background is filled opaque, whatever the background's own alpha, and the image is drawn
    // over it, so translucent pixels are flattened onto that colour.
    out.fill(QColor::fromRgb(qRed(background), qGreen(background), qBlue(background)));
    QPainter p(&out);
    p.drawImage(0, 0, argb);
    return out;
}

QByteArray ColorizedPictureData(const QImage& argb, bool asGif) {
    const QImage img = argb.convertToFormat(QImage::Format_ARGB32);
    if (asGif) return EmbeddedPictureData(codecs::EncodeGif({{img, 0}}));
    // The PNG keeps alpha only when some pixel is translucent.
    return pngData(img, anyTranslucent(img));
}

// ---------------------------------------------------------------------------
// Border radius

int RadiusCornerIndex(TRadiusCorner corner) {
    // The record keeps all, top-left, bottom-right, bottom-left, top-right.
    static const int index[] = {0, 1, 4, 3, 2};
    // An out-of-range corner is clamped to the nearest valid corner before lookup.
    return index[std::clamp(int(corner), 0, int(rcCount) - 1)];
}

QString RadiusText(int horizontal, int vertical, bool both) {
    // Example: 4, 8 with both gives "4 8"; without both, only "4" and the vertical value is
    // dropped.
    return both ? QString::number(horizontal) + QLatin1Char(' ') + QString::number(vertical)
                : QString::number(horizontal);
}

TRadiusValue ResolvedRadius(const TplCustomPanel* element, TRadiusCorner corner) {
    TRadiusValue out;
    TCascaded c;
    // The cascaded value is used, so a radius inherited from elsewhere counts too; a missing
    // element, a failed resolve or an unparsable pair leaves the default value.
    if (!element || !ResolveCSS(element, pcBorderRadius, RadiusCornerIndex(corner), true, c)) return out;
    int h = 0, v = 0;
    bool two = false;
    if (ParseRadiusPair(c.borderRadius, h, v, two)) {
        out.horizontal = h;
        out.vertical = v;
        out.two = two;
    }
    return out;
}

bool DefinesRadius(TplCustomPanel* element, TRadiusCorner corner) {
    // Unlike ResolvedRadius this looks only at the element's own edited style, so a radius from
    // the cascade does not count.
    const TStyle* st = TPanelModel::editedStyle(element);
    return st && !st->borderRadius()->corner(RadiusCornerIndex(corner)).isEmpty();
}

// ---------------------------------------------------------------------------
// Special styles

const TSpecialStyleInfo& SpecialStyleInfo(TSpecialStyle s) {
    using S = TSpecialStyle;
    // Rows are indexed by the enum value, so they must stay in the enum's order; the assertion
    // below checks only that the count matches.
    static const TSpecialStyleInfo table[] = {
        {S::LineHeight, "line-height:", "Change Line-Height", false, true},
        {S::Visibility, "visibility:", "Change Visibility", true, false},
        {S::OtherCSS, "additional CSS properties:", "Change Custom CSS", false, false},
        {S::HtmlAttributes, "additional HTML attributes:", "Change Custom Attributes", false, true},
        {S::Display, "display:", "Change Display", true, false},
        {S::LetterSpacing, "letter-spacing:", "Change Letter-Spacing", false, true},
        {S::WordSpacing, "word-spacing:", "Change Word-Spacing", false, true},
        {S::ContentBefore, "text before:", "Change Text-Before", false, false},
        {S::ContentAfter, "text after:", "Change Text After", false, false},
    };
    static_assert(std::size(table) == std::size_t(S::Count));
    return table[std::size_t(s)];
}

QStringList SpecialStyleItems(TSpecialStyle s) {
    // Suggested entries for the value box; the free-text kinds (other CSS, text before and after)
    // get none.
    switch (s) {
    case TSpecialStyle::LineHeight:
        return {QStringLiteral("normal"), QStringLiteral("20px"), QStringLiteral("50%"), QStringLiteral("150%")};
    case TSpecialStyle::Visibility: return {ClearValueItem, QStringLiteral("hidden"), QStringLiteral("visible")};
    case TSpecialStyle::HtmlAttributes:
        return {QStringLiteral("onclick=\"javascript:alert('hi')\""), QStringLiteral("onfocus=\"this.value='';\"")};
    case TSpecialStyle::Display:
        return {ClearValueItem, QStringLiteral("inline"), QStringLiteral("block"), QStringLiteral("list-item"),
                QStringLiteral("none")};
    case TSpecialStyle::LetterSpacing:
        return {QStringLiteral("normal"), QStringLiteral("1px"),   QStringLiteral("3px"),
                QStringLiteral("5px"),    QStringLiteral("7px"),   QStringLiteral("0.1em"),
                QStringLiteral("0.3em"),  QStringLiteral("0.5em"), QStringLiteral("0.7em")};
    case TSpecialStyle::WordSpacing:
        return {QStringLiteral("normal"), QStringLiteral("8px"), QStringLiteral("13px"),
                QStringLiteral("20px"),   QStringLiteral("32px"), QStringLiteral("0.5em"),
                QStringLiteral("1em"),    QStringLiteral("1.5em"), QStringLiteral("2em")};
    default: return {};
    }
}

TPanelValue SpecialStyleValue(TplCustomPanel* lead, TSpecialStyle s) {
    TPanelValue v;
    const TStyle* st = TPanelModel::editedStyle(lead);
    // Without an edited style the number is -1, as for an unset listed value.
    if (!st) {
        v.number = -1;
        return v;
    }
    // A listed value of 0 is reported as -1, so a positive number always means a value was chosen.
    auto listed = [&](int n) { v.number = n == 0 ? -1 : n; };
    switch (s) {
    case TSpecialStyle::LineHeight: v.text = st->lineHeight(); break;
    case TSpecialStyle::Visibility: listed(int(st->visibility())); break;
    case TSpecialStyle::OtherCSS: v.text = st->other(); break;
    // HTML attributes live on the element, yet they are still read only when the element has an
    // edited style.
    case TSpecialStyle::HtmlAttributes: v.text = lead->htmlAttributes(); break;
    case TSpecialStyle::Display: listed(int(st->display())); break;
    case TSpecialStyle::LetterSpacing: v.text = st->letterSpacing(); break;
    case TSpecialStyle::WordSpacing: v.text = st->wordSpacing(); break;
    case TSpecialStyle::ContentBefore: v.text = st->contentBefore(); break;
    case TSpecialStyle::ContentAfter: v.text = st->contentAfter(); break;
    case TSpecialStyle::Count: break;
    }
    return v;
}

namespace {
QString withoutPx(QString text) {
    text = text.trimmed();
    // Example: " 20PX " becomes "20"; the validators then get the bare number.
    if (text.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) text.chop(2);
    return text;
}
} // namespace

void WriteSpecialStyle(const std::vector<TplCustomPanel*>& selection, TSpecialStyle s, const TPanelValue& v) {
    // Validated once, before any element changes, so a refused value leaves all as they were.
    QString text = v.text;
    switch (s) {
    case TSpecialStyle::LineHeight: text = ValidateLineHeight(withoutPx(text)); break;
    case TSpecialStyle::LetterSpacing:
    case TSpecialStyle::WordSpacing: text = ValidateSpacing(withoutPx(text)); break;
    default: break;
    }
    // A negative number (the -1 for unset) is written as 0, and values past the last entry are
    // capped at it for visibility and display.
    const int n = std::max(0, v.number);
    for (TplCustomPanel* e : selection) {
        TStyle* st = TPanelModel::editedStyle(e);
        // Elements without an edited style are skipped, but the rest of the selection is still
        // written.
        if (!st) continue;
        switch (s) {
        case TSpecialStyle::LineHeight: st->setLineHeight(text); break;
        case TSpecialStyle::Visibility: st->setVisibility(TCSSVisibility(std::min(n, int(cviVisible)))); break;
        case TSpecialStyle::OtherCSS: st->setOther(text); break;
        case TSpecialStyle::HtmlAttributes: e->setHtmlAttributes(text); break;
        case TSpecialStyle::Display: st->setDisplay(TCSSDisplay(std::min(n, int(cdsNone)))); break;
        case TSpecialStyle::LetterSpacing: st->setLetterSpacing(text); break;
        case TSpecialStyle::WordSpacing: st->setWordSpacing(text); break;
        case TSpecialStyle::ContentBefore: st->setContentBefore(text); break;
        case TSpecialStyle::ContentAfter: st->setContentAfter(text); break;
        case TSpecialStyle::Count: break;
        }
        InvalidateElement(*e);
    }
}

bool SpecialStylesSet(TplCustomPanel* lead) {
    for (int i = 0; i < int(TSpecialStyle::Count); ++i) {
        const TPanelValue v = SpecialStyleValue(lead, TSpecialStyle(i));
        // Any non-empty text or any listed value above zero counts as set.
        if (!v.text.isEmpty() || v.number > 0) return true;
    }
    return false;
}

void ResetSpecialStyles(const std::vector<TplCustomPanel*>& selection) {
    // Writes an empty value of every kind to the whole selection, each kind through
    // WriteSpecialStyle, so the same validation and clamping apply.
    for (int i = 0; i < int(TSpecialStyle::Count); ++i) WriteSpecialStyle(selection, TSpecialStyle(i), TPanelValue{});
}

} // namespace pl
