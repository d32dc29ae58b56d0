// The command line as a user runs it.
#include "clitest.h"

#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>

using namespace clitest;

namespace {
// The seven verbs; the usage test asks each of them for its own help.
const QStringList allVerbs = {QStringLiteral("build"), QStringLiteral("check"),  QStringLiteral("convert"),
                              QStringLiteral("dump"),  QStringLiteral("publish"), QStringLiteral("render"),
                              QStringLiteral("save")};
// Turns a UTF-8 literal into a QString to keep the argument lists short.
QString S(const char* s) { return QString::fromUtf8(s); }
} // namespace

// Exit code 3 means the document was read but had errors. stdout gives the count line with the
// file path, then one line per problem. A clean document exits 0 with a count of 0.
TEST(Cli, CheckListsOneLinePerProblemUnderTheCount) {
    const QString doc = fixture("unknown.dfm");
    const CliResult r = pageloom({S("check"), doc});
    EXPECT_EQ(r.code, 3); // read, with errors
    EXPECT_EQ(r.out, QStringLiteral("1 error(s) occured while reading %1\nUnknown object type TplGadget\n").arg(doc));
    const CliResult clean = pageloom({S("check"), fixture("styles.dfm")});
    EXPECT_EQ(clean.code, 0);
    EXPECT_TRUE(clean.out.startsWith(S("0 error(s) occured while reading ")));
}

// A file that cannot be parsed at all exits 1. The message, including the line of the bad
// property, goes only to stderr, and stdout stays empty.
TEST(Cli, CheckReportsAnUnreadableFileOnStderr) {
    const QString doc = fixture("syntax.dfm");
    const CliResult r = pageloom({S("check"), doc});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QStringLiteral("Cannot not read %1\nSystem error message: Invalid property value on line 20\n").arg(doc));
}

// Every verb given a missing document exits 1, with nothing on stdout and the same two-line start
// on stderr. Each run uses the temporary folder as its configuration and cache home.
TEST(Cli, EveryVerbReportsAnUnreadableDocumentOnStderr) {
    QTemporaryDir dir;
    const QString missing = S("/nonexistent/x.dfm");
    const QList<QStringList> cases = {
        {S("build"), missing, S("-o"), dir.filePath(S("site"))},
        {S("check"), missing},
        {S("convert"), missing, dir.filePath(S("x.bin")), S("--to"), S("binary")},
        {S("dump"), missing, S("--layout")},
        {S("publish"), missing, S("-o"), dir.filePath(S("site"))},
        {S("render"), missing, S("-o"), dir.filePath(S("x.png"))},
        {S("save"), missing, dir.filePath(S("x.dfm"))},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = pageloom(args, headless(dir.path()));
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.startsWith(S("Cannot not read /nonexistent/x.dfm\nSystem error message: "))) << r.err.toStdString();
    }
    // convert and save must not leave an output file behind when the input could not be read.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(S("x.bin"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(S("x.dfm"))));
}

// Converts the text form to binary, binary to resource, and both back to text. Both results must
// equal the original byte for byte, so no conversion loses anything for this fixture. The second
// call puts --to=resource before the file names, covering the joined spelling and the other
// position.
TEST(Cli, ConvertBetweenAllFormsAndBack) {
    QTemporaryDir dir;
    const QString text = fixture("styles.dfm");
    const QString bin = dir.filePath(S("a.bin"));
    const QString res = dir.filePath(S("a.res"));
    const QString back1 = dir.filePath(S("b1.dfm"));
    const QString back2 = dir.filePath(S("b2.dfm"));
    EXPECT_EQ(pageloom({S("convert"), text, bin, S("--to"), S("binary")}).code, 0);
    EXPECT_EQ(pageloom({S("convert"), S("--to=resource"), bin, res}).code, 0);
    EXPECT_EQ(pageloom({S("convert"), res, back1, S("--to"), S("text")}).code, 0);
    EXPECT_EQ(pageloom({S("convert"), bin, back2, S("--to"), S("text")}).code, 0);
    // These check only the first bytes of the binary and resource forms.
    EXPECT_TRUE(bytes(bin).startsWith("TPF0"));
    EXPECT_EQ(bytes(res).at(0), char(0xFF));
    EXPECT_EQ(bytes(back1), bytes(text));
    EXPECT_EQ(bytes(back2), bytes(text));
    // The resource form is what documents may be stored in.
    const CliResult r = pageloom({S("check"), res});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith(S("0 error(s)")));
}

// The unknown type TplGadget from the fixture is saved as a TplPanel, and its children keep their
// nesting (a six-space indent). The saved file then checks clean.
TEST(Cli, SaveKeepsTheChildrenOfAnUnknownElement) {
    QTemporaryDir dir;
    const QString out = dir.filePath(S("saved.dfm"));
    const CliResult r = pageloom({S("save"), fixture("unknown.dfm"), out});
    EXPECT_EQ(r.code, 0);
    const QByteArray saved = bytes(out);
    EXPECT_TRUE(saved.contains("object Gadget1: TplPanel\r\n"));
    EXPECT_TRUE(saved.contains("      object Inner1: TplPanel\r\n"));
    EXPECT_TRUE(saved.contains("      object Inner2: TplPanel\r\n"));
    EXPECT_EQ(pageloom({S("check"), out}).out.left(10), S("0 error(s)"));
}

// --help and --version exit 0, and the version goes to stdout with nothing on stderr.
TEST(Cli, UsageHelpAndVersion) {
    const CliResult help = pageloom({S("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(S("convert IN OUT --to text|binary|resource")));
    const CliResult version = pageloom({S("--version")});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.startsWith(S("pageloom "))) << version.out.toStdString();
    EXPECT_EQ(version.err, QString());
    // Each verb's own usage, wherever --help or -h stands.
    for (const QString& verb : allVerbs)
        for (const QStringList& args : {QStringList{verb, S("--help")}, QStringList{verb, S("x.dfm"), S("-h")}}) {
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
            const CliResult r = pageloom(args);
            EXPECT_EQ(r.code, 0);
            EXPECT_TRUE(r.out.startsWith(S("Usage: pageloom ") + verb + QLatin1Char(' '))) << r.out.toStdString();
            EXPECT_EQ(r.err, QString());
        }
}

// A malformed command line exits 2, prints nothing on stdout, and prints exactly one line on
// stderr. That line names the bad argument, quoted when it was given, or the missing one, and
// points to --help. For example, a bare -o names '-o', --compact=yes (a flag given a value) names
// '--compact', and a build with no document names DOC.
TEST(Cli, BadCommandLinesNameTheArgumentInOneLine) {
    const QString doc = fixture("minimal.dfm");
    struct Case {
        QStringList args;
        const char* named; // what the one line must name
    };
    const QList<Case> cases = {
        {{S("build"), doc, S("--frob")}, "'--frob'"},
        {{S("build"), S("--frob"), doc}, "'--frob'"},
        {{S("build"), doc, S("-o")}, "'-o'"},
        {{S("build"), doc, S("--output")}, "'--output'"},
        {{S("build"), doc, S("--compact=yes")}, "'--compact'"},
        {{S("build")}, "DOC"},
        {{S("check"), doc, S("other.dfm")}, "'other.dfm'"},
        {{S("convert"), doc, S("out.bin")}, "--to"},
        {{S("convert"), doc, S("out.bin"), S("--to"), S("xml")}, "'xml'"},
        {{S("convert"), doc}, "OUT"},
        {{S("dump"), doc}, "--layout"},
        {{S("dump"), doc, S("--styles")}, "'--styles'"},
        {{S("publish"), doc, S("--smart")}, "'--smart'"},
        {{S("render"), doc}, "-o"},
        {{S("render"), doc, S("-o"), S("x.png"), S("--state"), S("hover")}, "'hover'"},
        {{S("render"), doc, S("-o"), S("x.gif")}, "'x.gif'"},
        {{S("save"), doc}, "OUT"},
        {{S("frobnicate")}, "'frobnicate'"},
        {{S("--frob")}, "'--frob'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = pageloom(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, QString());
        // Exactly one newline means one line that ends in a newline.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.named))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(S("--help"))) << r.err.toStdString();
    }
}

// With no arguments, the usage goes to stderr and the exit code is 2. --new-instance or a bare
// document would start the editor; because headless() removed DISPLAY and WAYLAND_DISPLAY, they
// exit 2 and mention the display instead.
TEST(Cli, WithoutADisplayTheEditorIsNotStarted) {
    const CliResult bare = pageloom({});
    EXPECT_EQ(bare.code, 2);
    EXPECT_TRUE(bare.err.startsWith(S("Usage: pageloom VERB")));
    for (const QStringList& args : {QStringList{S("--new-instance")}, QStringList{fixture("minimal.dfm")}}) {
        const CliResult r = pageloom(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(S("display"))) << r.err.toStdString();
    }
}

// The output folder is given as -o then a value, before or after the document, as --output then a
// value, as --output=value, and as -o joined to its value. stdout holds the main page's path, and
// stderr names the folder with a trailing slash.
TEST(Cli, OutputOptionInEveryFormAndPlace) {
    QTemporaryDir dir;
    const QString doc = fixture("minimal.dfm");
    const QList<QStringList> forms = {
        {S("build"), doc, S("-o"), dir.filePath(S("a"))},
        {S("build"), S("-o"), dir.filePath(S("b")), doc},
        {S("build"), doc, S("--output"), dir.filePath(S("c"))},
        {S("build"), S("--output=") + dir.filePath(S("d")), doc},
        {S("build"), S("--compact"), S("-o") + dir.filePath(S("e")), doc},
    };
    for (const QStringList& args : forms) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        // The folder letter follows the position of the form in the list; this relies on every
        // form being distinct.
        const QString folder = dir.filePath(QStringList{S("a"), S("b"), S("c"), S("d"), S("e")}[forms.indexOf(args)]);
        const CliResult r = pageloom(args, headless(dir.path()));
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, folder + S("/index.html\n"));
        EXPECT_TRUE(r.err.contains(S("Output folder: ") + folder + QLatin1Char('/'))) << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(folder + S("/index.html")).isFile());
    }
}

TEST(Cli, BuildFailsWhenNoMainPageIsWritten) {
    QTemporaryDir dir;
    QByteArray doc = bytes(fixture("minimal.dfm"));
    // Keeps the container's header up to its page object and closes it with "end", which leaves a
    // container with no page; the build must then exit 1 and name the main page.
    doc = doc.left(doc.indexOf("  object index")) + "end\r\n";
    writeBytes(dir.filePath(S("nopage.dfm")), doc);
    const CliResult r = pageloom({S("build"), dir.filePath(S("nopage.dfm")), S("-o"), dir.filePath(S("site"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.contains(S("main page"))) << r.err.toStdString();
}

TEST(Cli, RenderWritesTheFormatTheFileNameAsksFor) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray magic;
    } cases[] = {{"page.png", "\x89PNG"}, {"page.PNG", "\x89PNG"}, {"page.jpg", "\xFF\xD8\xFF"}, {"page.jpeg", "\xFF\xD8\xFF"}};
    for (const Case& c : cases) {
        const QString out = dir.filePath(QString::fromLatin1(c.name));
        const CliResult r = pageloom({S("render"), fixture("minimal.dfm"), S("--output=") + out});
        EXPECT_EQ(r.code, 0) << c.name << r.err.toStdString();
        EXPECT_TRUE(bytes(out).startsWith(c.magic)) << c.name;
    }
    for (const char* refused : {"page.gif", "page.bmp", "page"}) {
        const QString out = dir.filePath(QString::fromLatin1(refused));
        EXPECT_EQ(pageloom({S("render"), fixture("minimal.dfm"), S("-o"), out}).code, 2) << refused;
        EXPECT_FALSE(QFileInfo::exists(out)) << refused;
    }
}

// The same rounded label is checked in three places: dump --styles says it is rastered, build
// writes Box_nm.png for it, and render draws it.
TEST(Cli, EffectsShowInRenderBuildAndTheStyleReport) {
    QTemporaryDir dir;
    const QString doc = dir.filePath(S("round.dfm"));
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("object PageContainer1: TPageContainer1\r\n  Width = 200\r\n  Height = 100\r\n"
            "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 200\r\n    Height = 100\r\n"
            "    Style.BackgroundColor = 16777215\r\n"
            "    object Box: TplLabel\r\n      Left = 10\r\n      Top = 10\r\n      Width = 100\r\n      Height = 50\r\n"
            "      AutoSizeXY = asNone\r\n      Style.BackgroundColor = 255\r\n      Style.BorderRadius.All = '20'\r\n"
            "    end\r\n  end\r\nend\r\n");
    f.close();
    const CliResult report = pageloom({S("dump"), doc, S("--styles"), S("Box")}, headless(dir.path()));
    EXPECT_EQ(report.code, 0);
    EXPECT_TRUE(report.out.contains(S("Object is rastered because of rounded corners"))) << report.out.toStdString();

    const CliResult built = pageloom({S("build"), doc, S("-o"), dir.filePath(S("site"))}, headless(dir.path()));
    EXPECT_EQ(built.code, 0) << built.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(S("site/Box_nm.png"))));
    // With CSS3 the browser rounds the corners: no image.
    const CliResult css3 = pageloom({S("build"), doc, S("-o"), dir.filePath(S("site3")), S("--css3")}, headless(dir.path()));
    EXPECT_EQ(css3.code, 0) << css3.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(S("site3/Box_nm.png"))));

    const CliResult render = pageloom({S("render"), doc, S("-o"), dir.filePath(S("look.png"))}, headless(dir.path()));
    EXPECT_EQ(render.code, 0) << render.err.toStdString();
    const QImage look(dir.filePath(S("look.png")));
    ASSERT_FALSE(look.isNull());
    // The box covers 10..110 by 10..60, so (60,35) is its centre.
    EXPECT_EQ(look.pixel(60, 35), qRgb(255, 0, 0)); // inside the box
    // (11,11) is one pixel in from the box's corner, well inside the 20-pixel radius, so it shows
    // the page's colour.
    EXPECT_EQ(look.pixel(11, 11), qRgb(255, 255, 255)); // the rounded corner shows the page
}

// A second process finds the images the first wrote: unchanged ones are not
// written again.
TEST(Cli, ASecondBuildProcessKeepsUnchangedImages) {
    QTemporaryDir dir;
    const QString doc = dir.filePath(S("round.dfm"));
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("object PageContainer1: TPageContainer1\r\n  Width = 200\r\n  Height = 100\r\n"
            "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 200\r\n    Height = 100\r\n"
            "    object Box: TplLabel\r\n      Left = 10\r\n      Top = 10\r\n      Width = 100\r\n      Height = 50\r\n"
            "      AutoSizeXY = asNone\r\n      Style.BackgroundColor = 255\r\n      Style.BorderRadius.All = '20'\r\n"
            "    end\r\n  end\r\nend\r\n");
    f.close();
    const QString site = dir.filePath(S("site"));
    ASSERT_EQ(pageloom({S("build"), doc, S("-o"), site}, headless(dir.path())).code, 0);
    const QString image = site + S("/Box_nm.png");
    const QDateTime first = QFileInfo(image).lastModified();
    ASSERT_TRUE(first.isValid());
    // Another document (the window's size changed), the same image: it stays.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray text = f.readAll();
    // Only the container's width changes from 200 to 210. The match needs "\r\n  Height" followed
    // by "  object", which the page's four-space-indented lines do not give.
    text.replace("Width = 200\r\n  Height = 100\r\n  object", "Width = 210\r\n  Height = 100\r\n  object");
    // Truncating after the read makes the write replace the old text rather than add to it.
    f.resize(0);
    f.write(text);
    f.close();
    ASSERT_EQ(pageloom({S("build"), doc, S("-o"), site}, headless(dir.path())).code, 0);
    // An unchanged modification time shows the image was not written again.
    EXPECT_EQ(QFileInfo(image).lastModified(), first);
    // A changed image is written again.
    QFile::remove(image);
    ASSERT_EQ(pageloom({S("build"), doc, S("-o"), site}, headless(dir.path())).code, 0);
    EXPECT_TRUE(QFileInfo::exists(image));
}

// A build whose document, options and outside files are as the last build's,
// and whose files are all still there as written, says what that build said
// and changes nothing; a changed picture, a touched output file or other
// options build again.
TEST(Cli, AnUnchangedBuildIsKnownWithoutBuilding) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(S("images")));
    // Writes images/tile.png in one colour; a failed save ends only the lambda.
    auto picture = [&](QRgb color, int w) {
        QImage img(w, 10, QImage::Format_RGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(dir.filePath(S("images/tile.png"))));
    };
    picture(qRgb(200, 0, 0), 10);
    const QString doc = dir.filePath(S("images.dfm"));
    ASSERT_TRUE(QFile::copy(fixture("../generator/images.dfm"), doc));
    const QString site = dir.filePath(S("site"));
    const QStringList args = {S("build"), doc, S("-o"), site};
    const CliResult first = pageloom(args, headless(dir.path()));
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    // The first build warns about missing.png, and the unchanged build below must repeat that
    // warning as well.
    ASSERT_TRUE(first.err.contains(S("missing.png")));
    // The first image under img is compared after the picture changes.
    QStringList images = QDir(site + S("/img")).entryList(QDir::Files);
    ASSERT_FALSE(images.isEmpty());
    const QString image = site + S("/img/") + images.front();
    const QByteArray firstImage = bytes(image);

    // A build with nothing changed must report exactly what the first build did, on both streams.
    const CliResult again = pageloom(args, headless(dir.path()));
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(again.err, first.err); // the warnings too

    // The picture changes: the build runs and writes the new look.
    picture(qRgb(0, 0, 200), 12);
    ASSERT_EQ(pageloom(args, headless(dir.path())).code, 0);
    EXPECT_NE(bytes(image), firstImage);

    // An output file changed behind the build's back is written again.
    QFile page(site + S("/index.html"));
    ASSERT_TRUE(page.open(QIODevice::Append));
    page.write("x");
    page.close();
    ASSERT_EQ(pageloom(args, headless(dir.path())).code, 0);
    EXPECT_FALSE(bytes(site + S("/index.html")).endsWith("x"));

    // Other options are another build.
    const CliResult compact = pageloom({S("build"), doc, S("-o"), site, S("--compact")}, headless(dir.path()));
    ASSERT_EQ(compact.code, 0);
    EXPECT_FALSE(bytes(site + S("/index.html")).contains("\n  "));
}
