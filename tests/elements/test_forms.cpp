// Form elements and the OLE element: displayed markup, selection and radio
// groups, size snapping, values restored after test mode, the test-mode
// request, and OLE data that survives reading and saving unchanged.
#include "documents/designgeometry.h"
#include "documents/pagecontainer.h"
#include "elements/formsubmit.h"
#include "elements/labellayout.h"
#include "elements/plcheckbox.h"
#include "elements/pledit.h"
#include "elements/plhiddenfield.h"
#include "elements/pllink.h"
#include "elements/plolecontainer.h"
#include "elements/plselect.h"
#include "generator/warnings.h"
#include "platform/opener.h"

#include "../guiapp.h"
#include "qtprint.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

// Tests form elements and the OLE element against a page container. Helpers add elements to a page
// by owner, name and parent, find them by name and class, and build select options with at most
// one selected. The Forms fixture shares one GUI application across the suite and gives each test
// a new container. loadFixture reads form.dfm and fails on any warning line. The tests cover
// displayed markup, selection and radio groups, size snapping, test-mode reset, the tools, the
// submit request built from a form and its opening through a launch hook, and byte-exact OLE data
// across saving and the binary form.
QString fixture(const char* name) { return QStringLiteral(PAGELOOM_FIXTURES "/forms/") + QLatin1String(name); }

// A file that cannot be opened gives an empty array, so the OLE test's non-empty check catches a
// missing fixture before any comparison.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dynamic_cast gives null both for a missing name and for an element of another class, and the
// callers' null checks cover both cases.
template <class T> T* get(const TPageContainer& doc, const char* name) {
    return dynamic_cast<T*>(doc.findComponent(QString::fromLatin1(name)));
}

// Owner and name are set before the parent, so the element already has its name and owner when it
// joins the page.
template <class T> T* add(TPageContainer& doc, TControlBase* parent, const char* name) {
    auto* e = new T;
    e->setOwner(&doc);
    e->setName(QString::fromLatin1(name));
    e->setParent(parent);
    return e;
}

// Each option gets its text, an empty value and no selection. A selected index of -1 (the default)
// leaves every option unselected.
TSelectOptions options(std::initializer_list<const char*> texts, int selected = -1) {
    TSelectOptions out;
    for (const char* t : texts) out.push_back({QString::fromUtf8(t), QString(), false});
    if (selected >= 0) out[std::size_t(selected)].selected = true;
    return out;
}

std::vector<bool> selection(const TplSelect& s) {
    std::vector<bool> out;
    for (const TSelectOption& o : s.items()) out.push_back(o.selected);
    return out;
}

class Forms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_app = pl::test::MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }
    void loadFixture() {
        TWarnings errors;
        doc.loadFromFile(fixture("form.dfm"), errors);
        // Any warning line fails the test, and the message prints the warnings' text.
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    }
    TPageContainer doc;
    static QGuiApplication* s_app;
};
QGuiApplication* Forms::s_app = nullptr;

} // namespace

TEST_F(Forms, DisplayedMarkupFollowsTheValue) {
    TplPage* page = doc.mainPage();
    auto* edit = add<TplEdit>(doc, page, "E");
    // An empty edit still shows one blank, so its line keeps its height.
    EXPECT_EQ(edit->DisplayMarkup(), QStringLiteral(" ")); // an empty field keeps its line
    edit->setText(QStringLiteral("a<b>&'c\r\nd"));
    // The value is kept on one line: "c\r\nd" becomes "c d", with CR turned into a blank and LF
    // removed.
    EXPECT_EQ(edit->value(), QStringLiteral("a<b>&'c d")); // one line: CR a blank, LF gone
    // <, > and & are escaped in the markup; the apostrophe stays as it is.
    EXPECT_EQ(edit->DisplayMarkup(), QStringLiteral("a&lt;b&gt;&amp;'c d"));
    edit->setPassword(true);
    edit->setText(QStringLiteral("abc"));
    // A password field shows one asterisk per character, so "abc" gives three.
    EXPECT_EQ(edit->DisplayMarkup(), QStringLiteral("***"));

    auto* memo = add<TplMemo>(doc, page, "M");
    memo->setText(QStringLiteral("x\r\ny\rz"));
    // A memo turns CRLF and a lone CR into LF each, so "x\r\ny\rz" keeps three lines.
    EXPECT_EQ(memo->value(), QStringLiteral("x\ny\nz"));
    EXPECT_TRUE(memo->WrapsPreformatted());
    memo->setWrap(false);
    EXPECT_FALSE(memo->WrapsPreformatted());

    auto* select = add<TplSelect>(doc, page, "S");
    // A drop-down with no options shows two non-breaking spaces.
    EXPECT_EQ(select->DisplayMarkup(), QStringLiteral("&nbsp;&nbsp;"));
    select->setItems(options({"a", "long option", "", "b'<"}));
    // As a drop-down, only the first option is visible and the others are wrapped in hidden. An
    // empty option shows &nbsp; so it still has width.
    EXPECT_EQ(select->DisplayMarkup(),
              QStringLiteral("<listboxitem>a</listboxitem><listboxitem><hidden>long option</hidden></listboxitem>"
                             "<listboxitem><hidden>&nbsp;</hidden></listboxitem>"
                             "<listboxitem><hidden>b'&lt;</hidden></listboxitem>"));
    select->SelectOption(3);
    // Selecting option 3 moves it to the visible first place, and the former first option follows
    // it as hidden.
    EXPECT_TRUE(select->DisplayMarkup().startsWith(QStringLiteral("<listboxitem>b'&lt;</listboxitem><listboxitem><hidden>a<")));
    select->setSelectType(stList);
    // As a list every option is visible, and the selected one is marked with its own tag.
    EXPECT_EQ(select->DisplayMarkup(), QStringLiteral("<listboxitem>a</listboxitem><listboxitem>long option</listboxitem>"
                                                      "<listboxitem>&nbsp;</listboxitem>"
                                                      "<selectedlistboxitem>b'&lt;</selectedlistboxitem>"));
    // The display-text hook may rewrite each option's text. Here it puts the option's index in
    // front, so "x" at index 0 is shown as "0x".
    select->onGetDisplayText = [](const TplSelect&, int i, QString& t) { t = QString::number(i) + t; };
    select->setItems(options({"x"}));
    EXPECT_EQ(select->DisplayMarkup(), QStringLiteral("<listboxitem>0x</listboxitem>"));

    // The box goes before the text, or after it with taLeftJustify.
    auto* check = add<TplCheckBox>(doc, page, "C");
    check->setText(QStringLiteral("Go"));
    auto adorned = [](const TplCustomLabel& l) {
        QString prefix, text = l.text(), suffix;
        l.AdornText(prefix, text, suffix);
        return prefix + text + suffix;
    };
    EXPECT_EQ(adorned(*check), QStringLiteral("<checkboxnormal/>Go"));
    check->setChecked(true);
    check->setAlignment(taLeftJustify);
    // taLeftJustify moves the box after the text, and checking it changes the box to its down
    // form.
    EXPECT_EQ(adorned(*check), QStringLiteral("Go<checkboxdown/>"));
    auto* radio = add<TplRadioButton>(doc, page, "R");
    radio->setText(QStringLiteral("On"));
    radio->Click();
    EXPECT_EQ(adorned(*radio), QStringLiteral("<radiobuttondown/>On"));
}

TEST_F(Forms, SelectionRulesOfSelects) {
    auto* s = add<TplSelect>(doc, doc.mainPage(), "S");
    TSelectOptions two = options({"a", "b", "c"});
    two[1].selected = two[2].selected = true;
    // Options b and c both arrive selected, but a drop-down keeps only the first selected one, b.
    s->setItems(two); // one select keeps the first selected option only
    EXPECT_EQ(selection(*s), std::vector<bool>({false, true, false}));
    s->setSelectType(stList);
    // The second argument is a control-click. Without Multiple it still leaves only option 0
    // selected.
    s->SelectOption(0, true); // Control-click without Multiple still selects one
    EXPECT_EQ(selection(*s), std::vector<bool>({true, false, false}));
    s->setMultiple(true);
    // With Multiple on, a control-click toggles: option 2 is added, and clicking option 0 again
    // removes it.
    s->SelectOption(2, true);
    EXPECT_EQ(selection(*s), std::vector<bool>({true, false, true}));
    s->SelectOption(0, true);
    EXPECT_EQ(selection(*s), std::vector<bool>({false, false, true}));
    // A plain click always replaces the selection, even with Multiple on.
    s->SelectOption(1);
    EXPECT_EQ(selection(*s), std::vector<bool>({false, true, false}));
    s->SelectNext(1);
    // SelectNext moves from the current option and stops at the last index rather than wrapping.
    s->SelectNext(1); // stays at the last
    EXPECT_EQ(selection(*s), std::vector<bool>({false, false, true}));
    s->SelectNext(-1);
    EXPECT_EQ(selection(*s), std::vector<bool>({false, true, false}));
    // Leaving Multiple keeps one selection.
    s->setItems(two);
    s->setMultiple(false);
    EXPECT_EQ(selection(*s), std::vector<bool>({false, true, false}));
}

TEST_F(Forms, RadioButtonsFormGroupsByParent) {
    TplPage* page = doc.mainPage();
    auto* p1 = add<TplPanel>(doc, page, "P1");
    auto* p2 = add<TplPanel>(doc, page, "P2");
    auto* a = add<TplRadioButton>(doc, p1, "A");
    auto* b = add<TplRadioButton>(doc, p1, "B");
    auto* check = add<TplCheckBox>(doc, p1, "Box");
    auto* c = add<TplRadioButton>(doc, p2, "C");
    check->setChecked(true);
    a->Click();
    // A and C are in different panels, so both stay checked after being clicked.
    c->Click();
    EXPECT_TRUE(a->checked());
    EXPECT_TRUE(c->checked()); // another panel: another group
    // Clicking B clears A, its sibling in P1, but not C in P2, nor the check box in the same
    // panel.
    b->Click();
    EXPECT_FALSE(a->checked());
    EXPECT_TRUE(b->checked());
    EXPECT_TRUE(c->checked());
    EXPECT_TRUE(check->checked()); // check boxes are no group
    // Clicking a check box toggles it, so a second click unchecks it.
    check->Click();
    EXPECT_FALSE(check->checked());
}

TEST_F(Forms, SnapToUnitRoundsToTheNearestCount) {
    struct Case {
        // Worked rows, with size = insets + units × count. Unit 10 and insets 4 with size 29 leave
        // 25, that is 2.5 units, which gives 3 and size 34. Size 28 leaves 2.4 units, which gives
        // 2 and size 24. Unit 7 with size 121 is 17.29 units, which gives 17 and size 119. Unit 0
        // returns count 0 and leaves the size as it was.
        int unit, insets, size, count, snapped;
    } cases[] = {{10, 4, 4 + 25, 3, 34}, {10, 4, 4 + 24, 2, 24}, {10, 4, 4, 0, 4}, {7, 0, 121, 17, 119}, {0, 4, 50, 0, 50}};
    for (const Case& c : cases) {
        int size = c.size;
        EXPECT_EQ(SnapToUnit(c.unit, c.insets, size), c.count) << c.unit << " " << c.size;
        EXPECT_EQ(size, c.snapped) << c.unit << " " << c.size;
    }
}

TEST_F(Forms, AutomaticSizesSnapToLinesAndColumns) {
    // Character sizes come from real font metrics, so the test stops at once if no text can be
    // measured.
    ASSERT_TRUE(CanMeasureText());
    TplPage* page = doc.mainPage();
    auto* edit = add<TplEdit>(doc, page, "E");
    edit->AdjustSize();
    const QSize u = TextUnits(*edit);
    ASSERT_GT(u.width(), 0);
    // inset(1) and inset(2) are the top and bottom pair, and inset(3) and inset(4) the left and
    // right pair. The same indices are used for the content rectangles below.
    const int insH = edit->inset(3) + edit->inset(4), insV = edit->inset(1) + edit->inset(2);
    EXPECT_EQ(edit->width(), 121); // width is not automatic
    EXPECT_EQ(edit->height(), u.height() + insV);
    // The column count of the fixed 121-pixel width is rounded to the nearest whole count. Adding
    // half a unit before the integer division does that.
    EXPECT_EQ(edit->ColumnCount(), (121 + u.width() / 2 - insH) / u.width());
    EXPECT_EQ(edit->RowCount(), 0);
    edit->SetAutoSizeXY(asXY);
    edit->AdjustSize();
    // With automatic size on both axes, the width minus the horizontal insets becomes a whole
    // number of columns.
    EXPECT_EQ((edit->width() - insH) % u.width(), 0);

    auto* memo = add<TplMemo>(doc, page, "M");
    memo->SetAutoSizeXY(asXY);
    memo->AdjustSize();
    const int mInsV = memo->inset(1) + memo->inset(2);
    const QSize mu = TextUnits(*memo);
    // An automatic memo's height is a whole number of text lines, and RowCount reports that
    // number.
    EXPECT_EQ((memo->height() - mInsV) % mu.height(), 0);
    EXPECT_EQ(memo->RowCount(), (memo->height() - mInsV) / mu.height());
    EXPECT_GT(memo->ColumnCount(), 0);

    // A drop-down is as wide as its widest option while it shows the first.
    auto* wide = add<TplSelect>(doc, page, "Wide");
    auto* lone = add<TplSelect>(doc, page, "Lone");
    auto* shortOne = add<TplSelect>(doc, page, "Short");
    for (TplSelect* s : {wide, lone, shortOne}) s->SetAutoSizeXY(asXY);
    wide->setItems(options({"a", "long option", "b"}));
    lone->setItems(options({"long option"}));
    shortOne->setItems(options({"a"}));
    for (TplSelect* s : {wide, lone, shortOne}) s->AdjustSize();
    EXPECT_EQ(wide->width(), lone->width());
    EXPECT_LT(shortOne->width(), wide->width());
    EXPECT_EQ(wide->height(), shortOne->height()); // one line
    // A list is four lines high after switching, and its options are found by position.
    wide->setSelectType(stList);
    // Switching to a list resizes it at once to four lines plus the vertical insets, without
    // another AdjustSize.
    EXPECT_EQ(wide->height(), 4 * TextUnits(*wide).height() + wide->inset(1) + wide->inset(2));
    // Automatic sizing is turned off before the probes.
    wide->SetAutoSizeXY(asNone);
    // One line's height is taken as a third of the three options' total text height. Each probe is
    // placed at the middle of a line, just inside the top-left inset.
    const int line = wide->TextSize(UnboundedWidth).height() / 3;
    const QPoint inside(wide->inset(3) + 2, wide->inset(1));
    EXPECT_EQ(wide->OptionAt(inside + QPoint(0, line / 2)), 0);
    EXPECT_EQ(wide->OptionAt(inside + QPoint(0, line + line / 2)), 1);
    EXPECT_EQ(wide->OptionAt(inside + QPoint(0, 2 * line + line / 2)), 2);
    // A point outside the element maps to no option, -1.
    EXPECT_EQ(wide->OptionAt(QPoint(-5, -5)), -1);

    // The file field's button counts into its natural width.
    auto* file = add<TplFileField>(doc, page, "F");
    file->AdjustSize();
    const QRect button = file->BrowseButtonRect();
    // The browse button is wider than its own label, so it has room for padding.
    EXPECT_GT(button.width(), QFontMetrics(ElementFont(*file)).horizontalAdvance(TplFileField::BrowseButtonText()));
    EXPECT_EQ(button.right(), file->width() - file->inset(4) - 1);
    // What is left after the insets, the button and a 4-pixel gap is a whole number of columns.
    // This shows that the button counts in the natural width.
    EXPECT_EQ((file->width() - file->inset(3) - file->inset(4) - button.width() - 4) % TextUnits(*file).width(), 0);
}

// A build holds one layout pass from reading to generating. Elements made
// and read inside it must come out as they do alone: a constructor resolves
// insets before its kind is complete (the file field's template), and what it
// found then may not be kept.
TEST_F(Forms, ReadingInsideALayoutPassGivesTheSameBoxes) {
    // The document read outside any pass is the reference. The copy in held is read while a pass
    // is open.
    loadFixture();
    TPageContainer held;
    {
        // The pass lives only until the closing brace, so the boxes are compared after it has
        // ended.
        const TplCustomPanel::LayoutPass pass;
        TWarnings errors;
        held.loadFromFile(fixture("form.dfm"), errors);
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    }
    for (const char* name : {"Upload", "Customer", "Notes", "Color", "Blocked"}) {
        auto* alone = get<TplCustomPanel>(doc, name);
        auto* inPass = get<TplCustomPanel>(held, name);
        ASSERT_TRUE(alone && inPass) << name;
        EXPECT_EQ(inPass->boundsRect(), alone->boundsRect()) << name;
    }
    const int madeAlone = TplFileField().width();
    // This pass stays open until the end of the test. A file field made inside it must be as wide
    // as one made outside.
    const TplCustomPanel::LayoutPass pass;
    EXPECT_EQ(TplFileField().width(), madeAlone);
}

TEST_F(Forms, FixtureReadsAndTestModeNeverChangesTheDocument) {
    loadFixture();
    auto* customer = get<TplEdit>(doc, "Customer");
    auto* notes = get<TplMemo>(doc, "Notes");
    auto* color = get<TplSelect>(doc, "Color");
    auto* sizes = get<TplSelect>(doc, "Sizes");
    auto* terms = get<TplCheckBox>(doc, "Terms");
    auto* slow = get<TplRadioButton>(doc, "Slow");
    auto* fast = get<TplRadioButton>(doc, "Fast");
    ASSERT_TRUE(customer && notes && color && sizes && terms && slow && fast);
    // The fixture's values survive reading: quotes, apostrophes, & and a non-ASCII letter in the
    // edit, and a newline, & and angle brackets in the memo.
    EXPECT_EQ(customer->value(), QStringLiteral("Tom & \"Jerry\" 'n' Caf\u00e9"));
    EXPECT_EQ(notes->value(), QStringLiteral("line one\nline two & <three>"));
    EXPECT_EQ(color->items().size(), 3u);
    EXPECT_EQ(color->items()[0].value, QStringLiteral("r\"1"));
    EXPECT_EQ(selection(*sizes), std::vector<bool>({false, true, true}));
    // The saved text is the snapshot that test mode must never change.
    const std::string saved = doc.toText();

    // Test mode starts: the values now are the ones a reset returns to.
    CaptureInitialValues(doc);
    // TypeText and Backspace return true when the field takes the edit. Each step here changes a
    // different element before the reset.
    EXPECT_TRUE(customer->TypeText(QStringLiteral("!")));
    EXPECT_TRUE(notes->Backspace());
    color->SelectOption(0);
    sizes->SelectOption(0, true);
    terms->Click();
    slow->Click();
    EXPECT_FALSE(fast->checked());
    auto* form = EnclosingForm(customer);
    ASSERT_NE(form, nullptr);
    auto* clear = get<TplLink>(doc, "Clear");
    // The Clear link counts as a reset button and not as a submit button.
    ASSERT_TRUE(IsResetButton(*clear));
    EXPECT_FALSE(IsSubmitButton(*clear));
    ResetForm(*form);
    // After the reset every element is back to its captured value, so the saved text is the same
    // as before test mode. Fast is checked again because the reset undid Slow's click.
    EXPECT_EQ(doc.toText(), saved);
    EXPECT_TRUE(fast->checked());

    // A read-only field takes no typing.
    customer->setReadOnly(true);
    // A read-only field refuses typing, and TypeText reports that by returning false.
    EXPECT_FALSE(customer->TypeText(QStringLiteral("x")));
    // Saving and reading again gives the same document.
    TPageContainer again;
    TWarnings errors;
    again.loadFromBytes(QByteArray::fromStdString(saved), errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    // Reading the saved text again and saving it must give the same text.
    EXPECT_EQ(again.toText(), saved);
}

TEST_F(Forms, EveryFormToolMakesASensibleElement) {
    struct Expect {
        const char* tool;
        const char* cls;
        // A width of 0 leaves the width unchecked; every element is still checked for a positive
        // size.
        int width; // 0: not checked
    } expects[] = {{"Form", "TplHTMLForm", 0},          {"Edit", "TplEdit", 121},
                   {"Memo", "TplMemo", 185},            {"ComboBox", "TplSelect", 0},
                   {"ListBox", "TplSelect", 0},         {"FileField", "TplFileField", 0},
                   {"CheckBox", "TplCheckBox", 0},      {"RadioButton", "TplRadioButton", 0},
                   {"HiddenField", "TplHiddenField", 24}, {"OleContainer", "TplOleContainer", 226}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.tool);
        const TInsertTool* tool = FindTool(QString::fromLatin1(e.tool));
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->available);
        // CreateFromTool names each element after its tool with a number. The lookups below expect
        // Memo1 and HiddenField1 as the first of their kind.
        TplCustomPanel* made = CreateFromTool(*tool, doc);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->className(), std::string_view(e.cls));
        made->setParent(doc.mainPage());
        made->AdjustSize();
        if (e.width) {
            EXPECT_EQ(made->width(), e.width);
        }
        EXPECT_GT(made->width(), 0);
        EXPECT_GT(made->height(), 0);
    }
    auto* memo = dynamic_cast<TplMemo*>(doc.findComponent(QStringLiteral("Memo1")));
    ASSERT_NE(memo, nullptr);
    // A new memo is 185 by 89 and a hidden field 24 by 24.
    EXPECT_EQ(memo->height(), 89);
    auto* hidden = dynamic_cast<TplHiddenField*>(doc.findComponent(QStringLiteral("HiddenField1")));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->height(), 24);
}

// ---- the test-mode request

TEST_F(Forms, UrlEncodeValueEncodesAsBrowsersDo) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a&b c", "a%26b+c"},        {"AZaz09*-._", "AZaz09*-._"}, {"~!'()", "%7E%21%27%28%29"},
                 {"x=y?z/#%+", "x%3Dy%3Fz%2F%23%25%2B"}, {"\xc3\xa9\xe2\x82\xac", "%C3%A9%E2%82%AC"},
                 {"\r\n\"<>", "%0D%0A%22%3C%3E"}};
    for (const Case& c : cases) EXPECT_EQ(UrlEncodeValue(QString::fromUtf8(c.in)), QByteArray(c.out)) << c.in;
}

TEST_F(Forms, SubmitSendsWhatTheGeneratedFormSends) {
    loadFixture();
    auto* send = get<TplLink>(doc, "Send");
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(IsSubmitButton(*send));
    TSubmitRequest r = BuildSubmitRequest(*send);
    // If the request is not valid, its reason is printed.
    ASSERT_TRUE(r.valid) << r.reason.toStdString();
    EXPECT_EQ(r.method, QStringLiteral("GET"));
    EXPECT_EQ(r.target, QStringLiteral("_blank"));
    // Reading order as the generated page has it, not stacking order (the
    // text area is the first child); the disabled field is left out; a file
    // field sends its file's name only in an address.
    const QByteArray query =
        "Customer=Tom+%26+%22Jerry%22+%27n%27+Caf%C3%A9&Ticket=a%26b+c&Secret=abc&Color=Green+%26+%3CBlue%3E&Sizes=M"
        "&Sizes=large&Subscribe=yes&Terms=true&Delivery=Fast&Notes=line+one%0D%0Aline+two+%26+%3Cthree%3E&Upload=";
    // For GET the form data replaces the action's own query: the later POST keeps "?old=1" in its
    // url, but this address has only the form data after "?".
    EXPECT_EQ(r.address.toStdString(), ("http://example.com/send?" + query).toStdString());

    // POST: the same data as the body; with a file to upload, multipart.
    auto* form = EnclosingForm(send);
    form->setMethod(fmtPost);
    QTemporaryDir dir;
    const QString upload = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(upload);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello\n");
    }
    get<TplFileField>(doc, "Upload")->setText(upload);
    // An empty base URL and a fixed boundary "XYZ" make the multipart body predictable.
    r = BuildSubmitRequest(*send, QUrl(), "XYZ");
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.url.toString(), QStringLiteral("http://example.com/send?old=1"));
    EXPECT_EQ(r.contentType, QStringLiteral("multipart/form-data; boundary=XYZ"));
    // Multipart parts carry the raw UTF-8 text with CRLF line ends, not URL escapes.
    EXPECT_TRUE(r.body.startsWith("--XYZ\r\nContent-Disposition: form-data; name=\"Customer\"\r\n\r\nTom & \"Jerry\" 'n' Caf\xc3\xa9\r\n"));
    // The memo's LF line ends are sent as CRLF, both here and as %0D%0A in the query.
    EXPECT_TRUE(r.body.contains("name=\"Notes\"\r\n\r\nline one\r\nline two & <three>\r\n"));
    // The file part comes last. It names only the file's base name, carries its contents as
    // octet-stream, and is followed by the closing boundary.
    EXPECT_TRUE(r.body.endsWith("--XYZ\r\nContent-Disposition: form-data; name=\"Upload\"; filename=\"notes.txt\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\nhello\n\r\n--XYZ--\r\n"));
    // With the file field removed there is nothing to upload, so the body is URL-encoded. It
    // equals the GET query without its trailing empty "&Upload=" pair.
    delete get<TplFileField>(doc, "Upload");
    r = BuildSubmitRequest(*send);
    EXPECT_EQ(r.contentType, QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(r.body.toStdString(), query.left(query.size() - int(qstrlen("&Upload="))).toStdString());

    // The form's address counts, as in the browser, whatever the button links to;
    // a relative one is resolved; a script address sends nothing.
    ASSERT_EQ(EnclosingForm(send), form);
    send->setLink(QStringLiteral("elsewhere.php"));
    form->setAction(QStringLiteral("post.php"));
    r = BuildSubmitRequest(*send, QUrl(QStringLiteral("http://127.0.0.1:8000/site/index.html")));
    // "post.php" is resolved against the base page's directory, and the button's own link is
    // ignored.
    EXPECT_EQ(r.url.toString(), QStringLiteral("http://127.0.0.1:8000/site/post.php"));
    form->setAction(QStringLiteral("JavaScript:alert(1)"));
    r = BuildSubmitRequest(*send);
    EXPECT_FALSE(r.valid);
    QString error;
    // An invalid request opens nothing and fills in the error text.
    EXPECT_FALSE(OpenSubmitRequest(r, QString(), error));
    EXPECT_FALSE(error.isEmpty());

    // The address keeps the exact escapes (a URL class would turn %7E into "~").
    form->setAction(QStringLiteral("http://example.com/send?old=1"));
    form->setMethod(fmtGet);
    get<TplEdit>(doc, "Customer")->TypeText(QStringLiteral("~"));
    // Typing "~" appends to the customer's value, and the address must keep it as %7E.
    EXPECT_TRUE(BuildSubmitRequest(*send).address.contains("Caf%C3%A9%7E&Ticket=")) << BuildSubmitRequest(*send).address.toStdString();
}

TEST_F(Forms, OpeningAGetGoesThroughTheSafeOpener) {
    loadFixture();
    QStringList started;
    // The hook records each launch as "program|arguments" and reports success, so no program is
    // started.
    SetLaunchHook([&](const QString& program, const QStringList& args, QString&) {
        started << program + QLatin1Char('|') + args.join(QLatin1Char(' '));
        return true;
    });
    auto* send = get<TplLink>(doc, "Send");
    QString error;
    EXPECT_TRUE(OpenSubmitRequest(BuildSubmitRequest(*send), QString(), error)) << error.toStdString();
    ASSERT_EQ(started.size(), 1);
    // A GET request is launched once, with the form's address and query in its arguments.
    EXPECT_TRUE(started[0].contains(QLatin1String("http://example.com/send?Customer=Tom+%26")));
    // A POST is handed back to the caller.
    EnclosingForm(send)->setMethod(fmtPost);
    // OpenSubmitRequest returns false for a POST and launches nothing; the caller sends it.
    EXPECT_FALSE(OpenSubmitRequest(BuildSubmitRequest(*send), QString(), error));
    EXPECT_EQ(started.size(), 1);
    // A form whose address the opener refuses opens nothing.
    EnclosingForm(send)->setMethod(fmtGet);
    // A file address is refused: nothing is launched and the call returns false.
    EnclosingForm(send)->setAction(QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(OpenSubmitRequest(BuildSubmitRequest(*send), QString(), error));
    EXPECT_EQ(started.size(), 1);
    // The hook is cleared so later tests launch through the normal path again.
    SetLaunchHook({});
}

// ---- OLE

TEST_F(Forms, OleDataSurvivesReadingAndSavingUnchanged) {
    const QByteArray original = bytes(fixture("ole.dfm"));
    ASSERT_FALSE(original.isEmpty());
    TWarnings errors;
    doc.loadFromBytes(original, errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    auto* ole = get<TplOleContainer>(doc, "Sheet");
    ASSERT_NE(ole, nullptr);
    ASSERT_TRUE(ole->hasObject());
    // The first stored entry is named "Data" and holds 40 bytes. The saving checks below depend on
    // these exact bytes.
    EXPECT_EQ(ole->storedData().front().first, "Data");
    EXPECT_EQ(ole->storedData().front().second.size(), 40u);
    EXPECT_FALSE(ole->transparentWhite());
    EXPECT_EQ(ole->usage(), ouGraphic);
    EXPECT_TRUE(ole->AlwaysRaster());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ole.dfm"));
    doc.saveToFile(path);
    // Saving must give the fixture back byte for byte.
    EXPECT_EQ(bytes(path), original);
    // The binary form (clipboard, undo) keeps it too.
    TPageContainer copy;
    // The true flags select the binary form for writing and reading. The stored entries must match
    // the original element's.
    copy.loadFromBytes(QByteArray::fromStdString(doc.toBinary(true)), errors, true);
    EXPECT_EQ(get<TplOleContainer>(copy, "Sheet")->storedData(), ole->storedData());

    // The placeholder fills the element; the object's commands are unavailable.
    EXPECT_FALSE(TplOleContainer::ObjectCommandsAvailable());
    EXPECT_FALSE(TplOleContainer::UnavailableReason().isEmpty());
    QImage image(ole->width(), ole->height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        ole->PaintContent(p);
    }
    const QRect content(ole->inset(3), ole->inset(1), ole->width() - ole->inset(3) - ole->inset(4),
                        ole->height() - ole->inset(1) - ole->inset(2));
    // The placeholder must paint both the content's centre and a point 3 pixels inside its
    // top-left corner, so it fills the whole area and not just a mark.
    EXPECT_NE(image.pixel(content.center()), 0u);
    EXPECT_NE(image.pixel(content.topLeft() + QPoint(3, 3)), 0u);
}
