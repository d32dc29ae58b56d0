// The rules behind the style wizards, without widgets: gradient strips and
// reading them back, the one-pixel transparency picture, recolouring a
// picture by hue, saturation and lightness, border radius texts, the special
// styles, and how each result goes into the edited styles of a selection.
//
// Colours here are QRgb with straight alpha (0xAARRGGBB); bitmaps are
// QImage::Format_ARGB32, as the codecs take them.
#pragma once

#include "documents/panelmodel.h"
#include "model/cssvalues.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace pl {

class TStyle;
class TplCustomPanel;

// ---------------------------------------------------------------------------
// Edited styles of a selection and their copies

// One edited style and the element that owns it (its image type lives there).
struct TStyleTarget {
    TplCustomPanel* element = nullptr;
    TStyle* style = nullptr;
};
// The edited style of every element of `selection`, the lead first.
std::vector<TStyleTarget> EditedStyleTargets(const std::vector<TplCustomPanel*>& selection);

// Copies of styles and image types taken before a wizard changes them live,
// put back when it is cancelled.
class TStyleBackup {
public:
    TStyleBackup();
    explicit TStyleBackup(const std::vector<TStyleTarget>& targets);
    ~TStyleBackup();
    TStyleBackup(TStyleBackup&&) noexcept;
    TStyleBackup& operator=(TStyleBackup&&) noexcept;
    void restore() const;

private:
    struct Entry;
    std::vector<Entry> m_entries;
};

// Every target takes image type `bitTile`, the picture (class name and file
// bytes), the repeat and no background position.
void ApplyTiledPicture(const std::vector<TStyleTarget>& targets, const QByteArray& pictureData,
                       TCSSBackgroundRepeat repeat);
// The other targets take the lead's background and image type, as the "Image" tab copies.
void CopyBackgroundFromLead(const std::vector<TStyleTarget>& targets);

// Embedded picture data: a length byte, the picture class name of the file's
// format ("TPNGObject", "TGIFImage", ...), then the file's bytes. Empty when
// the format is not known.
QByteArray EmbeddedPictureData(const QByteArray& fileBytes);

// ---------------------------------------------------------------------------
// Gradient wizard

enum TGradientDirection : int { gdTopToBottom = 0, gdLeftToRight = 1 };
inline const char* const GradientDirectionCaptions[] = {"From top to bottom", "From left to right"};

// A strip one pixel wide and `length` high (top to bottom) or `length` wide
// and one high (left to right); lengths below 1 count as 1. Each channel of
// pixel i is first*(n-1-i)/(n-1) + second*i/(n-1), halves rounded to even.
QImage BuildGradient(QRgb first, QRgb second, int length, int direction);

// The colours and direction of an existing strip; none when the picture is
// not one pixel wide or high. The second colour is the last pixel down the
// column when the repeat is repeat-x, else along the row.
struct TGradientColors {
    QRgb first = 0;
    QRgb second = 0;
    int direction = gdTopToBottom;
};
std::optional<TGradientColors> ReadGradientStrip(const QImage& strip, TCSSBackgroundRepeat repeat);

// The strip as PNG picture data (with alpha only when a colour is not opaque),
// tiled across every target: repeat-x top to bottom, repeat-y left to right.
QByteArray GradientPictureData(QRgb first, QRgb second, int length, int direction);
void ApplyGradient(const std::vector<TStyleTarget>& targets, QRgb first, QRgb second, int length, int direction);

// ---------------------------------------------------------------------------
// Transparency wizard

// One pixel of the colour's red, green and blue with alpha `opacity` (0..255).
QImage TransparencyPixel(QRgb color, int opacity);
QByteArray TransparencyPictureData(QRgb color, int opacity);
// The pixel as a PNG tiled in both directions across every target.
void ApplyTransparency(const std::vector<TStyleTarget>& targets, QRgb color, int opacity);

// ---------------------------------------------------------------------------
// Colorize dialog

struct TColorizeSettings {
    int saturation = 100; // percent, 0..1000
    int lightness = 100;  // percent, 0..1000
    int hue = 0;          // degrees, 0..360
};
// Every pixel through HSL: hue turned, saturation and lightness scaled (each
// at most 1); alpha kept.
QImage Colorize(const QImage& argb, const TColorizeSettings& settings);
// The alpha-weighted average saturation and lightness, in whole percent.
struct TColorizeStatistics {
    int saturation = 0;
    int lightness = 0;
};
TColorizeStatistics ColorizeStatistics(const QImage& argb);
// "Average Saturation = 40% Average Lightness = 55%".
QString ColorizeStatisticsText(const TColorizeStatistics& s);
// The picture drawn over an opaque background colour.
QImage OverBackground(const QImage& argb, QRgb background);
// The recoloured picture as picture data: a GIF for a GIF source, else a PNG.
QByteArray ColorizedPictureData(const QImage& argb, bool asGif);

// ---------------------------------------------------------------------------
// Border radius wizard

// The wizard's corner buttons in their order.
enum TRadiusCorner : int { rcAll, rcTopLeft, rcTopRight, rcBottomLeft, rcBottomRight, rcCount };
inline const char* const RadiusCornerCaptions[] = {"All", "Top left", "Top right", "Bottom left", "Bottom right"};
// The index of a corner in the style's border radius record.
int RadiusCornerIndex(TRadiusCorner corner);
// "10", or "10 20" when both radii are defined.
QString RadiusText(int horizontal, int vertical, bool both);
// The lead's resolved radii of a corner and whether the value has two of them.
struct TRadiusValue {
    int horizontal = 0;
    int vertical = 0;
    bool two = false;
};
TRadiusValue ResolvedRadius(const TplCustomPanel* element, TRadiusCorner corner);
// Whether the element's edited style defines that corner itself.
bool DefinesRadius(TplCustomPanel* element, TRadiusCorner corner);

// ---------------------------------------------------------------------------
// Special styles dialog

enum class TSpecialStyle : std::uint8_t {
    LineHeight, Visibility, OtherCSS, HtmlAttributes, Display, LetterSpacing, WordSpacing, ContentBefore,
    ContentAfter, Count
};
struct TSpecialStyleInfo {
    TSpecialStyle id;
    const char* label;   // the control's caption
    const char* caption; // the undo step's caption
    bool list;           // a fixed list whose position is the enumeration value
    bool editable;       // an editable combo box (else a list or a text field)
};
const TSpecialStyleInfo& SpecialStyleInfo(TSpecialStyle s);
// The entries of a list or combo box (empty for text fields).
QStringList SpecialStyleItems(TSpecialStyle s);
// The lead's edited style's own value: `text`, or for lists the position in
// `number` (-1 when not set). Never inherited.
TPanelValue SpecialStyleValue(TplCustomPanel* lead, TSpecialStyle s);
// Writes into every element's edited style (the HTML attributes into the
// element); an empty text or list position 0 clears. A trailing "px" of line
// height and spacings is dropped. Raises PlError for a value it refuses,
// before anything is written.
void WriteSpecialStyle(const std::vector<TplCustomPanel*>& selection, TSpecialStyle s, const TPanelValue& v);
// Whether the lead sets any of them; clearing all of them in every element.
bool SpecialStylesSet(TplCustomPanel* lead);
void ResetSpecialStyles(const std::vector<TplCustomPanel*>& selection);

} // namespace pl
