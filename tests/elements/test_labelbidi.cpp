// Label text in right-to-left scripts: the bidirectional levels of its
// characters, the order its pieces show in, their widths and how they are
// drawn.
#include "documents/pagecontainer.h"
#include "elements/labellayout.h"
#include "elements/labeltext.h"
#include "elements/pllabel.h"
#include "generator/warnings.h"

#include "withgui.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <vector>

using namespace pl;

namespace {

// The levels as digits, one per UTF-16 unit.
std::string levelsOf(const QString& text, std::uint8_t base) {
    std::vector<std::uint8_t> levels(std::size_t(text.size()), 99);
    ResolveBidiLevels(text, base, levels.data());
    std::string out;
    for (const std::uint8_t l : levels) out += char('0' + l);
    return out;
}

} // namespace

TEST(LabelBidi, LevelsFollowTheBidirectionalAlgorithm) {
    struct Case {
        const char* text;
        std::uint8_t base;
        const char* levels;
    };
    const Case cases[] = {
        {"abc", 0, "000"},
        {"\u05d0\u05d1\u05d2", 0, "111"},
        // Blanks between the directions take the paragraph's.
        {"ab \u05d0\u05d1 cd", 0, "00011000"},
        // Numbers in right-to-left text read left to right inside it, with
        // their separators; the blanks around them go with the text.
        {"\u05d0\u05d1 12 \u05d2\u05d3", 0, "11122111"},
        {"\u05d0\u05d1 1.5", 0, "111222"},
        // European digits after Arabic letters are Arabic numbers.
        {"\u0639\u0631\u0628 12", 0, "111122"},
        // Marks go with their letters.
        {"\u05d0\u05b8\u05d1", 0, "111"},
        // In a right-to-left paragraph, left-to-right words rise a level and
        // closing punctuation stays on the paragraph's side.
        {"abc!", 1, "2221"},
        {"\u05d0 abc", 1, "11222"},
        // Brackets around right-to-left text after right-to-left text are
        // right to left, the closing one too.
        {"\u05d0\u05d1 (\u05d2\u05d3) ef", 0, "1111111000"},
        // Brackets around left-to-right text in left-to-right paragraphs.
        {"\u05d0\u05d1 (cd) \u05d2\u05d4", 0, "1100000011"},
        // A character beyond the basic plane: both halves share its level.
        {"a \U00010900", 0, "0011"},
        {"\u05d0\U0001F600\u05d1", 0, "1111"},
        // Blanks ending the paragraph are at its level.
        {"\u05d0\u05d1  ", 0, "1100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(levelsOf(QString::fromUtf8(c.text), c.base), c.levels) << c.text;
}

TEST(LabelBidi, RunsReverseFromTheHighestLevelDown) {
    const std::pair<std::vector<std::uint8_t>, std::vector<int>> cases[] = {
        {{0, 0, 0}, {0, 1, 2}},
        {{0, 1, 1, 1, 0}, {0, 3, 2, 1, 4}},
        {{1, 1, 2, 2, 1}, {4, 2, 3, 1, 0}},
        {{2, 2, 2}, {0, 1, 2}},
        {{0, 2, 2, 1}, {0, 3, 1, 2}},
        {{}, {}},
    };
    for (const auto& [levels, order] : cases) EXPECT_EQ(VisualOrder(levels), order);
}

namespace {

class LabelBidiLayout : public pl::test::WithGui {
  protected:
    void SetUp() override {
        WithGui::SetUp();
        if (IsSkipped()) return;
        const QByteArray text = "object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
                                "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 800\r\n"
                                "    Height = 600\r\n    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
                                "    object L: TplLabel\r\n      Width = 600\r\n      Style.FontFamily = 'DejaVu Sans'\r\n"
                                "      Style.FontSize = '16'\r\n    end\r\n  end\r\nend\r\n";
        TWarnings errors;
        doc.loadFromBytes(text, errors);
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
        label = dynamic_cast<TplLabel*>(doc.findComponent(QStringLiteral("L")));
        ASSERT_NE(label, nullptr);
    }

    TLabelLayout& lay(const QString& text) {
        label->setText(text);
        TLabelLayout* layout = label->TextLayout(UnboundedWidth);
        EXPECT_NE(layout, nullptr);
        return *layout;
    }

    static QFont font() {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(16);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    TPageContainer doc;
    TplLabel* label = nullptr;
};

// The ink of a picture, cut to its bounding box (dark pixels on white).
QImage ink(const QImage& picture) {
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 160) box |= QRect(x, y, 1, 1);
    return picture.copy(box);
}

// Pixels differing clearly between two pictures of one size; all of them when the sizes differ.
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return std::max(a.width() * a.height(), b.width() * b.height());
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96) ++n;
    return n;
}

} // namespace

// A line of right-to-left words and numbers among left-to-right ones is as
// wide as the shaper makes it as a whole: Arabic letters take their joined
// forms, marks take no room of their own.
TEST_F(LabelBidiLayout, RightToLeftTextMeasuresAsShapedAsAWhole) {
    const char* texts[] = {
        "\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645 \u0645\u0631\u062d\u0628\u0627",
        "\u0645\u064e\u0631\u0652\u062d\u064e\u0628\u064b\u0627",
        "\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd \u05e2\u05d5\u05dc\u05dd 123",
        "Price: 42 \u05e9\u05e7\u05dc\u05d9\u05dd (about 11 USD) \u0625\u0644\u0649 \u0627\u0644\u0631\u064a\u0627\u0636 ok",
    };
    for (const char* text : texts) {
        const QString s = QString::fromUtf8(text);
        const TLabelLayout& l = lay(s);
        ASSERT_EQ(l.lines.size(), 1u) << text;
        QTextLayout whole(s, font());
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        whole.setTextOption(option);
        whole.beginLayout();
        QTextLine line = whole.createLine();
        line.setLineWidth(10000);
        whole.endLayout();
        EXPECT_NEAR(l.lines[0].contentWidth, line.horizontalAdvance(), 1.0) << text;
    }
}

// Pieces show in the bidirectional order: a right-to-left word's first
// letter at its right end, a number inside it left to right.
TEST_F(LabelBidiLayout, CharactersLieWhereTheyShow) {
    // "ab " then three Hebrew letters, a blank and "12".
    const TLabelLayout& l = lay(QString::fromUtf8("ab \u05d0\u05d1\u05d2 12 \u05d3"));
    ASSERT_EQ(l.lines.size(), 1u);
    std::vector<int> shown;
    int previous = -1;
    for (int x = 0; x < l.lines[0].contentWidth; ++x) {
        const int i = CharacterAt(l, QPoint(x, l.lines[0].y + 2));
        if (i != previous && i >= 0) shown.push_back(i);
        previous = i;
    }
    // The right-to-left part "alef bet gimel 12 dalet" reads from the right.
    const std::vector<int> expected = {0, 1, 2, 10, 9, 7, 8, 6, 5, 4, 3};
    EXPECT_EQ(shown, expected);
}

// Right-to-left words are drawn shaped as a whole: joined Arabic letters,
// Hebrew read from the right with its points, a character beyond the basic
// plane as one glyph; the ink is what the shaper draws for the word.
TEST_F(LabelBidiLayout, WordsAreDrawnAsTheShaperDrawsThem) {
    const char* words[] = {"\u0645\u0631\u062d\u0628\u0627", "\u0627\u0644\u0633\u0644\u0627\u0645",
                           "\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd", "e\u0301te\u0301", "\U0001F600"};
    for (const char* word : words) {
        const QString s = QString::fromUtf8(word);
        TLabelLayout& l = lay(s);
        QImage painted(200, 40, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::white);
        {
            QPainter p(&painted);
            PaintLabel(*label, l, p, QRect(0, 0, 200, 40));
        }
        QImage reference(200, 40, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::white);
        {
            QPainter p(&reference);
            p.setPen(Qt::black);
            QTextLayout shaped(s, font());
            QTextOption option;
            option.setUseDesignMetrics(true);
            shaped.setTextOption(option);
            shaped.beginLayout();
            shaped.createLine().setLineWidth(200);
            shaped.endLayout();
            shaped.draw(&p, QPointF(10, 10));
        }
        const QImage a = ink(painted), b = ink(reference);
        ASSERT_FALSE(b.isNull()) << word;
        EXPECT_LE(differing(a, b), b.width() * b.height() / 10) << word << ": painted " << a.width() << "x"
                                                                 << a.height() << ", shaped " << b.width() << "x" << b.height();
    }
}

// A bold or italic face without the script's letters gives way to the
// family's regular face, as in the browser (which slants or thickens it
// itself), not to another family: the width is the regular face's.
TEST_F(LabelBidiLayout, AStyledFaceWithoutTheLettersFallsToTheRegularFace) {
    QFont italic = font();
    italic.setItalic(true);
    if (QRawFont::fromFont(italic).supportsCharacter(char32_t(0x0645)))
        GTEST_SKIP() << "the italic face has Arabic letters here";
    const QString word = QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627");
    const int regular = lay(word).lines[0].contentWidth;
    for (const char* tags : {"<i>%1</i>", "<b><i>%1</i></b>"}) {
        const TLabelLayout& l = lay(QString::fromLatin1(tags).arg(word));
        ASSERT_EQ(l.lines.size(), 1u);
        // Less the italic text's lean out of its last cell.
        EXPECT_EQ(l.lines[0].contentWidth - l.rightExtra.back(), regular) << tags;
    }
}
