// What generated pages say about document texts: addresses, button labels and
// other attribute texts written so that neither the markup nor the scripts
// they hold break.
#include "documents/pagecontainer.h"
#include "generator/driver.h"
#include "generator/htmltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A document whose page "index" (400x300) holds `elements` (document text at
// element depth); `pageProps` go into the page.
QByteArray document(const QByteArray& elements, const QByteArray& pageProps = QByteArray()) {
    return "object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
           "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
           "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n" +
           pageProps + elements + "  end\r\nend\r\n";
}

QByteArray linkElement(const char* name, const QByteArray& props) {
    return QByteArray("    object ") + name +
           ": TplLink\r\n      Left = 10\r\n      Top = 10\r\n      Width = 80\r\n      Height = 20\r\n"
           "      AutoSizeXY = asNone\r\n" +
           props + "    end\r\n";
}

struct Generated {
    GenerationResult result;
    QByteArray page;
};

// The document's site in `folder`: from its text, or from a file (whose
// folder relative pictures are found in).
Generated generate(const QByteArray& text, const QString& folder, const QString& file = QString()) {
    TPageContainer doc;
    TWarnings errors;
    if (file.isEmpty())
        doc.loadFromBytes(text, errors);
    else
        doc.loadFromFile(file, errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    GenerationOptions o;
    o.outputFolder = folder;
    Generated g;
    g.result = Generate(doc, o);
    EXPECT_TRUE(g.result.ok) << g.result.error.toStdString();
    g.page = bytes(g.result.mainPage);
    return g;
}

} // namespace

TEST(PageText, AttributeAndScriptTexts) {
    EXPECT_EQ(AttributeValue(QStringLiteral("a\"b&c<d>'e\u00e9")), QStringLiteral("a&quot;b&amp;c&lt;d&gt;'e&#xE9;"));
    EXPECT_EQ(AttributeValue(QStringLiteral("<?php echo \"x\"; ?>&")), QStringLiteral("<?php echo \"x\"; ?>&amp;"));
    EXPECT_EQ(ScriptString(QStringLiteral("it's C:\\x")), QStringLiteral("it\\'s C:\\\\x"));
    EXPECT_EQ(PlainText(QStringLiteral("R&amp;D &#xE9;")), QStringLiteral("R&D \u00e9"));
}

TEST(PageText, FileBytesAreUtf8WithCrLfAndQuotesRestored) {
    // As replacing the held-back quotes and the line ends and then encoding
    // the whole text would give, for texts beyond ASCII in every position.
    QStringList cases = {
        QString(),
        QStringLiteral("<p class=\u0001x\u0001>\n</p>\n"),
        QStringLiteral("caf\u00e9 \u20ac\n\u00e9"),
        QStringLiteral("\U0001F600a\U0001F600\n\U0001F600"),
        QString(QChar(0xD83D)) + QStringLiteral("a\n") + QChar(0xDE00),
        QStringLiteral("\u00e9") + QChar(0xD83D),
        QStringLiteral("\n\n\u0001\u0001"),
        QString(300, QLatin1Char('x')) + QStringLiteral("\u4e2d\u6587") + QString(5, QChar(1)),
    };
    // Each kind of character at every place of and around a block of eight.
    for (QChar special : {QChar(u'\n'), QChar(1), QChar(0xE9), QChar(0x7F), QChar(0x80), QChar(0xFF), QChar(0x100)})
        for (int at = 0; at < 20; ++at) {
            QString text(20, QLatin1Char('a'));
            text[at] = special;
            cases << text;
        }
    for (const QString& text : cases) {
        QString expected = text;
        expected.replace(QChar(1), QLatin1Char('"'));
        expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        EXPECT_EQ(PageFileBytes(text), expected.toUtf8()) << text.toStdString();
    }
}

// A link takes the options of the farthest link along its Use chain, unless
// its own say "not automatic"; the script reads them from its attributes.
TEST(PageText, LinkOptionsComeThroughUse) {
    QTemporaryDir dir;
    const QByteArray links = linkElement("Base", "      Options = [loDownIfOver, loDownIfMouseDown]\r\n"
                                                 "      Link = 'b.html'\r\n") +
                             linkElement("User", "      Use = Base\r\n      Link = 'u.html'\r\n") +
                             linkElement("Own", "      Use = Base\r\n      Options = [loNoAuto]\r\n      Link = 'o.html'\r\n");
    const QByteArray page = generate(document(links), dir.path()).page;
    auto tagOf = [&](const char* id) {
        const qsizetype at = page.indexOf(QByteArray("id=\"") + id + '"');
        if (at < 0) return QByteArray();
        const qsizetype start = page.lastIndexOf('<', at);
        return page.mid(start, page.indexOf('>', at) - start);
    };
    for (const char* id : {"Base", "User"}) {
        const QByteArray tag = tagOf(id);
        EXPECT_TRUE(tag.contains(" ifover=\"true\"")) << tag.constData();
        EXPECT_FALSE(tag.contains(" notifmouse=")) << tag.constData();
        EXPECT_TRUE(tag.contains(" notifmenu=\"true\"")) << tag.constData();
    }
    const QByteArray own = tagOf("Own");
    EXPECT_FALSE(own.contains(" ifover=")) << own.constData();
    EXPECT_TRUE(own.contains(" notifmouse=\"true\"")) << own.constData();
}

// Addresses and texts with quotes, apostrophes and backslashes, in every way
// a link is written.
TEST(PageText, LinkAddressesAndLabelsStayValid) {
    struct Case {
        const char* what;
        QByteArray props;
        const char* expected;
    };
    const Case cases[] = {
        {"a button link is a button, its label escaped",
         "      Layout = ltButton\r\n      Text = 'Say \"hi\" & go'\r\n      Link = 'x.html'\r\n",
         "<input type=\"button\" onclick=\"self.location.href='x.html'\" value=\"Say &quot;hi&quot; &amp; go\""},
        {"an apostrophe in an address of a button",
         "      Layout = ltButton\r\n      Text = 'Go'\r\n      Link = 'it''s.html'\r\n",
         "onclick=\"self.location.href='it\\'s.html'\""},
        {"a backslash in an address of a drawn link",
         "      Layout = ltText\r\n      Text = 'Go'\r\n      Link = 'a\\b.html'\r\n",
         "onclick=\"self.location.href='a\\\\b.html'\""},
        {"a window opened with a quote and an ampersand",
         "      Layout = ltText\r\n      Text = 'Go'\r\n      Link = 'q.php?a=\"1\"&b=''2'''\r\n      Target = '_blank'\r\n",
         "onclick=\"window.open('q.php?a=&quot;1&quot;&amp;b=\\'2\\'','_blank')\""},
        {"an a element keeps its address as an attribute",
         "      Text = 'Go'\r\n      Link = 'q.php?a=\"1\"&b=''2'''\r\n",
         "<a href=\"q.php?a=&quot;1&quot;&amp;b='2'\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir out;
        const Generated g = generate(document(linkElement("Go", c.props)), out.path());
        EXPECT_TRUE(g.page.contains(c.expected)) << g.page.toStdString();
    }
    QTemporaryDir out;
    const Generated g = generate(document(linkElement("Go", "      Layout = ltButton\r\n      Text = 'Say \"hi\" & go'\r\n"
                                                     "      Tooltip = 'a \"b\"'\r\n")),
                                 out.path());
    EXPECT_TRUE(g.page.contains("value=\"Say &quot;hi&quot; &amp; go\"")) << g.page.toStdString();
    EXPECT_TRUE(g.page.contains("title=\"a &quot;b&quot;\""));
}

// Page files sharing a style sheet file in a folder: the sheet holds the
// rules of every page, and images are addressed from the sheet's folder.
TEST(PageText, SharedStyleSheetHoldsTheRulesOfEveryPage) {
    QTemporaryDir src, out;
    ASSERT_TRUE(QDir(src.path()).mkpath(QStringLiteral("images")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PAGELOOM_FIXTURES "/generator/images/tile.png"),
                            QDir(src.path()).filePath(QStringLiteral("images/tile.png"))));
    QByteArray text = bytes(QStringLiteral(PAGELOOM_FIXTURES "/generator/pages.dfm"));
    text.replace("    Title = 'Site'\r\n", "    Title = 'Site'\r\n    GeneratedCSSFile = 'css\\site'\r\n    GeneratedImageFolder = 'img'\r\n");
    text.replace("        Style.BackgroundColor = 16711680\r\n",
                 "        Style.BackgroundColor = 16711680\r\n        Style.BackgroundImage.Path = 'images\\tile.png'\r\n");
    const QString docPath = QDir(src.path()).filePath(QStringLiteral("site.dfm"));
    QFile f(docPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromFile(docPath, errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    GenerationOptions o;
    o.outputFolder = out.path();
    const GenerationResult r = Generate(doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QByteArray sheet = bytes(out.filePath(QStringLiteral("css/site.css")));
    // Welcome is shown only in index.html, Item only in News.html.
    EXPECT_TRUE(sheet.contains(".Welcome_nm {background-color:Red;}")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(".Item_nm {background-color:Blue;background-image:url('../img/")) << sheet.toStdString();
    EXPECT_EQ(sheet.count(".Header_nm {"), 1);
    for (const char* page : {"index.html", "News.html"})
        EXPECT_TRUE(bytes(out.filePath(QString::fromLatin1(page))).contains("href=\"css/site.css\"")) << page;
    // The image is where the sheet says.
    const qsizetype at = sheet.indexOf("url('../") + 8;
    const QByteArray image = sheet.mid(at, sheet.indexOf('\'', at) - at);
    EXPECT_TRUE(QFile::exists(out.filePath(QString::fromUtf8(image)))) << image.toStdString();
}

// Names of generated files are the document's texts as they are: on disk,
// and escaped only where they stand in the page.
TEST(PageText, FileNamesAreNotEscapedOnDisk) {
    QTemporaryDir out;
    const Generated g = generate(document(QByteArray(), "    GeneratedCSSFile = 'R&D'\r\n    GeneratedJavaScriptFile = 'a&b'\r\n"),
                                 out.path());
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("R&D.css"))));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("a&b.js"))));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("R&amp;D.css"))));
    EXPECT_TRUE(g.page.contains("href=\"R&amp;D.css\"")) << g.page.toStdString();
    EXPECT_TRUE(g.page.contains("src=\"a&amp;b.js\""));
}

// Font names cannot end the rule they stand in, from an element's style or
// from the document's font.
TEST(PageText, FontFamiliesStayInsideTheirRule) {
    struct Case {
        const char* font;
        const char* family; // as written into the rule, ended by its generic family
    };
    const Case cases[] = {
        {"x;}body{color:red", "\"x;}body{color:red\",sans-serif"},
        {"Arial, \"Open Sans\"", "Arial,\"Open Sans\",sans-serif"},
        {"a\"b</style>", "\"a\\\"b\\3c /style>\",sans-serif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        QByteArray font = c.font;
        font.replace("'", "''");
        const QByteArray panel = "    object Box: TplPanel\r\n      Left = 10\r\n      Top = 10\r\n      Width = 80\r\n      Height = 20\r\n"
                                 "      AutoSizeXY = asNone\r\n      Style.FontFamily = '" + font + "'\r\n    end\r\n";
        QTemporaryDir out;
        const Generated g = generate(document(panel), out.path());
        EXPECT_TRUE(g.page.contains(".Box_nm {font-family:" + QByteArray(c.family) + ";}")) << g.page.toStdString();
        QByteArray text = document(QByteArray());
        text.replace("  MarkContentBegin = True\r\n", "  Font.Name = '" + font + "'\r\n  MarkContentBegin = True\r\n");
        QTemporaryDir out2;
        const Generated h = generate(text, out2.path());
        EXPECT_TRUE(h.page.contains(".index_nm {font-family:" + QByteArray(c.family).replace("\"Open Sans\"", "\"Open Sans\"") + ";"))
            << h.page.toStdString();
    }
}

// Every page file declares its language and character set, has a title and
// scales its fixed width to a phone's.
TEST(PageText, HeadDeclaresLanguageCharsetTitleAndViewport) {
    struct Case {
        QByteArray pageProps;
        const char* html;
        const char* title;
    };
    const Case cases[] = {
        {"", "<html lang=\"en\">", "<title>index</title>"},
        {"    Language = 'de-CH'\r\n    Title = 'Tom & Jerry'\r\n", "<html lang=\"de-CH\">", "<title>Tom &amp; Jerry</title>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        QTemporaryDir out;
        const Generated g = generate(document(QByteArray(), c.pageProps), out.path());
        EXPECT_TRUE(g.page.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\""));
        EXPECT_TRUE(g.page.contains(c.html)) << g.page.toStdString();
        EXPECT_TRUE(g.page.contains(c.title));
        EXPECT_TRUE(g.page.contains("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>"));
        EXPECT_TRUE(g.page.contains("<meta name=\"viewport\" content=\"width=400\"/>"));
        EXPECT_EQ(g.page.count("<title>"), 1);
    }
}

// Three pages switched by script, and links stepping through them.
QByteArray steppingDocument(const QByteArray& stepper) {
    QByteArray pages;
    for (const char* name : {"P1", "P2", "P3"})
        pages += QByteArray("        object ") + name +
                 ": TplPage\r\n          Left = 10\r\n          Top = 40\r\n          Width = 200\r\n          Height = 100\r\n"
                 "          AutoSizeXY = asNone\r\n          UseIFrame = False\r\n        end\r\n";
    return document("    object Box: TplPanel\r\n      Left = 10\r\n      Top = 10\r\n      Width = 300\r\n      Height = 200\r\n"
                    "      AutoSizeXY = asNone\r\n" +
                    stepper +
                    "      object Tabs: TplPageControl\r\n        Left = 4\r\n        Top = 4\r\n        Width = 24\r\n"
                    "        Height = 24\r\n        ActivePage = P1\r\n        FixedHeight = False\r\n        DynamicNavigation = True\r\n" +
                    pages + "      end\r\n    end\r\n");
}

// A range link switched by script names where it starts and where it ends:
// forward from the linked page, backward from the far end of the range.
TEST(PageText, RangeLinksNameTheirEnds) {
    struct Case {
        int range;
        const char* attributes;
    };
    const Case cases[] = {{2, "linkpage=\"P1\" lastpage=\"P3\""}, {-2, "linkpage=\"P3\" lastpage=\"P1\""},
                          {-1, "linkpage=\"P2\" lastpage=\"P1\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const QByteArray stepper = "      object Step: TplLink\r\n        Left = 150\r\n        Top = 10\r\n        Width = 60\r\n"
                                   "        Height = 20\r\n        AutoSizeXY = asNone\r\n        Text = 'Step'\r\n"
                                   "        LinkPage = P1\r\n        PageRange = " +
                                   QByteArray::number(c.range) + "\r\n      end\r\n";
        QTemporaryDir out;
        const Generated g = generate(steppingDocument(stepper), out.path());
        EXPECT_TRUE(g.page.contains(c.attributes)) << g.page.toStdString();
    }
}

// Files that cannot be copied into the site are warnings naming their
// element, and no page names them.
TEST(PageText, FilesNotWrittenAreWarningsAndNamedByNoPage) {
    QTemporaryDir src;
    ASSERT_TRUE(QDir(src.path()).mkpath(QStringLiteral("images")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PAGELOOM_FIXTURES "/generator/images/tile.png"),
                            QDir(src.path()).filePath(QStringLiteral("images/tile.png"))));
    auto panel = [](const char* name, int left, const QByteArray& props) {
        return QByteArray("    object ") + name + ": TplPanel\r\n      Left = " + QByteArray::number(left) +
               "\r\n      Top = 10\r\n      Width = 50\r\n      Height = 50\r\n      AutoSizeXY = asNone\r\n" + props + "    end\r\n";
    };
    const QByteArray text = document(
        panel("Blocked", 10, "      Style.BackgroundImage.Path = 'images\\tile.png'\r\n") +
            panel("Odd", 70, "      Style.BackgroundImage.Data = {0854556E6B6E6F776E414243444546}\r\n") +
            "    object Gone: TplFile\r\n      Left = 10\r\n      Top = 100\r\n      Width = 27\r\n      Height = 22\r\n"
            "      AutoSizeXY = asNone\r\n      FileName = 'gone.js'\r\n      Usage = fuJavascript\r\n      Linked = True\r\n    end\r\n",
        "    GeneratedImageFolder = 'img'\r\n");
    const QString docPath = QDir(src.path()).filePath(QStringLiteral("site.dfm"));
    QFile f(docPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromFile(docPath, errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    QTemporaryDir out;
    // A folder where the picture's file would go: it cannot be written.
    ASSERT_TRUE(QDir(out.path()).mkpath(QStringLiteral("img/Blocked_nm.png")));
    GenerationOptions o;
    o.outputFolder = out.path();
    const GenerationResult r = Generate(doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QStringList warnings = r.warnings.lines();
    ASSERT_EQ(warnings.size(), 3) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.filter(QStringLiteral("Blocked : File 'img/Blocked_nm.png' cannot be written")).size() == 1)
        << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.contains(QStringLiteral("Odd : The embedded picture has an unknown format and is not written.")));
    EXPECT_TRUE(warnings.contains(QStringLiteral("Gone : Linked file 'gone.js' cannot be found!")));
    const QByteArray page = bytes(r.mainPage);
    EXPECT_FALSE(page.contains("Blocked_nm.png")) << page.toStdString();
    EXPECT_FALSE(page.contains("Odd_nm")) << page.toStdString();
    EXPECT_FALSE(page.contains("Gone")) << page.toStdString();
    for (const QString& file : r.files) EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
}

// A tag that names no element and no tag the label text knows is listed,
// once per label and name; known tags, elements, comments and attributes are not.
TEST(PageText, UnknownTagsInLabelTextAreWarnings) {
    QTemporaryDir dir;
    const QByteArray label =
        "    object Note: TplLabel\r\n      Left = 10\r\n      Top = 40\r\n      Width = 300\r\n      Height = 40\r\n"
        "      AutoSizeXY = asNone\r\n"
        "      Text = '<nosuch>a</nosuch> <nosuch/> <b>b</b> <span class=\"x\">c</span> <go/> <!-- <zzz> --> "
        "<Weird attr=1>d</weird> <br/> <a href=\"#\">e</a>'\r\n    end\r\n";
    const Generated g = generate(document(linkElement("Go", "") + label), dir.path());
    QStringList struck;
    for (const QString& line : g.result.warnings.lines())
        if (line.contains(QLatin1String("struck through"))) struck << line;
    ASSERT_EQ(struck.size(), 2) << struck.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(struck[0].startsWith(QLatin1String("Note")) && struck[0].contains(QLatin1String("<nosuch>")));
    EXPECT_TRUE(struck[1].contains(QLatin1String("<weird>")));
}

// A link drawn as a box and named in label text still goes where it leads.
TEST(PageText, BoxLinksNamedInLabelTextKeepTheirClick) {
    QTemporaryDir dir;
    const QByteArray label =
        "    object Note: TplLabel\r\n      Left = 10\r\n      Top = 40\r\n      Width = 300\r\n      Height = 40\r\n"
        "      AutoSizeXY = asNone\r\n      Text = 'see <Go>there</Go>'\r\n    end\r\n";
    const Generated g =
        generate(document(linkElement("Go", "      Layout = ltText\r\n      Link = 'next.html'\r\n") + label), dir.path());
    const qsizetype at = g.page.indexOf("see <span");
    ASSERT_GE(at, 0) << g.page.toStdString();
    const QByteArray tag = g.page.mid(at, g.page.indexOf('>', at) - at);
    EXPECT_TRUE(tag.contains("onclick=") && tag.contains("next.html")) << tag.toStdString();
}

// A frame between two anchors takes the room they leave (an iframe keeps
// 300 x 150 otherwise): the parent's client size less both offsets, margins
// and border.
TEST(PageText, FramesBetweenAnchorsTakeTheRoomLeft) {
    QTemporaryDir dir;
    const QByteArray page =
        generate({}, dir.path(), QStringLiteral(PAGELOOM_FIXTURES "/generator/framed-anchored.dfm")).page;
    EXPECT_TRUE(page.contains("width:calc(100% - 30px);height:calc(100% - 40px)")) << page.toStdString();
}

// An element that shows its picture, named in label text, takes the picture's
// box in the line (an empty span would show nothing).
TEST(PageText, PicturesNamedInLabelTextTakeTheirBox) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("images")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PAGELOOM_FIXTURES "/generator/images/tile.png"), dir.filePath(QStringLiteral("images/tile.png"))));
    const QString docPath = dir.filePath(QStringLiteral("pic.dfm"));
    QFile f(docPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(document("    object Pic: TplPanel\r\n      Left = 10\r\n      Top = 10\r\n      Width = 40\r\n      Height = 40\r\n"
                     "      Style.BackgroundImage.Path = 'images/tile.png'\r\n      ImageType = bitImage\r\n"
                     "      AutoSizeXY = asNone\r\n    end\r\n"
                     "    object Note: TplLabel\r\n      Left = 10\r\n      Top = 100\r\n      Width = 300\r\n      Height = 40\r\n"
                     "      AutoSizeXY = asNone\r\n      Text = 'see <pic/> here'\r\n    end\r\n"));
    f.close();
    const QByteArray page = generate({}, dir.filePath(QStringLiteral("out")), docPath).page;
    // The span takes the box the element has on the page.
    const qsizetype div = page.indexOf("id=\"Pic\"");
    ASSERT_GE(div, 0);
    const qsizetype w = page.indexOf("width:", div), h = page.indexOf("height:", div);
    const QByteArray width = page.mid(w + 6, page.indexOf("px", w) - w - 6);
    const QByteArray height = page.mid(h + 7, page.indexOf("px", h) - h - 7);
    ASSERT_GT(width.toInt(), 0);
    EXPECT_TRUE(page.contains("see <span class=\"Pic_nm\" style=\"display:inline-block;width:" + width + "px;height:" + height +
                              "px\"></span> here"))
        << page.toStdString();
}
