// Picture references: analysis of the picture's size and kind, what a
// reference writes, image elements sized by their picture, and pictures
// painted as backgrounds.
#include "model/plpanel.h"
#include "model/painting.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

// Encodes the image as PNG into an in-memory buffer, so a test can hand picture bytes to a
// reference without touching the disk.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a picture of one colour; ARGB32 by default so alpha values survive, while Format_RGB32
// gives a picture with no alpha channel at all.
QImage filled(int w, int h, QRgb color, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

// The embedded form of a picture: the length of its class name, the name, then its file.
QByteArray embedded(const QByteArray& file) { return QByteArray(1, char(11)) + "TPngObjectx" + file; }

} // namespace

// Each case passes an encoded picture through setPictureData and EnsureAnalysed, then checks the
// state the analysis settles on, the size read from the picture and the ".png" extension. A
// half-transparent single pixel ends as isOnePixel, while an opaque one is plain isAnalyzed.
TEST(PictureAnalysis, KindAndSizeFromThePicture) {
    struct Case {
        const char* what;
        QImage image;
        TImageState state;
    };
    const Case cases[] = {
        {"one pixel, half transparent", filled(1, 1, qRgba(255, 0, 0, 128)), isOnePixel},
        {"one pixel, opaque", filled(1, 1, qRgba(255, 0, 0, 255)), isAnalyzed},
        {"alpha below 255 somewhere", filled(3, 2, qRgba(0, 0, 255, 10)), isSemiTransparent},
        {"no alpha channel", filled(5, 4, qRgb(1, 2, 3), QImage::Format_RGB32), isAnalyzed},
    };
    for (const Case& c : cases) {
        // A fresh element for each case, so no analysis result carries over from the previous
        // picture.
        TplPanel e;
        TLocationImage* img = e.style()->backgroundImage();
        img->setPictureData(embedded(png(c.image)));
        img->EnsureAnalysed();
        EXPECT_EQ(img->state(), c.state) << c.what;
        EXPECT_EQ(QSize(img->width(), img->height()), c.image.size()) << c.what;
        EXPECT_EQ(img->fileExtension(), QStringLiteral(".png")) << c.what;
    }
    // Unreadable bytes leave the reference unanalysed, at its default size.
    TplPanel broken;
    // The length byte 3 matches the three-letter class name, so the frame is well formed and only
    // the file part fails to decode.
    broken.style()->backgroundImage()->setPictureData(QByteArray(1, char(3)) + "Foo" + "not a picture");
    broken.style()->backgroundImage()->EnsureAnalysed();
    EXPECT_EQ(broken.style()->backgroundImage()->state(), isUninitialized);
    // 24 is the width the reference reports when no analysis has succeeded.
    EXPECT_EQ(broken.style()->backgroundImage()->width(), 24);
}

// Here the reference gets a path instead of embedded data. Asking the image element for its
// intrinsic size is enough to analyse the picture, after which the reference holds the file's
// bytes, beginning with the PNG signature.
TEST(PictureAnalysis, AnImageElementTakesItsPicturesSizeAndALinkedFileItsState) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("dot.png"));
    ASSERT_TRUE(filled(30, 20, qRgba(0, 128, 0, 255)).save(file, "PNG"));
    TplPanel e;
    e.setImageType(bitImage);
    e.style()->backgroundImage()->setPath(file);
    QSize size;
    ASSERT_TRUE(e.intrinsicSize(size));
    EXPECT_EQ(size, QSize(30, 20));
    EXPECT_EQ(e.style()->backgroundImage()->state(), isAnalyzed);
    EXPECT_EQ(e.style()->backgroundImage()->fileBytes().left(4), QByteArray("\x89PNG"));
}

// The two-column tile tells the repeat modes apart. Pixel (30,0) is on an even column, so it is
// red wherever the row repeats. Pixel (1,30) is on an odd column, so it is blue wherever the
// column repeats. Where the tile does not reach, the pixel shows the white background.
TEST(PictureAnalysis, BackgroundPicturesArePaintedByRepeat) {
    // A 2x2 picture: red on the left column, blue on the right.
    QImage tile(2, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y) {
        tile.setPixel(0, y, qRgb(255, 0, 0));
        tile.setPixel(1, y, qRgb(0, 0, 255));
    }
    struct Case {
        TCSSBackgroundRepeat repeat;
        QRgb at30_1, at1_30; // far along the row, far down the column
    };
    // cbrInherit is expected to tile both along the row and down the column.
    const Case cases[] = {
        {cbrInherit, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {cbrRepeatX, qRgb(255, 0, 0), qRgb(255, 255, 255)},
        {cbrNoRepeat, qRgb(255, 255, 255), qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        TplPanel e;
        e.setBounds(0, 0, 40, 40);
        e.style()->setBackgroundColor(0xFFFFFF);
        e.style()->setBackgroundRepeat(c.repeat);
        e.style()->backgroundImage()->setPictureData(embedded(png(tile)));
        QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        PaintElementContent(e, p);
        p.end();
        // In every mode the top-left pixel is the tile's red, so the picture is drawn starting at
        // the element's corner.
        EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 0, 0)) << int(c.repeat);
        EXPECT_EQ(canvas.pixel(30, 0), c.at30_1) << int(c.repeat);
        EXPECT_EQ(canvas.pixel(1, 30), c.at1_30) << int(c.repeat);
    }
}
