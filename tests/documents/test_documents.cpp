// Reading and writing whole documents through the element model.
#include "documents/myreader.h"
#include "documents/pagecontainer.h"
#include "elements/pllink.h"
#include "elements/pllabel.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "model/resolve.h"
#include "stream/objectstream.h"
#include "../guiapp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

QString fixture(const char* name) { return QStringLiteral(PAGELOOM_FIXTURES "/documents/") + QString::fromLatin1(name); }

QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

struct Loaded {
    std::unique_ptr<TPageContainer> doc = std::make_unique<TPageContainer>();
    TWarnings errors;
};

Loaded load(const QString& path) {
    Loaded l;
    l.doc->loadFromFile(path, l.errors);
    return l;
}

TplCustomPanel* element(TPageContainer& doc, const char* name) {
    return dynamic_cast<TplCustomPanel*>(doc.findComponent(QString::fromLatin1(name)));
}

} // namespace

// Documents written by this program come back byte for byte, from the text
// form and from the resource form alike.
TEST(DocumentRoundTrip, FixturesWrittenByThisProgramAreStable) {
    for (const char* name : {"minimal.dfm", "styles.dfm", "nested.dfm", "strings.dfm"}) {
        SCOPED_TRACE(name);
        const QByteArray original = readFile(fixture(name));
        Loaded l = load(fixture(name));
        EXPECT_EQ(l.errors.lineCount(), 0) << l.errors.text().toStdString();
        EXPECT_EQ(l.doc->toText(), original.toStdString());
    }
}

TEST(DocumentRoundTrip, ResourceFormReadsLikeItsText) {
    Loaded text = load(fixture("styles.dfm"));
    Loaded resource = load(fixture("styles-resource.dfm"));
    EXPECT_EQ(resource.errors.lineCount(), 0);
    EXPECT_EQ(resource.doc->toText(), text.doc->toText());
}

TEST(DocumentRoundTrip, NewDocumentHasOneRootPageNamedIndex) {
    TPageContainer doc;
    const std::string text = doc.toText();
    EXPECT_EQ(text.rfind("object PageContainer1: TPageContainer1\r\n", 0), 0u);
    // The content starts right after the mark, with the page.
    EXPECT_NE(text.find("  MarkContentBegin = True\r\n  object index: TplPage\r\n"), std::string::npos);
    ASSERT_NE(doc.mainPage(), nullptr);
    EXPECT_EQ(doc.mainPage()->align(), alClient);

    TPageContainer again;
    TWarnings errors;
    again.loadFromBytes(QByteArray::fromStdString(text), errors);
    EXPECT_EQ(errors.lineCount(), 0);
    EXPECT_EQ(again.toText(), text);
}

TEST(DocumentRoundTrip, ValuesReachTheModel) {
    Loaded l = load(fixture("styles.dfm"));
    TplCustomPanel* p = element(*l.doc, "Styled1");
    ASSERT_NE(p, nullptr);
    const TStyle* s = p->style();
    EXPECT_EQ(s->border(0)->color(), CSSColorTransparent); // written as -12228727
    EXPECT_EQ(s->border(0)->borderStyle(), cbsDotted);
    EXPECT_EQ(s->padding(3), 1); // PaddingLeft
    EXPECT_EQ(s->margin(3), QStringLiteral("-5"));
    EXPECT_EQ(s->fontWeight(), cfw600);
    EXPECT_EQ(s->textDecoration(), (TCSSTextDecorations{ctdUnderline, ctdOverline}));
    EXPECT_EQ(s->zIndex(), -3);
    EXPECT_EQ(s->effects()->outerShadow()->degree(), 45);
    EXPECT_EQ(s->borderRadius()->corner(1), QStringLiteral("5 8"));
    EXPECT_EQ(s->backgroundImage()->path(), QStringLiteral("images\\back.png"));
    EXPECT_EQ(p->anchors(), anchorBit(akLeft) | anchorBit(akTop) | anchorBit(akRight));
    EXPECT_EQ(p->right(), 12);
    EXPECT_FALSE(p->visible());
    TplCustomPanel* e = element(*l.doc, "Embedded1");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->style()->backgroundImage()->pictureData().size(), 40);

    Loaded strings = load(fixture("strings.dfm"));
    auto* page = strings.doc->mainPage();
    EXPECT_EQ(page->metaAuthor(), QString::fromUtf8("Ann Анна Smith"));
    EXPECT_EQ(page->metaDescription(), QString::fromUtf8("café"));
    EXPECT_EQ(page->forwardingURL(), QString::fromUtf8("http://example.org/café"));
    EXPECT_EQ(page->htmlHead(), QStringLiteral("<meta name='a'>\r\n<script>x()</script>"));
    EXPECT_EQ(page->title().size(), 65);
}

// Recoverable problems are listed, in order, and reading goes on.
TEST(DocumentReading, CollectsRecoverableErrors) {
    struct Case {
        const char* file;
        QStringList lines;
    };
    const Case cases[] = {
        {"unknown.dfm", {"Unknown object type TplGadget"}},
        {"badenum.dfm",
         {"Error reading Panel1.Style.FontSize: \"10PX\" is not a valid value",
          "Error reading Panel1.Visible: Invalid property value",
          "Error reading Panel1.Anchors: Invalid property value",
          "Error reading Panel1.Frobnicate: Property Frobnicate does not exist",
          "Error reading Panel1.Style.Nothing.Width: Property Nothing does not exist",
          // Identifiers of no member are listed after the whole tree is read.
          "Error reading Panel1/Style: Invalid property value",
          "Error reading Panel1/AutoSizeXY: Invalid property value",
          "Error reading Panel1/Align: Invalid property value"}},
        {"collections.dfm",
         {"Error reading Panel1.Items: Property Items does not exist",
          "Error reading Panel1.Lines.Strings: Property Lines does not exist",
          "Error reading Panel1.Blob: Property Blob does not exist",
          "Error reading Panel1.Ratio: Property Ratio does not exist",
          "Error reading Panel1.Small: Property Small does not exist",
          "Error reading Panel1.Money: Property Money does not exist",
          "Error reading Panel1.When: Property When does not exist",
          "Error reading Panel1.Big: Property Big does not exist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Loaded l = load(fixture(c.file));
        EXPECT_EQ(l.errors.lines(), c.lines);
    }
}

TEST(DocumentReading, UnknownClassKeepsPropertiesAndChildren) {
    Loaded l = load(fixture("unknown.dfm"));
    TplCustomPanel* gadget = element(*l.doc, "Gadget1");
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(gadget->className(), "TplPanel");
    EXPECT_EQ(gadget->width(), 200);
    ASSERT_EQ(gadget->children().size(), 2u);
    EXPECT_EQ(gadget->children()[1]->name(), QStringLiteral("Inner2"));

    // The children survive a save and a second read.
    TPageContainer again;
    TWarnings errors;
    again.loadFromBytes(QByteArray::fromStdString(l.doc->toText()), errors);
    EXPECT_EQ(errors.lineCount(), 0);
    ASSERT_NE(element(again, "Inner1"), nullptr);
    EXPECT_EQ(element(again, "Inner1")->parent()->name(), QStringLiteral("Gadget1"));
}

TEST(DocumentReading, BadEnumerationFallsBackToFirstMember) {
    Loaded l = load(fixture("badenum.dfm"));
    TplCustomPanel* p = element(*l.doc, "Panel1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->align(), alNone);
    EXPECT_EQ(p->autoSizeXY(), asNone);
    EXPECT_EQ(p->style()->border(0)->borderStyle(), cbsInherit);
    EXPECT_TRUE(p->style()->fontSize().isEmpty()); // the invalid text was not stored
    EXPECT_EQ(p->width(), 200);                     // properties after the bad ones were read
}

// Narrow texts are Windows-1252: its own characters (the euro sign at byte
// 128, curly quotes at 145 and 146) differ from Latin-1's, the rest are alike.
// A character written by its number ("#233") is that character.
TEST(DocumentReading, NarrowTextsAreReadAsWindows1252) {
    struct Case {
        QByteArray stream;
        QString text;
    };
    const Case cases[] = {
        {"'plain ASCII text'", QStringLiteral("plain ASCII text")},
        {"''", QString()},
        {"'price \x80 5'", QStringLiteral("price \u20AC 5")},
        {"'\x91quoted\x92'", QStringLiteral("\u2018quoted\u2019")},
        {"'caf\xe9'", QStringLiteral("caf\u00E9")},
        {"'caf'#233", QStringLiteral("caf\u00E9")},
        {"'a'#0'b'", QString::fromUtf16(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromBytes("object PageContainer1: TPageContainer1\r\n  object index: TplPage\r\n"
                          "    MetaDescription = " +
                              c.stream + "\r\n  end\r\nend\r\n",
                          errors);
        ASSERT_NE(doc.mainPage(), nullptr) << c.stream.toStdString();
        EXPECT_EQ(doc.mainPage()->metaDescription(), c.text) << c.stream.toStdString();
    }
}

TEST(DocumentReading, LegacyPropertiesAreConverted) {
    Loaded l = load(fixture("legacy.dfm"));
    auto* page = l.doc->mainPage();
    EXPECT_EQ(page->title(), QStringLiteral("Old wide title"));
    EXPECT_EQ(page->metaAuthor(), QString::fromUtf8("René Аб"));
    TplCustomPanel* p1 = element(*l.doc, "Panel1");
    TplCustomPanel* p2 = element(*l.doc, "Panel2");
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->autoSizeXY(), asXY);
    EXPECT_EQ(p2->autoSizeXY(), asY);
    EXPECT_EQ(p1->style()->effects()->text(), etOnly);
    EXPECT_EQ(p2->style()->effects()->text(), etExclude);
    EXPECT_EQ(p1->style()->effects()->outerShadow()->deciRadius(), 30);
    // Old names are never written.
    const std::string text = l.doc->toText();
    for (const char* old : {"TitleW", "_UTF7", "AutoSize =", "Explicit", "TextOnly", "FullIfEasy", ".Radius =",
                            "DesignSize", "TabOrder", "Center"})
        EXPECT_EQ(text.find(old), std::string::npos) << old;
    // The old form button became a submit link drawn as a button.
    EXPECT_TRUE(l.errors.lines().isEmpty()) << l.errors.text().toStdString();
    auto* button = dynamic_cast<TplLink*>(element(*l.doc, "FormButton1"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->formButtonType(), fbSubmit);
    EXPECT_EQ(button->EffectiveLayout(), ltButton);
}

TEST(DocumentReading, LegacyClassIsReplacedOnlyAsAClassName) {
    stream::ObjectNode root = stream::readText(
        "object A: TPageContainer1\r\n"
        "  object B: TplFormButton\r\n"
        "    Tooltip = 'TplFormButton stays'\r\n"
        "  end\r\n"
        "  object C: TplFormButtonX\r\n"
        "  end\r\n"
        "end\r\n");
    replaceLegacyClasses(root);
    EXPECT_EQ(root.children[0].className, "TplLink");
    ASSERT_EQ(root.children[0].properties.size(), 3u);
    EXPECT_EQ(root.children[0].properties[0].name, "FormButtonType");
    EXPECT_EQ(root.children[0].properties[0].value.bytes, "fbSubmit");
    EXPECT_EQ(root.children[0].properties[1].value.bytes, "ltButton");
    EXPECT_EQ(root.children[0].properties[2].value.bytes, "TplFormButton stays");
    EXPECT_EQ(root.children[1].className, "TplFormButtonX");
}

TEST(DocumentReading, RepeatedNamesAreRenamedAndReferencesFollow) {
    Loaded l = load(fixture("duplicates.dfm"));
    ASSERT_NE(element(*l.doc, "Panel2"), nullptr);
    EXPECT_EQ(element(*l.doc, "Panel2")->left(), 70);
    // "User1" came after the rename, so its reference follows the new name.
    EXPECT_EQ(element(*l.doc, "User1")->use(), element(*l.doc, "Panel2"));
    // Label tags follow the same way: a label read before the rename still
    // names the first element, one read after it the renamed one.
    EXPECT_EQ(static_cast<TplLabel*>(element(*l.doc, "Before"))->text(), QStringLiteral("<panel1>a</panel1> <User1/>"));
    EXPECT_EQ(static_cast<TplLabel*>(element(*l.doc, "After"))->text(), QStringLiteral("<Panel2>a</Panel2> <User1/>"));
    // An invalid name is listed and replaced.
    EXPECT_EQ(l.errors.lines(), QStringList{"\"_bad\" is not a valid value"});
    EXPECT_NE(element(*l.doc, "Panel3"), nullptr);
}

TEST(DocumentReading, PastedNamesTakeTheSmallestFreeNumber) {
    TPageContainer doc;
    for (const char* n : {"plPanel1", "Panel1"}) {
        auto* p = new TplPanel;
        p->setOwner(&doc);
        p->setName(QString::fromLatin1(n));
        p->setParent(doc.mainPage());
    }
    // The label comes first and names both renamed elements; the second
    // rename takes the name the first one gave, which the tags must not chain.
    const std::vector<stream::ObjectNode> pasted = stream::readTextList(
        "object Caption: TplLabel\r\n  Text = '<plPanel1/><PANEL2>t</panel2> <Linker/>'\r\nend\r\n"
        "object plPanel1: TplPanel\r\n  AutoSizeXY = asNone\r\nend\r\n"
        "object Linker: TplPanel\r\n  Use = plPanel1\r\n  AutoSizeXY = asNone\r\nend\r\n"
        "object Panel2: TplPanel\r\n  AutoSizeXY = asNone\r\nend\r\n");
    TWarnings errors;
    TMyReader reader(doc, errors);
    std::vector<QString> createdNames;
    reader.readComponents(pasted, doc.mainPage(), [&](TControlBase* c) { createdNames.push_back(c->name()); });
    EXPECT_EQ(errors.lineCount(), 0);
    EXPECT_EQ(createdNames, (std::vector<QString>{QStringLiteral("Caption"), QStringLiteral("Panel2"),
                                                  QStringLiteral("Linker"), QStringLiteral("Panel3")}));
    EXPECT_EQ(element(doc, "Linker")->use(), element(doc, "Panel2"));
    EXPECT_EQ(static_cast<TplLabel*>(element(doc, "Caption"))->text(),
              QStringLiteral("<Panel2/><Panel3>t</Panel3> <Linker/>"));
}

TEST(DocumentReading, UnreadableFilesFailAsAWhole) {
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"syntax.dfm", "Invalid property value on line 20"},
        {"bare-binary.dfm", nullptr}, // "TPF0" without resource header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TPageContainer doc;
        TWarnings errors;
        try {
            doc.loadFromFile(fixture(c.file), errors);
            ADD_FAILURE() << "read did not fail";
        } catch (const PlError& e) {
            if (c.reason) {
                EXPECT_EQ(e.text().toStdString(), c.reason);
            }
        }
        EXPECT_TRUE(doc.children().empty()); // nothing half-read stays
    }
    // An error inside a property an element reads itself is not recoverable.
    TPageContainer doc;
    TWarnings errors;
    EXPECT_THROW(doc.loadFromBytes("object PageContainer1: TPageContainer1\r\n"
                                   "  object index: TplPage\r\n    AutoSize = 5\r\n  end\r\nend\r\n",
                                   errors),
                 PlError);
    // A file that starts with a line feed is taken as binary and rejected.
    EXPECT_THROW(doc.loadFromBytes("\nobject A: TPageContainer1\r\nend\r\n", errors), PlError);
}

TEST(DocumentSaving, FailedSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.dfm"));
    TPageContainer doc;
    doc.saveToFile(path);
    const QByteArray before = readFile(path);
    EXPECT_EQ(before.toStdString(), doc.toText());

    // Writing into a folder that does not exist fails with SAVETOERROR and
    // touches nothing.
    const QString bad = dir.filePath(QStringLiteral("missing/doc.dfm"));
    try {
        doc.saveToFile(bad);
        ADD_FAILURE() << "save did not fail";
    } catch (const PlError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Cannot write to ") + bad));
    }
    // A read-only folder: the old file survives a refused save.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    doc.mainPage()->setTitle(QStringLiteral("changed"));
    bool failed = false;
    try {
        doc.saveToFile(path);
    } catch (const PlError&) {
        failed = true;
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (failed) {
        EXPECT_EQ(readFile(path), before);
    }
}

// A read document still takes its default font from the window.
TEST(DocumentReading, ElementsInheritTheWindowFontAfterReading) {
    Loaded l = load(fixture("minimal.dfm"));
    TCascaded c;
    ASSERT_TRUE(ResolveCSS(l.doc->mainPage(), pcColor, 0, true, c));
    EXPECT_EQ(c.sourceControl, l.doc.get());
    EXPECT_EQ(c.color, 0u);
}

// Objects after the first of their class are made without their
// constructors' sizing and take the first one's box: for every class, with
// text measured, one made first and one made after it come out of reading
// the same, with and without properties of their own.
class MadeWhileLoading : public pl::test::GuiSuite<> {};

TEST_F(MadeWhileLoading, ObjectsComeOutAsTheFirstOfTheirClass) {
    const QStringList classes = registeredClasses();
    ASSERT_GT(classes.size(), 10);
    const char* const ownValues[] = {"", "      Text = 'Some <b>text</b> here'\r\n      AutoSizeXY = asNone\r\n",
                                     "      Align = alTop\r\n"};
    for (const char* own : ownValues)
        for (const QString& cls : classes) {
            if (cls == QLatin1String("tplpagecontainer")) continue; // the document itself
            // Each in a panel of its own, so neither places the other.
            QByteArray text = "object Form1: TForm1\r\n  Width = 640\r\n  Height = 480\r\n  object Index: TplPage\r\n";
            for (const char* n : {"A", "B"})
                text += QByteArray("    object Box") + n + ": TplPanel\r\n      Width = 300\r\n      Height = 300\r\n"
                        "      object " + n + ": " + cls.toLatin1() + "\r\n" + QByteArray(own).replace("      ", "        ") +
                        "      end\r\n    end\r\n";
            text += "  end\r\nend\r\n";
            TPageContainer doc;
            TWarnings errors;
            doc.loadFromBytes(text, errors);
            TControlBase* a = doc.findComponent(QStringLiteral("A"));
            TControlBase* b = doc.findComponent(QStringLiteral("B"));
            if (!a || !b) continue; // a class that cannot stand in a panel
            EXPECT_EQ(a->boundsRect(), b->boundsRect()) << cls.toStdString() << " " << own;
            std::vector<stream::Property> pa, pb;
            writeProperties(*a, pa);
            writeProperties(*b, pb);
            ASSERT_EQ(pa.size(), pb.size()) << cls.toStdString() << " " << own;
            for (std::size_t i = 0; i < pa.size(); ++i) {
                EXPECT_EQ(pa[i].name, pb[i].name) << cls.toStdString();
                EXPECT_EQ(stream::writeText(stream::ObjectNode{0, 0, "T", "x", {pa[i]}, {}}),
                          stream::writeText(stream::ObjectNode{0, 0, "T", "x", {pb[i]}, {}}))
                    << cls.toStdString() << " " << pa[i].name << " " << own;
            }
        }
}
