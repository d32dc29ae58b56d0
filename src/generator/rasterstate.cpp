#include "generator/rasterstate.h"

#include "documents/designer.h"
#include "elements/plpage.h"
#include "generator/driver.h"
#include "model/cssvalues.h"
#include "model/plpanel.h"
#include "model/rastering.h"
#include "model/style.h"
#include "platform/codecs.h"
#include "raster/ninepart.h"
#include "raster/pixels.h"

#include <QFileInfo>
#include <stdexcept>

namespace pl {

namespace {

bool g_inAnimation = false;

bool partlyTransparent(const QImage& layer, QSize size) {
    for (int y = 0; y < size.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
            if (const int a = qAlpha(row[x]); a != 0 && a != 255) return true;
    }
    return false;
}

// By the element's format: GIF for simple images, PNG with alpha, JPEG (GIF
// when one pixel wide or high). An element that chose no format gets PNG
// when its image is partly transparent: a GIF would lay it over the colour
// behind it and hide whatever else shows through in the page.
QString extensionFor(TImageFormat f, const QImage& layer, QSize size) {
    if (f == ifSemiTransparent || (f == ifInherit && partlyTransparent(layer, size))) return QStringLiteral(".png");
    if (f == ifJPEG && size.width() > 1 && size.height() > 1) return QStringLiteral(".jpg");
    return QStringLiteral(".gif");
}

// GIF and JPEG cannot keep partial alpha: the layer is laid over the colour
// the element stands on.
std::uint32_t matteColor(const TplCustomPanel& e) {
    for (const TControlBase* c = e.parent(); c; c = c->parent())
        if (auto* p = asElementOf(c)) {
            const std::uint32_t rgba = ToColor32(p->resolvedBackgroundColor());
            if (qAlpha(rgba) == 255) return rgba & 0xFFFFFFu;
        }
    return 0xFFFFFFu;
}

// What the format stores, for the content CRC: GIF the opaque colours with the
// alpha reduced to a mask, PNG the layer, JPEG the opaque colours.
QImage storedPixels(const QImage& layer, const QString& ext, std::uint32_t matte) {
    if (ext == QLatin1String(".png")) return layer;
    QImage opaque = raster::OverOpaque(layer, matte);
    if (ext == QLatin1String(".jpg")) return opaque;
    for (int y = 0; y < opaque.height(); ++y) {
        auto* o = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        auto* l = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < opaque.width(); ++x) o[x] = (o[x] & 0xFFFFFFu) | (qAlpha(l[x]) ? 0xFF000000u : 0u);
    }
    return opaque;
}

QByteArray encode(const QImage& pixels, const QString& ext, QString* error) {
    if (ext == QLatin1String(".png")) return codecs::EncodePng(pixels, true, error);
    if (ext == QLatin1String(".jpg")) return codecs::EncodeJpeg(pixels, 90, error);
    // The mask's zero alpha becomes the transparent index.
    return codecs::EncodeGif({{pixels, 0}}, -1, error);
}

QString fallbackName(const TStyle& s) {
    const TStyle::Generated* f = FallbackFigures(s, [](const TStyle::Generated& x) { return !x.GenImageName.isEmpty(); });
    return f ? f->GenImageName : QString();
}

struct Saver {
    TStyle& style;
    TplCustomPanel& element;
    QString fallback;
    bool compare;
    TImageFormat format;
    std::uint32_t matte;

    // Saves one image (the whole layer or a part); the final name, empty when
    // nothing is named (an empty part, or the fallback state's image applies).
    // `same` tells the caller that the fallback's file was found equal.
    QString save(const QImage& layer, const QString& name, bool trim, bool& same) {
        same = false;
        ImageSinkFn sinkFn = ImageSink();
        if (!sinkFn || layer.isNull()) return QString();
        const QSize size = trim ? raster::TrimmedSize(layer) : layer.size();
        const QString ext = extensionFor(format, layer, size);
        const QImage part = size == layer.size() ? layer : layer.copy(QRect(QPoint(0, 0), size));
        const QImage pixels = storedPixels(part, ext, matte);
        const std::uint32_t crc = raster::ImageCrc(ext, pixels, size);
        const SinkAnswer a = sinkFn(crc, name + ext, false, fallback, compare);
        if (!a.result) {
            same = true;
            return QString();
        }
        if (a.name.isEmpty()) return QString();
        if (a.mustWrite) {
            QString why;
            QByteArray bytes;
            if (!size.isEmpty()) bytes = encode(pixels, ext, &why);
            bool ok = !bytes.isEmpty() || size.isEmpty();
            // An image that is 0 x 0 still gets a file, so the page names
            // something that exists: the transparent pixel.
            if (size.isEmpty()) bytes = ext == QLatin1String(".gif") ? OneByOneGif() : encode(raster::NewLayer(QSize(1, 1)), ext, &why);
            ok = ok && !bytes.isEmpty() && WriteGeneratedFile(GenerationOutputFolder() + a.name, bytes, &why);
            if (!ok) {
                ImageNotWritten();
                AddGenerationWarning(element.name(), QStringLiteral(": Image '") + a.name +
                                                         QStringLiteral("' cannot be written (") + why + QStringLiteral(")!"));
                return QString();
            }
            ImageWritten();
        }
        return a.name;
    }
};

bool rasterAnimated(TStyle& s, TplCustomPanel& e, const QString& base, Saver& saver, const TLocationImage& img,
                    QSize size) {
    if (g_inAnimation) throw std::logic_error("rastering of an animated background re-entered");
    g_inAnimation = true;
    struct Reset {
        const TLocationImage& img;
        ~Reset() {
            img.selectFrame(0);
            g_inAnimation = false;
        }
    } reset{img};
    const QSize n = size.isValid() ? size : e.NaturalSize();
    std::vector<codecs::GifFrameOut> frames;
    std::uint32_t crc = raster::Crc32(0, ".gif", 4);
    for (int f = 0; f < img.frameCount(); ++f) {
        img.selectFrame(f);
        const TRasterLayer layer = RenderLayer(e, n.width(), n.height());
        if (layer.image.isNull()) return false;
        const QImage pixels = storedPixels(layer.image, QStringLiteral(".gif"), saver.matte);
        crc = raster::ImageCrc(QString(), pixels, pixels.size(), crc);
        frames.push_back({pixels, img.frameDelay(f)});
    }
    ImageSinkFn sinkFn = ImageSink();
    if (!sinkFn) return false;
    const SinkAnswer a = sinkFn(crc, base + StateImageSuffix(s.stateIndex()) + QStringLiteral(".gif"), false,
                                saver.fallback, saver.compare);
    if (!a.result || a.name.isEmpty()) return false;
    if (a.mustWrite) {
        QString why;
        const QByteArray bytes = codecs::EncodeGif(frames, img.loopCount(), &why);
        if (bytes.isEmpty() || !WriteGeneratedFile(GenerationOutputFolder() + a.name, bytes, &why)) {
            ImageNotWritten();
            AddGenerationWarning(e.name(), QStringLiteral(": Image '") + a.name + QStringLiteral("' cannot be written (") +
                                               why + QStringLiteral(")!"));
            return false;
        }
        ImageWritten();
    }
    s.gen().GenImageName = a.name;
    return true;
}

} // namespace

QString ImageNameBase(const TplCustomPanel& e) {
    const TplPage* root = nullptr;
    for (const TControlBase* p = &e; p; p = p->parent())
        if (auto* page = dynamic_cast<const TplPage*>(p)) root = page;
    const QString folder = root ? root->imageFolderName() : QStringLiteral("./");
    return folder + e.imageBaseName();
}

const TStyle::Generated* FallbackFigures(const TStyle& style, const std::function<bool(const TStyle::Generated&)>& has) {
    const TplCustomPanel* e = style.ownerElement();
    if (!e) return nullptr;
    std::vector<int> chain;
    if (style.stateIndex() == 1 || style.stateIndex() == 2) chain = {0};
    if (style.stateIndex() == 3) chain = {e->PreferDownStyles() ? 2 : 1, e->PreferDownStyles() ? 1 : 2, 0};
    for (int i : chain) {
        if (const TStyle* f = e->ExistingStyle(i)) {
            if (has(f->gen())) return &f->gen();
            continue;
        }
        if (i == 0 || !e->HasStateStyles()) continue;
        thread_local TStyle::Generated asNormal;
        asNormal = e->ExistingStyle(0)->gen();
        asNormal.GenImageName.clear();
        asNormal.GenPaddingSet = asNormal.GenMarginSet = asNormal.GenBorderSet = false;
        if (has(asNormal)) return &asNormal;
    }
    return nullptr;
}

const char* StateImageSuffix(int stateIndex) {
    static const char* suffixes[] = {"_nm", "_ov", "_dn", "_od"};
    return suffixes[stateIndex & 3];
}

bool RasterState(TStyle& s, const QString& extraSuffix, QSize size) {
    TplCustomPanel* e = s.ownerElement();
    s.gen().GenImageName.clear();
    if (!e || !ImageSink()) return false;
    const QString base = ImageNameBase(*e) + extraSuffix;
    Saver saver{s, *e, fallbackName(s), s.stateIndex() != 0, ChosenImageFormat(e), matteColor(*e)};

    const TLocationImage* img = e->resolvedBackgroundImage();
    if (img && img->isSet() && saver.format != ifSemiTransparent && saver.format != ifJPEG) {
        const_cast<TLocationImage*>(img)->EnsureAnalysed();
        if (img->state() == isAnimatedGIF && img->frameCount() > 1) return rasterAnimated(s, *e, base, saver, *img, size);
    }

    const QSize n = size.isValid() ? size : e->NaturalSize();
    const TRasterLayer layer = RenderLayer(*e, n.width(), n.height());
    if (layer.image.isNull()) return false;
    const QImage& L = layer.image;
    const QString stateName = base + StateImageSuffix(s.stateIndex());

    QRect strip;
    bool stretchX = false, stretchY = false;
    if (AcceptsChildren(e) && !layer.inner.isEmpty()) {
        e->StretchesWithWindow(); // brings the stretch anchors up to date
        const TAnchors a = e->stretchAnchors();
        stretchX = (a & anchorBit(akLeft)) && (a & anchorBit(akRight));
        stretchY = (a & anchorBit(akTop)) && (a & anchorBit(akBottom));
        strip = raster::FindStretchStrip(L, layer.inner, stretchX, stretchY);
    }
    const bool emptyX = strip.width() <= 0, emptyY = strip.height() <= 0;
    if ((emptyX || emptyY) && (!stretchX || emptyX) && (!stretchY || emptyY)) {
        bool same = false;
        s.gen().GenImageName = saver.save(L, stateName, true, same);
        return !s.gen().GenImageName.isEmpty();
    }
    const std::array<QImage, 9> parts = raster::CutNine(L, strip);
    QString names;
    bool any = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool partSame = false;
        // Parts are compared with nothing: a split state names all its parts.
        // The normal state's parts carry the part's name alone; the other
        // states add theirs, so that no state overwrites another's part.
        QString partName = base + QLatin1String(raster::NinePartSuffixes[i]);
        if (s.stateIndex() != 0) partName += QLatin1String(StateImageSuffix(s.stateIndex()));
        const QString saved = parts[i].isNull()
                                  ? QString()
                                  : Saver{s, *e, QString(), false, saver.format, saver.matte}.save(parts[i], partName,
                                                                                                  false, partSame);
        any = any || !saved.isEmpty();
        names += saved + QLatin1Char('|');
    }
    if (!any) return false;
    const int W = L.width(), H = L.height();
    names += QString::number(strip.top()) + QLatin1Char('|') + QString::number(H - strip.bottom() - 1) +
             QLatin1Char('|') + QString::number(strip.left()) + QLatin1Char('|') +
             QString::number(W - strip.right() - 1) + QLatin1Char('|');
    // An over state whose parts are all the normal state's names nothing new.
    if (saver.compare && names == saver.fallback) return false;
    s.gen().GenImageName = names;
    return true;
}

} // namespace pl
