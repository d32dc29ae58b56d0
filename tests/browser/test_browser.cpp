// Generated pages in headless Chromium and Firefox: every element's box in
// the browser must be the box the editor's layout gives it.
#include "documents/pagecontainer.h"
#include "elements/plpagecontrol.h"
#include "model/plpanel.h"
#include "generator/driver.h"
#include "generator/warnings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "../guiapp.h"
#include "browsertest.h"
#include "firefox.h"
#include "probe.h"

#include <gtest/gtest.h>
#include <iostream>

using namespace pl;

namespace {

// Writes every element's border box once the page has been laid out.
const char* probeScript =
    "<script type=\"text/javascript\">(function(){var out=[];var all=document.getElementsByTagName('*');"
    "for(var i=0;i<all.length;i++){var e=all[i];if(!e.id||e.tagName=='BODY')continue;var r=e.getBoundingClientRect();"
    "out.push(e.id+' '+Math.round(r.left)+' '+Math.round(r.top)+' '+Math.round(r.width)+' '+Math.round(r.height));}"
    "var p=document.createElement('pre');p.id='probe';p.textContent=out.join('\\n');document.body.appendChild(p);})();</script>";

using pl::test::chromium;
using pl::test::Engine;
using pl::test::runProbe;

// The border boxes the layout gives, in page coordinates.
void expected(const TControlBase& c, QPoint origin, QMap<QString, QRect>& out) {
    for (const TControlBase* child : c.children()) {
        auto* e = dynamic_cast<const TplCustomPanel*>(child);
        if (!e) continue;
        const QPoint at = origin + QPoint(e->left(), e->top());
        // Hidden elements and what they hold have no box in the browser.
        if (!e->visible() || !e->cssVisible()) continue;
        const int ml = e->resolvedMargin(3), mt = e->resolvedMargin(1);
        const int mr = e->resolvedMargin(4), mb = e->resolvedMargin(2);
        out.insert(e->name(), QRect(at.x() + ml, at.y() + mt, e->width() - ml - mr, e->height() - mt - mb));
        // A framed page's content is a document of its own.
        if (auto* page = dynamic_cast<const TplPage*>(e); page && page->ownDocumentPage()) continue;
        expected(*e, at, out);
    }
}



// Loads one generated page in the engine and lists every element whose box
// differs from the one the layout gives the document as it is now.
QStringList browserDifferences(Engine engine, const TPageContainer& doc, const QString& pageFile) {
    const QString result = runProbe(engine, pageFile, probeScript, doc.mainPage()->boundsRect().size());
    if (result.startsWith(QLatin1Char('!'))) return {result.mid(1)};
    QMap<QString, QRect> actual;
    for (const QString& line : result.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() == 5) actual.insert(f[0], QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()));
    }
    QMap<QString, QRect> want;
    expected(*doc.mainPage(), QPoint(0, 0), want);
    QStringList differences;
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        const QRect got = actual.value(it.key());
        if (got != it.value())
            differences << QStringLiteral("%1: layout (%2,%3 %4x%5) browser (%6,%7 %8x%9)")
                               .arg(it.key())
                               .arg(it->x()).arg(it->y()).arg(it->width()).arg(it->height())
                               .arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height());
    }
    return differences;
}

// A fixture document and its site, generated into a folder of its own.
struct Site {
    explicit Site(const QString& path) {
        TWarnings errors;
        doc.loadFromFile(path, errors);
        GenerationOptions o;
        o.outputFolder = out.path();
        result = Generate(doc, o);
    }
    TPageContainer doc;
    QTemporaryDir out;
    GenerationResult result;
};

} // namespace

// Text is measured with the fonts the browser uses: that needs the GUI application.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_app = pl::test::MakeGuiApplication(); }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QGuiApplication* m_app = nullptr;
};
const auto* const g_gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Boxes and text sizes are checked in every engine.
namespace {
class BrowserBoxes : public ::testing::TestWithParam<Engine> {};
class BrowserText : public ::testing::TestWithParam<Engine> {};
} // namespace
INSTANTIATE_TEST_SUITE_P(Engines, BrowserBoxes, pl::test::allEngines(), pl::test::engineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, BrowserText, pl::test::allEngines(), pl::test::engineParamName);

TEST_P(BrowserBoxes, ElementBoxesMatchTheLayout) {
    ASSERT_FALSE(pl::test::browser(GetParam()).isEmpty()) << pl::test::notInstalled(GetParam()).toStdString();
    const QStringList docs = {QStringLiteral(PAGELOOM_FIXTURES "/layout/anchors-centre.dfm"),
                              QStringLiteral(PAGELOOM_FIXTURES "/layout/align-collapse.dfm"),
                              QStringLiteral(PAGELOOM_FIXTURES "/generator/styles-use.dfm"),
                              QStringLiteral(PAGELOOM_FIXTURES "/generator/pages.dfm"),
                              QStringLiteral(PAGELOOM_FIXTURES "/generator/framed-anchored.dfm"),
                              QStringLiteral(PAGELOOM_FIXTURES "/generator/states.dfm"),
                              QStringLiteral(PAGELOOM_FIXTURES "/generator/labels.dfm"),
                              QStringLiteral(PAGELOOM_FIXTURES "/documents/nested.dfm")};
    for (const QString& path : docs) {
        SCOPED_TRACE(path.toStdString());
        Site site(path);
        ASSERT_TRUE(site.result.ok) << site.result.error.toStdString();
        const QStringList differences = browserDifferences(GetParam(), site.doc, site.result.mainPage);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    }
}

// Each tab page's file shows the page as the editor does when that page is
// the active one: enclosing elements grow with a taller page.
TEST_P(BrowserBoxes, TabPageFilesMatchTheLayoutWithThatPageActive) {
    ASSERT_FALSE(pl::test::browser(GetParam()).isEmpty()) << pl::test::notInstalled(GetParam()).toStdString();
    Site site(QStringLiteral(PAGELOOM_FIXTURES "/generator/tabgrowth.dfm"));
    ASSERT_TRUE(site.result.ok) << site.result.error.toStdString();
    auto* tabs = dynamic_cast<TplPageControl*>(site.doc.findComponent(QStringLiteral("Tabs")));
    ASSERT_TRUE(tabs);
    for (TplPage* page : tabs->pages()) {
        SCOPED_TRACE(page->name().toStdString());
        tabs->setActivePage(page);
        const QString file = page == tabs->initiallySelected() ? QStringLiteral("index.html") : page->name() + QStringLiteral(".html");
        const QStringList differences =
            browserDifferences(GetParam(), site.doc, QDir(site.out.path()).filePath(file));
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    }
}

// The script library in a generated page: hover and down looks switch by
// class, links switch script-driven pages (the box around them follows the
// page's height) and a range link steps through its pages.
TEST(Browser, ScriptLibrarySwitchesLooksAndPages) {
    Site site(QStringLiteral(PAGELOOM_FIXTURES "/generator/states.dfm"));
    ASSERT_TRUE(site.result.ok) << site.result.error.toStdString();
    const QByteArray script =
        "<script type=\"text/javascript\">(function(){var out=[];"
        "function ev(id,type){var e=document.createEvent('MouseEvents');e.initEvent(type,true,true);"
        "document.getElementById(id).dispatchEvent(e);}"
        "function cls(id){return id+'='+document.getElementById(id).className;}"
        "function pages(){return 'P1='+getComputedStyle(document.getElementById('P1')).display+"
        "' P2='+getComputedStyle(document.getElementById('P2')).display+' Box='+document.getElementById('Box').style.height;}"
        "out.push(cls('Home')+' '+pages());"
        "ev('Away','mouseover');out.push(cls('Away')+' '+getComputedStyle(document.getElementById('Away')).color);"
        "ev('Away','mouseout');out.push(cls('Away'));"
        "ev('Press','mouseover');out.push(cls('Press')+' '+document.getElementById('Press').offsetWidth);ev('Press','mouseout');"
        "ev('Tab2','mousedown');ev('Tab2','mouseup');out.push(pages());"
        "ev('Tab1','mousedown');ev('Tab1','mouseup');out.push(pages());"
        "ev('Next','mousedown');ev('Next','mouseup');out.push(pages());"
        "ev('Next','mousedown');ev('Next','mouseup');out.push(pages());"
        "var p=document.createElement('pre');p.id='probe';p.textContent=out.join('\\n');document.body.appendChild(p);})();"
        "</script>";
    const QString result = runProbe(Engine::Chromium, site.result.mainPage, script, QSize(640, 480));
    ASSERT_FALSE(result.startsWith(QLatin1Char('!'))) << result.toStdString();
    const QStringList expected = {
        // The link to the page shown is down from the start.
        QStringLiteral("Home=Home_nm Home_dn dn P1=block P2=none Box=198px"),
        QStringLiteral("Away=Home_nm Home_ov ov rgb(255, 0, 0)"),
        QStringLiteral("Away=Home_nm"),
        // Down while hovered, and its over state's padding widens it.
        QStringLiteral("Press=Press_nm Press_dn Press_ov Press_od dn ov od 80"),
        QStringLiteral("P1=none P2=block Box=238px"),
        QStringLiteral("P1=block P2=none Box=198px"),
        QStringLiteral("P1=none P2=block Box=238px"),
        QStringLiteral("P1=block P2=none Box=198px"),
    };
    EXPECT_EQ(result.split(QLatin1Char('\n')), expected) << result.toStdString();
}

// Labels sized by their text: with the generated height taken away, the
// browser's text takes the room the editor measured, and no line of it is
// wider than the label.
TEST_P(BrowserText, LabelTextTakesTheMeasuredRoom) {
    ASSERT_FALSE(pl::test::browser(GetParam()).isEmpty()) << pl::test::notInstalled(GetParam()).toStdString();
    Site site(QStringLiteral(PAGELOOM_FIXTURES "/generator/labels.dfm"));
    ASSERT_TRUE(site.result.ok) << site.result.error.toStdString();
    QStringList ids, expected;
    for (TControlBase* c : site.doc.mainPage()->children()) {
        auto* e = dynamic_cast<TplCustomPanel*>(c);
        if (!e || e->className() != "TplLabel") continue;
        ids << QLatin1Char('\'') + e->name() + QLatin1Char('\'');
        expected << QStringLiteral("%1 %2 %3 fits").arg(e->name()).arg(e->width()).arg(e->height());
    }
    ASSERT_FALSE(ids.isEmpty());
    const QByteArray script =
        "<script type=\"text/javascript\">(function(){var out=[];var ids=[" + ids.join(QLatin1Char(',')).toUtf8() +
        "];for(var i=0;i<ids.length;i++){var e=document.getElementById(ids[i]);e.style.height='';"
        "var r=e.getBoundingClientRect();out.push(ids[i]+' '+Math.round(r.width)+' '+Math.round(r.height)+' '+"
        "(e.scrollWidth<=e.clientWidth?'fits':'overflows'));}"
        "var p=document.createElement('pre');p.id='probe';p.textContent=out.join('\\n');document.body.appendChild(p);})();</script>";
    const QString result = runProbe(GetParam(), site.result.mainPage, script, QSize(640, 480));
    ASSERT_FALSE(result.startsWith(QLatin1Char('!'))) << result.toStdString();
    EXPECT_EQ(result.split(QLatin1Char('\n')).join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
}

// A text-sized label in the browser, free of its generated size: its box, and
// the width of one sample text in the label's font, which tells the face
// the engine drew it with.
struct TextBox {
    double width = 0, height = 0, face = 0;
};

QMap<QString, TextBox> measureTextSized(Engine engine, const Site& site, const QStringList& ids,
                                        const QStringList& autoWidth, QString& error) {
    const QByteArray script =
        "<script type=\"text/javascript\">(function(){var out=[];var ids=[" + ids.join(QLatin1Char(',')).toUtf8() +
        "];var auto=[" + autoWidth.join(QLatin1Char(',')).toUtf8() +
        "];var c=document.createElement('canvas').getContext('2d');"
        "for(var i=0;i<ids.length;i++){var e=document.getElementById(ids[i]);e.style.height='';"
        "if(auto.indexOf(ids[i])>=0){e.style.width='';e.style.whiteSpace='nowrap';e.style.display='inline-block';}"
        "var s=getComputedStyle(e);c.font=s.fontStyle+' '+s.fontWeight+' '+s.fontSize+' '+s.fontFamily;"
        "var r=e.getBoundingClientRect();out.push(ids[i]+' '+r.width.toFixed(2)+' '+r.height.toFixed(2)+' '+"
        "c.measureText('Hamburgefonstiv 0123 WMQ').width.toFixed(2));}"
        "var p=document.createElement('pre');p.id='probe';p.textContent=out.join('\\n');document.body.appendChild(p);})();</script>";
    const QString result = runProbe(engine, site.result.mainPage, script, QSize(640, 480));
    if (result.startsWith(QLatin1Char('!'))) {
        error = result.mid(1);
        return {};
    }
    QMap<QString, TextBox> boxes;
    for (const QString& line : result.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() != 4) {
            error = QStringLiteral("bad probe line: ") + line;
            return {};
        }
        boxes.insert(f[0], {f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
    }
    return boxes;
}

// Compares every text-sized label of a fixture with the engine's box for its
// text, free of the generated size (the editor keeps one pixel to spare in
// width so no word wraps in the page). The editor measures as Chromium does;
// where Firefox falls back to another face than Chromium the label's size is
// reported, not checked.
struct Compared {
    int labels = 0, compared = 0;
};
Compared compareTextSizedLabels(Engine engine, const QString& fixture) {
    Site site(fixture);
    EXPECT_TRUE(site.result.ok) << site.result.error.toStdString();
    if (!site.result.ok) return {};
    QStringList ids;
    QMap<QString, QSize> editor;
    QStringList autoWidth;
    for (TControlBase* c : site.doc.mainPage()->children()) {
        auto* e = dynamic_cast<TplCustomPanel*>(c);
        // The elements named in the texts have sizes of their own.
        if (!e || e->autoSizeXY() == asNone) continue;
        ids << QLatin1Char('\'') + e->name() + QLatin1Char('\'');
        editor.insert(e->name(), QSize(e->width(), e->height()));
        if (e->RealAutoSize() == asXY || e->autoSizeXY() == asXY) autoWidth << QLatin1Char('\'') + e->name() + QLatin1Char('\'');
    }
    QString error;
    const QMap<QString, TextBox> measured = measureTextSized(engine, site, ids, autoWidth, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(measured.keys(), editor.keys());
    if (!error.isEmpty() || measured.keys() != editor.keys()) return {};
    QMap<QString, TextBox> chromiumFaces;
    if (engine == Engine::Firefox) {
        EXPECT_FALSE(chromium().isEmpty()) << pl::test::notInstalled(Engine::Chromium).toStdString();
        chromiumFaces = measureTextSized(Engine::Chromium, site, ids, autoWidth, error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        if (!error.isEmpty()) return {};
    }
    int compared = 0;
    for (auto it = measured.cbegin(); it != measured.cend(); ++it) {
        const QSize mine = editor.value(it.key());
        const double w = it->width, h = it->height;
        SCOPED_TRACE(QStringLiteral("%1: browser %2 x %3, editor %4 x %5")
                         .arg(it.key()).arg(w).arg(h).arg(mine.width()).arg(mine.height()).toStdString());
        if (engine == Engine::Firefox && std::abs(it->face - chromiumFaces.value(it.key()).face) > 0.5) {
            std::cout << "[ REPORT   ] Firefox draws " << it.key().toStdString()
                      << " with another face than Chromium (sample " << it->face << " px wide, Chromium "
                      << chromiumFaces.value(it.key()).face << " px): " << w << " x " << h << " px, editor "
                      << mine.width() << " x " << mine.height() << " px\n";
            continue;
        }
        ++compared;
        EXPECT_GE(mine.width(), w) << "the browser's text would wrap";
        EXPECT_LE(mine.width() - 1, std::round(w) + 1);
        // Firefox rounds a face's ascent and descent up to whole pixels for
        // the normal line height, Chromium to the nearest: each may add one.
        EXPECT_LE(std::abs(mine.height() - h), engine == Engine::Chromium ? 1.0 : 2.0);
    }
    return {int(measured.size()), compared};
}

// Text-sized labels of family lists, relative sizes, percentage line heights
// and nested white-space.
TEST_P(BrowserText, TextSizedLabelsMeasureAsInTheBrowser) {
    ASSERT_FALSE(pl::test::browser(GetParam()).isEmpty()) << pl::test::notInstalled(GetParam()).toStdString();
    const Compared c = compareTextSizedLabels(GetParam(), QStringLiteral(PAGELOOM_FIXTURES "/generator/textlayout.dfm"));
    EXPECT_GT(c.compared, c.labels / 2) << "most labels name installed or metric-compatible faces";
}

// Arabic with its joining forms and vowel marks, Hebrew with points, right-
// to-left words among left-to-right ones (also across spans), combining
// marks and characters beyond the basic plane, on one line and wrapped, in a
// face that has all of them: every engine uses that face, so every label is
// compared.
TEST_P(BrowserText, ComplexScriptsMeasureAsInTheBrowser) {
    ASSERT_FALSE(pl::test::browser(GetParam()).isEmpty()) << pl::test::notInstalled(GetParam()).toStdString();
    const Compared c = compareTextSizedLabels(GetParam(), QStringLiteral(PAGELOOM_FIXTURES "/generator/scripts.dfm"));
    EXPECT_EQ(c.labels, 14);
    EXPECT_EQ(c.compared, c.labels);
}

// A pull-down menu opens after its reaction time below its item, stays open
// while the mouse is on it or one of its items (the item shows down), closes
// at once when one of its items is clicked, and after a while when the mouse
// leaves.
TEST(Browser, MenusOpenAndCloseLikeTheEditorShowsThem) {
    Site site(QStringLiteral(PAGELOOM_FIXTURES "/generator/menus.dfm"));
    ASSERT_TRUE(site.result.ok) << site.result.error.toStdString();
    auto* menu = dynamic_cast<TplCustomPanel*>(site.doc.findComponent(QStringLiteral("FileMenu")));
    ASSERT_TRUE(menu);
    const QByteArray script =
        "<script type=\"text/javascript\">(function(){var out=[];"
        "function ev(id,type){var e=document.createEvent('MouseEvents');e.initEvent(type,true,true);document.getElementById(id).dispatchEvent(e);}"
        "function st(){var m=document.getElementById('FileMenu');var r=m.getBoundingClientRect();"
        "return getComputedStyle(m).visibility+' '+r.left+','+r.top+' '+document.getElementById('File').className;}"
        "ev('File','mouseover');out.push(st());"
        "setTimeout(function(){out.push(st());ev('File','mouseout');ev('Open','mouseover');"
        "setTimeout(function(){out.push(st());ev('Open','mouseout');ev('FileMenu','mouseover');"
        "setTimeout(function(){out.push(st());ev('FileMenu','mouseout');ev('Open','mouseover');ev('Open','mousedown');"
        "out.push(st());ev('Open','mouseup');ev('Open','mouseout');ev('File','mouseover');"
        "setTimeout(function(){out.push(st());ev('File','mouseout');"
        "setTimeout(function(){out.push(st());var p=document.createElement('pre');p.id='probe';"
        "p.textContent=out.join('\\n');document.body.appendChild(p);},400);},250);},400);},400);},250);})();</script>";
    const QString result = runProbe(Engine::Chromium, site.result.mainPage, script, QSize(640, 480), 5000);
    ASSERT_FALSE(result.startsWith(QLatin1Char('!'))) << result.toStdString();
    const QString at = QStringLiteral("%1,%2").arg(menu->left()).arg(menu->top());
    const QStringList expected = {
        QStringLiteral("hidden 0,0 File_nm File_ov ov"), // waits for its reaction time
        QStringLiteral("visible ") + at + QStringLiteral(" File_nm File_dn File_ov File_od dn ov od"),
        QStringLiteral("visible ") + at + QStringLiteral(" File_nm File_dn dn"), // on an item
        QStringLiteral("visible ") + at + QStringLiteral(" File_nm File_dn dn"), // on the menu itself
        QStringLiteral("hidden ") + at + QStringLiteral(" File_nm"),             // an item was clicked
        QStringLiteral("visible ") + at + QStringLiteral(" File_nm File_dn File_ov File_od dn ov od"),
        QStringLiteral("hidden ") + at + QStringLiteral(" File_nm"),             // the mouse left
    };
    EXPECT_EQ(result.split(QLatin1Char('\n')).join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
}

// Addresses with apostrophes and backslashes keep the click scripts valid,
// and a button link is a button, not a text field.
TEST(Browser, ClickScriptsOfOddAddressesCompile) {
    QTemporaryDir src;
    const QString path = QDir(src.path()).filePath(QStringLiteral("odd.dfm"));
    auto link = [](const char* name, int top, const char* props) {
        return QByteArray("    object ") + name + ": TplLink\r\n      Left = 10\r\n      Top = " + QByteArray::number(top) +
               "\r\n      Width = 120\r\n      Height = 20\r\n      AutoSizeXY = asNone\r\n      Text = 'Go'\r\n" + props +
               "    end\r\n";
    };
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
            "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
            "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n" +
            link("Apostrophe", 10, "      Layout = ltButton\r\n      Link = 'it''s.html'\r\n") +
            link("Backslash", 40, "      Layout = ltText\r\n      Link = 'a\\''b\\.html'\r\n") +
            link("Window", 70, "      Layout = ltText\r\n      Link = 'q.php?a=\"1\"&b=''2'''\r\n      Target = '_blank'\r\n") +
            "  end\r\nend\r\n");
    f.close();
    Site site(path);
    ASSERT_TRUE(site.result.ok) << site.result.error.toStdString();
    const QByteArray script =
        "<script type=\"text/javascript\">(function(){var out=[];var ids=['Apostrophe','Backslash','Window'];"
        "for(var i=0;i<ids.length;i++){var e=document.getElementById(ids[i]);"
        "out.push(ids[i]+' '+(e.type||e.tagName)+' '+(e.getAttribute('onclick')?typeof e.onclick:'none'));}"
        "var p=document.createElement('pre');p.id='probe';p.textContent=out.join('\\n');document.body.appendChild(p);})();</script>";
    const QString result = runProbe(Engine::Chromium, site.result.mainPage, script, QSize(400, 300));
    ASSERT_FALSE(result.startsWith(QLatin1Char('!'))) << result.toStdString();
    EXPECT_EQ(result.split(QLatin1Char('\n')).join(QLatin1Char('|')).toStdString(),
              "Apostrophe button function|Backslash DIV function|Window DIV function");
}

// Range links step through pages switched by script: forward from the linked
// page and wrapping to it, backward from the far end and wrapping to it.
TEST(Browser, RangeLinksStepForwardAndBackward) {
    QTemporaryDir src;
    const QString path = QDir(src.path()).filePath(QStringLiteral("steps.dfm"));
    auto link = [](const char* name, int left, int range) {
        return QByteArray("      object ") + name + ": TplLink\r\n        Left = " + QByteArray::number(left) +
               "\r\n        Top = 10\r\n        Width = 60\r\n        Height = 20\r\n        AutoSizeXY = asNone\r\n"
               "        Text = 'Step'\r\n        LinkPage = P1\r\n        PageRange = " +
               QByteArray::number(range) + "\r\n      end\r\n";
    };
    QByteArray pages;
    for (const char* name : {"P1", "P2", "P3"})
        pages += QByteArray("        object ") + name +
                 ": TplPage\r\n          Left = 10\r\n          Top = 40\r\n          Width = 200\r\n          Height = 100\r\n"
                 "          AutoSizeXY = asNone\r\n          UseIFrame = False\r\n        end\r\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
            "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
            "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
            "    object Box: TplPanel\r\n      Left = 10\r\n      Top = 10\r\n      Width = 300\r\n      Height = 200\r\n"
            "      AutoSizeXY = asNone\r\n" +
            link("Forward", 10, 2) + link("Backward", 80, -2) +
            "      object Tabs: TplPageControl\r\n        Left = 4\r\n        Top = 4\r\n        Width = 24\r\n"
            "        Height = 24\r\n        ActivePage = P1\r\n        FixedHeight = False\r\n        DynamicNavigation = True\r\n" +
            pages + "      end\r\n    end\r\n  end\r\nend\r\n");
    f.close();
    Site site(path);
    ASSERT_TRUE(site.result.ok) << site.result.error.toStdString();
    const QByteArray script =
        "<script type=\"text/javascript\">(function(){var out=[];"
        "function click(id){var d=document.createEvent('MouseEvents');d.initEvent('mousedown',true,true);"
        "document.getElementById(id).dispatchEvent(d);var u=document.createEvent('MouseEvents');u.initEvent('mouseup',true,true);"
        "document.getElementById(id).dispatchEvent(u);}"
        "function shown(){var s=[];for(var i=1;i<=3;i++)if(getComputedStyle(document.getElementById('P'+i)).display!='none')s.push('P'+i);"
        "return s.join('+');}"
        "var steps=['Backward','Backward','Backward','Backward','Forward','Forward','Forward'];"
        "for(var i=0;i<steps.length;i++){click(steps[i]);out.push(shown());}"
        "var p=document.createElement('pre');p.id='probe';p.textContent=out.join(' ');document.body.appendChild(p);})();</script>";
    const QString result = runProbe(Engine::Chromium, site.result.mainPage, script, QSize(400, 300));
    ASSERT_FALSE(result.startsWith(QLatin1Char('!'))) << result.toStdString();
    // Backward from P1 (the range's first page) wraps to P3; forward from P1.
    EXPECT_EQ(result.toStdString(), "P3 P2 P1 P3 P1 P2 P3");
}

// Form fields show the font the editor draws them with (browsers would give
// them a font of their own, another one in each browser).
TEST(Browser, FormFieldsCarryTheFontTheEditorDrawsThemWith) {
    Site site(QStringLiteral(PAGELOOM_FIXTURES "/forms/form.dfm"));
    ASSERT_TRUE(site.result.ok) << site.result.error.toStdString();
    // The editor's font size of every field, by its name in the page.
    QStringList expected;
    for (const char* name : {"Customer", "Secret", "Blocked", "Color", "Sizes", "Notes"}) {
        auto* e = dynamic_cast<TplCustomPanel*>(site.doc.findComponent(QLatin1String(name)));
        ASSERT_NE(e, nullptr) << name;
        expected << QStringLiteral("%1 %2px").arg(QLatin1String(name)).arg(double(e->FontSizePx()));
    }
    const QByteArray script =
        "<script type=\"text/javascript\">(function(){var out=[];"
        "var names=['Customer','Secret','Blocked','Color','Sizes','Notes'];"
        "for(var i=0;i<names.length;i++){var e=document.getElementsByName(names[i])[0];var s=getComputedStyle(e);"
        "out.push(names[i]+' '+s.fontSize);}"
        "var p=document.createElement('pre');p.id='probe';p.textContent=out.join('|');document.body.appendChild(p);})();</script>";
    const QString result = runProbe(Engine::Chromium, site.result.mainPage, script, QSize(640, 480));
    ASSERT_FALSE(result.startsWith(QLatin1Char('!'))) << result.toStdString();
    EXPECT_EQ(result.toStdString(), expected.join(QLatin1Char('|')).toStdString());
}
