// Forms in generated pages: a golden page for the form fixture, and the
// computed properties that reach the object tree. Refresh the golden page
// after an intended change with
//   PAGELOOM_UPDATE_GOLDEN=1 build/tests/test_generator --gtest_filter='FormEmit*'
// and review the diff.
#include "documents/pagecontainer.h"
#include "elements/plcheckbox.h"
#include "elements/pledit.h"
#include "elements/plselect.h"
#include "generator/driver.h"
#include "generator/formemit.h"
#include "generator/gentree.h"
#include "generator/snapshot.h"
#include "generator/warnings.h"

#include "../guiapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace pl;

namespace {

QString fixture(const QString& name) { return QStringLiteral(PAGELOOM_FIXTURES "/forms/") + name; }

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FormEmit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_app = pl::test::MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }
    void SetUp() override {
        TWarnings errors;
        doc.loadFromFile(fixture(QStringLiteral("form.dfm")), errors);
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    }
    QByteArray generate(bool compact = false) {
        GenerationOptions o;
        o.outputFolder = out.path();
        o.compact = compact;
        const GenerationResult r = Generate(doc, o);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return bytes(out.filePath(QStringLiteral("index.html")));
    }
    const GenNode* node(const GenNode& root, const QString& name) { return root.find(name); }
    TPageContainer doc;
    QTemporaryDir out;
    static QGuiApplication* s_app;
};
QGuiApplication* FormEmit::s_app = nullptr;

} // namespace

TEST_F(FormEmit, GoldenPage) {
    const QByteArray actual = generate();
    ASSERT_FALSE(actual.isEmpty());
    const QString golden = fixture(QStringLiteral("form.readable/index.html"));
    if (qEnvironmentVariableIsSet("PAGELOOM_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(golden).absolutePath());
        QFile g(golden);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(actual);
        return;
    }
    EXPECT_EQ(actual.toStdString(), bytes(golden).toStdString());
}

TEST_F(FormEmit, FieldsCarryTheirHtml) {
    const QString page = QString::fromUtf8(generate());
    auto has = [&](const QString& s) {
        EXPECT_TRUE(page.contains(s)) << s.toStdString();
    };
    // Options with escaped values and texts, the selected one marked.
    has(QStringLiteral("<option value=\"r&quot;1\">Red</option><option selected=\"selected\">Green &amp; &lt;Blue&gt;</option>"
                       "<option>Caf&#xE9;  au   lait</option>"));
    has(QStringLiteral("multiple=\"multiple\""));
    // A field's text is a value, escaped; a password field keeps its type.
    has(QStringLiteral("value=\"Tom &amp; &quot;Jerry&quot; 'n' Caf&#xE9;\""));
    has(QStringLiteral("type=\"password\""));
    has(QStringLiteral("line one\r\nline two &amp; &lt;three&gt;</textarea>"));
    // Check boxes: the label names the input, which carries the id; the text
    // of a left-justified one comes first.
    has(QStringLiteral("<input type=\"checkbox\" id=\"Subscribe\" name=\"Subscribe\" value=\"yes\" checked=\"checked\""));
    has(QStringLiteral("I <b>agree</b><input type=\"checkbox\" id=\"Terms\" name=\"Terms\" value=\"true\" checked=\"checked\""));
    has(QStringLiteral("<input type=\"radio\" id=\"Slow\" name=\"Delivery\" value=\"slow\""));
    has(QStringLiteral("style=\"vertical-align:baseline; margin-bottom:0px\"/>"));
    has(QStringLiteral("name=\"Ticket\" type=\"hidden\" value=\"a&amp;b c\""));
    // The form: multipart because of the file field; the file field
    // publishes no path; the disabled field is disabled.
    has(QStringLiteral("<form name=\"Order\" enctype=\"multipart/form-data\" accept-charset=\"UTF-8\" "
                       "action=\"http://example.com/send?old=1\" target=\"_blank\""));
    has(QStringLiteral("name=\"Upload\" tabindex="));
    EXPECT_FALSE(page.contains(QStringLiteral("name=\"Upload\" type=\"file\" value")));
    has(QStringLiteral("disabled=\"disabled\""));
    // A reset button drawn as a link resets its form by script.
    has(QStringLiteral("href=\"javascript:document.Order.reset()\""));
}

TEST_F(FormEmit, TabIndexFollowsReadingOrder) {
    const QString page = QString::fromUtf8(generate());
    // Fields in the order the page lists them, numbered 900, 1800, ...
    std::vector<std::pair<qsizetype, int>> found;
    qsizetype at = 0;
    while ((at = page.indexOf(QStringLiteral("tabindex=\""), at)) >= 0) {
        at += 10;
        found.emplace_back(at, page.mid(at, page.indexOf(QLatin1Char('"'), at) - at).toInt());
    }
    ASSERT_EQ(found.size(), 11u); // every field but the hidden one
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].second, int(900 * (i + 1)));
    // The text area lies first in stacking order but low on the page.
    EXPECT_GT(page.indexOf(QStringLiteral("<textarea")), page.indexOf(QStringLiteral("id=\"Subscribe\"")));
}

TEST_F(FormEmit, ComputedPropertiesReachTheTree) {
    auto* memo = dynamic_cast<TplMemo*>(doc.findComponent(QStringLiteral("Notes")));
    auto* sizes = dynamic_cast<TplSelect*>(doc.findComponent(QStringLiteral("Sizes")));
    ASSERT_TRUE(memo && sizes);
    const std::unique_ptr<GenNode> root = BuildGenTree(TakeSnapshot(doc));
    const GenNode* notes = node(*root, QStringLiteral("Notes"));
    const GenNode* list = node(*root, QStringLiteral("Sizes"));
    const GenNode* color = node(*root, QStringLiteral("Color"));
    const GenNode* edit = node(*root, QStringLiteral("Customer"));
    const GenNode* form = node(*root, QStringLiteral("Order"));
    ASSERT_TRUE(notes && list && color && edit && form);
    EXPECT_EQ(notes->prop(QStringLiteral("Rows")).toInt(), memo->RowCount());
    EXPECT_GT(memo->RowCount(), 1);
    EXPECT_EQ(notes->prop(QStringLiteral("Columns")).toInt(), memo->ColumnCount());
    EXPECT_EQ(list->prop(QStringLiteral("Rows")).toInt(), sizes->RowCount());
    EXPECT_FALSE(list->has(QStringLiteral("Columns"))); // a select is as wide as its options
    EXPECT_FALSE(color->has(QStringLiteral("Rows")));    // a drop-down has one line
    EXPECT_TRUE(edit->has(QStringLiteral("Columns")));
    EXPECT_FALSE(edit->has(QStringLiteral("Rows")));
    EXPECT_TRUE(form->is(QStringLiteral("FileUpload"), QStringLiteral("True")));
    EXPECT_TRUE(color->has(QStringLiteral("HTMLOptions")));
    // Computed properties never reach the saved document.
    const QString saved = QString::fromStdString(doc.toText());
    for (const char* p : {"Rows", "Columns", "HTMLOptions", "FileUpload", "TabOrder"})
        EXPECT_FALSE(saved.contains(QLatin1String(p) + QStringLiteral(" ="))) << p;
}

TEST_F(FormEmit, OleIsAPlainBoxWithoutTheAuthorsPath) {
    TWarnings errors;
    TPageContainer ole;
    ole.loadFromFile(fixture(QStringLiteral("ole.dfm")), errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    GenerationOptions o;
    o.outputFolder = out.path();
    ASSERT_TRUE(Generate(ole, o).ok);
    const QByteArray page = bytes(out.filePath(QStringLiteral("index.html")));
    EXPECT_TRUE(page.contains("<div id=\"Sheet\""));
    EXPECT_FALSE(page.contains("<embed"));
    EXPECT_FALSE(page.contains("file:///"));
}

// Form control rules come with a control's tag and only then: "<input",
// "<button", "<select" or "<textarea" followed by a blank, ">" or "/".
TEST(FormRules, ControlRulesFollowAControlTag) {
    const struct {
        const char* body;
        bool rules;
    } cases[] = {
        {"<input type=\"text\"/>", true},
        {"<p><button>Go</button></p>", true},
        {"<select/>", true},
        {"x<textarea>y</textarea>", true},
        {"<b>input</b> <inputs> <button-like> <Select >", false},
        {"<texta", false},
        {"<", false},
        {"", false},
        {"<div>a &lt;input b</div>", false},
        {"<<input>", true},
        {"<input", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!FormControlRules(QString::fromLatin1(c.body), QString()).isEmpty(), c.rules) << c.body;
}
