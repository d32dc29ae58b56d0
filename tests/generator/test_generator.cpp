// Generated sites: golden pages, the output cache and names that try to leave
// the output folder. Refresh the goldens after an intended change with
//   PAGELOOM_UPDATE_GOLDEN=1 build/tests/test_generator --gtest_filter='GeneratorGolden*'
// and review the diff.
#include "documents/pagecontainer.h"
#include "elements/pllink.h"
#include "elements/readingorder.h"
#include "generator/driver.h"
#include "generator/gentree.h"
#include "generator/snapshot.h"
#include "stream/objectstream.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <map>
#include <random>
#include <gtest/gtest.h>

using namespace pl;

namespace {

QString fixture(const QString& name) { return QStringLiteral(PAGELOOM_FIXTURES "/generator/") + name; }

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<TPageContainer> load(const QString& path) {
    auto doc = std::make_unique<TPageContainer>();
    TWarnings errors;
    doc->loadFromFile(path, errors);
    EXPECT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    return doc;
}

// Writes `text` to `path` and loads it.
std::unique_ptr<TPageContainer> loadWritten(const QString& path, const QByteArray& text) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    return load(path);
}

QMap<QString, qint64> stamps(const QString& folder) {
    QMap<QString, qint64> m;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        m.insert(f, QFileInfo(f).lastModified().toMSecsSinceEpoch());
    }
    return m;
}

} // namespace

TEST(GeneratorGolden, PagesMatch) {
    const bool update = qEnvironmentVariableIsSet("PAGELOOM_UPDATE_GOLDEN");
    struct Case {
        const char* doc;
        bool compact;
        QStringList files;
    };
    const Case cases[] = {
        {"styles-use.dfm", false, {"index.html"}},
        {"styles-use.dfm", true, {"index.html"}},
        {"sheet.dfm", false, {"index.html", "styles/site.css"}},
        // Embedded tab pages: the selected one takes the enclosing file, the
        // others get files of their own; a framed page is a file of its own.
        {"pages.dfm", false, {"index.html", "News.html", "Frame.html"}},
        {"pages.dfm", true, {"index.html", "News.html", "Frame.html"}},
        // Anchors to every side, stretching and centring.
        {"anchors.dfm", false, {"index.html"}},
        // A taller tab page makes the element around it taller in its file;
        // an element anchored at the bottom moves, one stretched between top
        // and bottom stretches.
        {"tabgrowth.dfm", false, {"index.html", "Tall.html"}},
        // Links with state styles: class rules for every state, a state that
        // changes the box, down marks, targets as href or onclick, a link
        // named in a label's text, script-switched pages with range links.
        {"states.dfm", false, {"index.html"}},
        {"states.dfm", true, {"index.html"}},
        // A menu bar with a pop-up sub menu: the sub menu goes to the end of
        // the body, hidden, with the attributes the script opens it by.
        {"menus.dfm", false, {"index.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        QTemporaryDir out;
        auto doc = load(fixture(QString::fromLatin1(c.doc)));
        GenerationOptions o;
        o.outputFolder = out.path();
        o.compact = c.compact;
        const GenerationResult r = Generate(*doc, o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.mainPage, out.path() + QStringLiteral("/index.html"));
        const QString goldenDir = fixture(QString::fromLatin1(c.doc).replace(QStringLiteral(".dfm"), c.compact ? QStringLiteral(".compact") : QStringLiteral(".readable")));
        for (const QString& f : c.files) {
            const QByteArray actual = bytes(out.filePath(f));
            ASSERT_FALSE(actual.isEmpty()) << f.toStdString();
            const QString goldenPath = goldenDir + QLatin1Char('/') + f;
            if (update) {
                QDir().mkpath(QFileInfo(goldenPath).absolutePath());
                QFile g(goldenPath);
                ASSERT_TRUE(g.open(QIODevice::WriteOnly));
                g.write(actual);
                continue;
            }
            EXPECT_EQ(actual.toStdString(), bytes(goldenPath).toStdString()) << f.toStdString();
        }
        // Every page refers to the script library, which is written with it.
        EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("pageloom.js"))));
    }
}

TEST(Generator, ValuesAreEscapedForHtml) {
    auto doc = load(fixture(QStringLiteral("styles-use.dfm")));
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    ASSERT_TRUE(Generate(*doc, o).ok);
    const QByteArray page = bytes(out.filePath(QStringLiteral("index.html")));
    EXPECT_TRUE(page.contains("<title>Tom &amp; Jerry</title>"));
    EXPECT_TRUE(page.contains("content=\"Ann &quot;A&quot; Smith\""));
    EXPECT_TRUE(page.contains("title=\"Caf&#xE9; &amp; &lt;b&gt;\""));
    // A hidden element and what it holds are written, hidden.
    EXPECT_TRUE(page.contains("id=\"Hidden\" style=\"position:absolute;overflow:hidden;left:10px;top:100px;display:none;"));
    EXPECT_TRUE(page.contains("id=\"InHidden\""));
    // A user without styles of its own takes its source's class.
    EXPECT_TRUE(page.contains("class=\"Base_nm\" id=\"PlainUser\""));
    EXPECT_TRUE(page.contains(".Base_nm,.User_nm {border:1px Red solid;"));
    EXPECT_TRUE(page.contains("<script type=\"text/javascript\">dhtml();</script>\r\n  </body>"));
}

TEST(Generator, UnchangedSecondRunWritesNothing) {
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    auto doc = load(fixture(QStringLiteral("sheet.dfm")));
    const GenerationResult first = Generate(*doc, o);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.written.size(), 3); // page, sheet, library
    const auto before = stamps(out.path());
    QThread::msleep(20);
    const GenerationResult second = Generate(*doc, o);
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(second.written.isEmpty()) << second.written.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(stamps(out.path()), before);

    // One changed panel rewrites the files that contain it, nothing else.
    dynamic_cast<TplCustomPanel*>(doc->findComponent(QStringLiteral("Box")))->style()->setBackgroundColor(0x00FF00);
    const GenerationResult third = Generate(*doc, o);
    ASSERT_TRUE(third.ok);
    EXPECT_EQ(third.written, QStringList{out.path() + QStringLiteral("/styles/site.css")});

    // A deleted file is written again.
    QFile::remove(out.filePath(QStringLiteral("pageloom.js")));
    const GenerationResult fourth = Generate(*doc, o);
    EXPECT_EQ(fourth.written, QStringList{out.path() + QStringLiteral("/pageloom.js")});
}

TEST(Generator, NamesThatLeaveTheOutputFolderAreRefused) {
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("a/b/out"));
    GenerationOptions o;
    o.outputFolder = folder;
    auto doc = load(fixture(QStringLiteral("unsafe.dfm")));
    const GenerationResult r = Generate(*doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.warnings.lines(),
              QStringList{QStringLiteral("index has a style sheet name that leads out of the output folder; the styles "
                                         "stay in the page.")});
    // Nothing outside the output folder, and the styles are inside the page.
    QStringList outside;
    QDirIterator it(base.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.startsWith(folder + QLatin1Char('/'))) outside << f;
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(bytes(QDir(folder).filePath(QStringLiteral("index.html"))).contains(".Box_nm {background-color:Red;}"));
}

TEST(Generator, OneByOneGifIsTheTransparentPixel) {
    const QByteArray gif = OneByOneGif();
    EXPECT_EQ(gif.size(), 43);
    EXPECT_TRUE(gif.startsWith("GIF89a"));
    EXPECT_EQ(Crc32(QByteArray("123456789")), 0xCBF43926u); // the standard check value
}

TEST(Generator, TreeReadingOrder) {
    // The lower element comes later in z-order but first in reading order
    // when nothing overlaps; overlapping elements keep their z-order.
    stream::ObjectNode root = stream::readText(
        "object PageContainer1: TPageContainer1\r\n  Width = 400\r\n  Height = 400\r\n"
        "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 400\r\n"
        "    object Low: TplPanel\r\n      Left = 0\r\n      Top = 200\r\n      Width = 50\r\n      Height = 50\r\n    end\r\n"
        "    object High: TplPanel\r\n      Left = 0\r\n      Top = 10\r\n      Width = 50\r\n      Height = 50\r\n    end\r\n"
        "    object Under: TplPanel\r\n      Left = 100\r\n      Top = 100\r\n      Width = 50\r\n      Height = 50\r\n    end\r\n"
        "    object Over: TplPanel\r\n      Left = 120\r\n      Top = 90\r\n      Width = 50\r\n      Height = 50\r\n    end\r\n"
        "  end\r\nend\r\n");
    auto tree = BuildGenTree(root);
    const auto& kids = tree->children[0]->children;
    ASSERT_EQ(kids.size(), 4u);
    QStringList names;
    for (const auto& k : kids) names << k->name;
    EXPECT_EQ(names.indexOf(QStringLiteral("High")) < names.indexOf(QStringLiteral("Low")), true);
    EXPECT_LT(names.indexOf(QStringLiteral("Under")), names.indexOf(QStringLiteral("Over")));
}

// Children are grouped by asking each against the group gathered so far;
// for thousands of children the group is searched by place. The groups must
// be those of asking every member in turn: boxes in rows with overlaps here
// and there, boxes of no or negative size, boxes wider than a screen, and
// top-aligned ones, in groups small and large.
TEST(Generator, ReadingOrderOfManyChildrenAsEachAgainstEach) {
    // Each child asked against every member of the group before it.
    auto reference = [](const std::vector<TOrderItem>& items) {
        std::vector<int> group(items.size(), 0);
        int g = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].topAligned) continue;
            for (std::size_t j = 0; j < i; ++j) {
                const QRect &a = items[i].box, &b = items[j].box;
                if (group[j] == g && !items[j].topAligned && a.left() < b.left() + b.width() &&
                    b.left() < a.left() + a.width() && a.top() < b.top() + b.height() && b.top() < a.top() + a.height()) {
                    ++g;
                    break;
                }
            }
            group[i] = g;
        }
        return group;
    };
    std::mt19937 random(7);
    auto below = [&](int n) { return int(random() % std::uint32_t(n)); };
    for (int round = 0; round < 40; ++round) {
        // The later rounds are long and their groups run to hundreds of children.
        const bool large = round >= 30;
        const int count = large ? 3000 + below(3000) : 1 + below(400);
        const int overlapOneIn = large ? 1000 + below(2000) : 1 + below(200); // how rarely a child lands on the one before
        const int oddOneIn = large ? 1500 : 100; // how rarely a box has an odd size
        std::vector<TOrderItem> items;
        for (int i = 0; i < count; ++i) {
            // Apart from the ones placed over another, the boxes of a row and of the rows do not touch.
            const QPoint slot(i % 40 * 130, i / 40 * 90);
            if (below(oddOneIn) == 0) {
                // A box of negative width or height in its slot, then one across it.
                QRect inverted(slot + QPoint(100, 60), QSize(20, 20));
                if (below(2)) inverted.setWidth(-1 - below(80)); else inverted.setHeight(-1 - below(50));
                items.push_back({inverted, false});
                items.push_back({QRect(slot, QSize(105, 65)), false});
                continue;
            }
            QRect box(slot.x() + below(10), slot.y() + below(10), 20 + below(90), 10 + below(60));
            if (below(overlapOneIn) == 0 && !items.empty()) box.moveTo(items.back().box.topLeft() + QPoint(below(9), below(9)));
            switch (below(2 * oddOneIn)) {
            case 0: box.setWidth(0); break;
            case 1: box.setHeight(-below(300)); break;
            case 2: box.setWidth(-below(2000)); break;
            case 3: box.setSize(QSize(9000 + below(20000), 5000 + below(9000))); break; // over many cells
            case 4: box.setSize(QSize(6000 + below(4000), 2)); break;                  // a long strip
            default: break;
            }
            items.push_back({box, below(25) == 0});
        }
        ASSERT_EQ(ReadingOrderGroups(items), reference(items)) << "round " << round;
    }
}

// Several properties found in one walk answer as a search for each: names
// that share a start, differ in case or length, beyond ASCII, missing ones
// before, between and after the node's names, and a node without properties.
TEST(Generator, PropertiesFoundTogetherAnswerAsOneByOne) {
    std::vector<GenProps::Entry> written;
    const QStringList names{QStringLiteral("Align"), QStringLiteral("Style.Border.Left.Width"),
                            QStringLiteral("Style.Border.Left"), QStringLiteral("Style.Border.Lefts"),
                            QStringLiteral("StyleOver.Color"), QStringLiteral("img"), QStringLiteral("Top"),
                            QStringLiteral("Caf\u00e9"), QStringLiteral("Width")};
    for (const QString& n : names) written.emplace_back(n, n + QStringLiteral("="));
    GenProps props;
    props.assign(written);
    GenProps empty;
    QStringList keys = names;
    keys << QStringLiteral("A") << QStringLiteral("Alig") << QStringLiteral("align") << QStringLiteral("Style.Border")
         << QStringLiteral("Style.Border.Left.Widt") << QStringLiteral("Style.Border.Left.Width2")
         << QStringLiteral("StyleOver") << QStringLiteral("Cafe") << QStringLiteral("Caf\u00e9s") << QStringLiteral("zzz")
         << QStringLiteral("") << QStringLiteral("\u4e00");
    std::vector<QString> sorted(keys.cbegin(), keys.cend());
    GenProps::sortKeys(sorted.data(), sorted.size());
    for (const GenProps* p : {&props, &empty}) {
        std::vector<const QString*> found(sorted.size(), nullptr);
        p->findSorted(sorted.data(), sorted.size(), found.data());
        for (std::size_t i = 0; i < sorted.size(); ++i)
            EXPECT_EQ(found[i], p->find(sorted[i])) << sorted[i].toStdString();
    }
    std::vector<const QString*> found(sorted.size(), nullptr);
    props.findSorted(sorted.data(), sorted.size(), found.data());
    EXPECT_EQ(std::count_if(found.cbegin(), found.cend(), [](const QString* v) { return v != nullptr; }),
              qsizetype(names.size()));
}

// A node's properties are found by name after it is filled and after each
// later insertion, as a plain map finds them: names alike in length and in
// most of their characters, a table that fills and wraps around, names
// replaced and names missing; and a node with more names than the table
// numbers answers all the same.
TEST(Generator, PropertiesFoundByNameAsInAMap) {
    // Alike in length, start, end and middle: they differ at one place only.
    auto alike = [](int i) {
        QString n = QStringLiteral("Style.Border.Xxxxxxxxxxx.Width");
        n[7] = QChar(u'A' + i % 26);
        n[9] = QChar(u'a' + i / 26 % 26);
        n[10] = QChar(u'a' + i / 676 % 26);
        return n;
    };
    for (const int count : {0, 1, 3, 40, 700}) {
        std::map<QString, QString> reference;
        std::vector<GenProps::Entry> written;
        for (int i = 0; i < count; ++i) {
            // Every third name written twice: the later value stands.
            written.emplace_back(alike(i), QStringLiteral("first %1").arg(i));
            if (i % 3 == 0) written.emplace_back(alike(i), QStringLiteral("again %1").arg(i));
            reference[alike(i)] = written.back().second;
        }
        GenProps props;
        props.assign(written);
        auto check = [&](const char* when) {
            ASSERT_EQ(props.size(), reference.size()) << when << " " << count;
            for (int i = 0; i < count + 60; ++i) {
                const QString key = alike(i);
                const auto it = reference.find(key);
                const QString* v = props.find(key);
                if (it == reference.end()) {
                    EXPECT_EQ(v, nullptr) << when << " " << key.toStdString();
                } else {
                    ASSERT_NE(v, nullptr) << when << " " << key.toStdString();
                    EXPECT_EQ(*v, it->second) << when;
                }
            }
            EXPECT_EQ(props.find(QString()), nullptr);
            EXPECT_EQ(props.find(QStringLiteral("Style")), nullptr);
        };
        check("assigned");
        for (int i = count - 5; i < count + 40; ++i) {
            if (i < 0) continue;
            props.insert(alike(i), QStringLiteral("inserted %1").arg(i));
            reference[alike(i)] = QStringLiteral("inserted %1").arg(i);
        }
        check("inserted");
    }
    std::vector<GenProps::Entry> many;
    for (int i = 0; i < 0x8000 + 10; ++i) many.emplace_back(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QString::number(i));
    GenProps large;
    large.assign(many);
    for (int i : {0, 1, 0x7FFF, 0x8000, 0x8000 + 9})
        EXPECT_EQ(large.value(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'))), QString::number(i));
    EXPECT_EQ(large.find(QStringLiteral("P999999")), nullptr);
}

// Names from a table of the process's life sort by the order learnt for their
// sequence: each sequence, met the first time and again, gives what sorting
// it gives; names written twice keep the later value; the same names in
// another order, and a sequence one name longer, are sequences of their own.
TEST(Generator, PropertiesOfKnownNamesAssignAsSorted) {
    static const QStringList pool{QStringLiteral("Width"), QStringLiteral("Align"), QStringLiteral("Style.Border.Left"),
                                  QStringLiteral("Style.Border.Left.Width"), QStringLiteral("img"), QStringLiteral("Top"),
                                  QStringLiteral("Caf\u00e9"), QStringLiteral("StyleOver.Color")};
    std::vector<std::vector<int>> sequences = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {3, 2, 3, 0, 0, 5}, {3, 2, 3, 0, 0, 5, 1},
        {2, 3, 3, 0, 0, 5},       {4},                      {0, 0, 0}, {}};
    // Long enough for a sort that is not stable to lose the writing order of a name.
    for (int i = 0; i < 60; ++i) sequences.back().push_back(i * 5 % 8);
    for (int round = 0; round < 2; ++round)
        for (std::size_t s = 0; s < sequences.size(); ++s) {
            std::vector<GenProps::Entry> named, plain;
            for (std::size_t i = 0; i < sequences[s].size(); ++i) {
                const QString value = QStringLiteral("%1 %2 %3").arg(round).arg(s).arg(i);
                named.emplace_back(pool[sequences[s][i]], value);
                plain.emplace_back(pool[sequences[s][i]], value);
            }
            GenProps byName, sorted;
            byName.assignNamed(named);
            sorted.assign(plain);
            EXPECT_TRUE(named.empty());
            ASSERT_EQ(byName.size(), sorted.size()) << round << " " << s;
            for (auto a = byName.cbegin(), b = sorted.cbegin(); a != byName.cend(); ++a, ++b) {
                EXPECT_EQ(a.key(), b.key()) << round << " " << s;
                EXPECT_EQ(a.value(), b.value()) << round << " " << s;
            }
            for (const QString& name : pool) {
                const QString* found = byName.find(name);
                const QString* expected = sorted.find(name);
                ASSERT_EQ(found == nullptr, expected == nullptr) << name.toStdString();
                if (found) {
                    EXPECT_EQ(*found, *expected) << name.toStdString();
                }
            }
        }
}

// Identifiers and sets are converted once and shared: many distinct ones,
// beyond the first table's size, including names of one length and start,
// still read back each as itself, the first time and again.
TEST(Generator, SharedValueTextsReadBackAsWritten) {
    std::vector<std::string> idents;
    for (int i = 0; i < 3000; ++i) idents.push_back("ident" + std::to_string(i * 7919 % 10007));
    idents.push_back("");
    idents.push_back("\xc3\xa4nderung");
    for (int round = 0; round < 2; ++round)
        for (const std::string& id : idents)
            ASSERT_EQ(GenValueText("Align", stream::Value::makeIdent(id)), QString::fromStdString(id)) << id;
    const std::vector<std::vector<std::string>> sets = {{}, {"akLeft"}, {"akLeft", "akTop"}, {"akTop", "akLeft"},
                                                        {"fsBold", "fsItalic", "fsUnderline"}};
    const QStringList texts = {QStringLiteral("[]"), QStringLiteral("[akLeft]"), QStringLiteral("[akLeft, akTop]"),
                               QStringLiteral("[akTop, akLeft]"), QStringLiteral("[fsBold, fsItalic, fsUnderline]")};
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < sets.size(); ++i)
            EXPECT_EQ(GenValueText("Anchors", stream::Value::makeSet(sets[i])), texts[qsizetype(i)]);
}

TEST(Generator, NameLookupsAnswerAsTheWholeIndex) {
    // Lookups rule most values out before hashing them: they must still
    // answer exactly as searching every name would, with and without case,
    // for names of every length, and for names beyond ASCII.
    const std::string longName(70, 'L');
    const std::vector<std::vector<std::string>> trees = {
        {"index", "Box1", "x", "P12", longName, "deEP"},
        {"index", "\xc3\x84rger", "kelvin", "Mid\xc3\xa9", "q"},
    };
    for (const auto& names : trees) {
        stream::ObjectNode root;
        root.className = "TPageContainer1";
        root.name = "PageContainer1";
        for (const std::string& n : names) {
            stream::ObjectNode child;
            child.className = "TplPanel";
            child.name = n;
            root.children.push_back(child);
        }
        const auto tree = BuildGenTree(root);
        const GenNode& leaf = *tree->children.back();
        QStringList queries = {QString(), QStringLiteral("#"), QStringLiteral("16777215"), QStringLiteral("True"),
                               QStringLiteral("asNone"), QStringLiteral("\u212Aelvin"), QStringLiteral("\u00e4RGER"),
                               QString(71, QLatin1Char('L')), QString(69, QLatin1Char('l'))};
        for (const std::string& n : names) {
            const QString name = QString::fromStdString(n);
            queries << name << name.toUpper() << name.toLower() << name.left(name.size() - 1) << name.mid(1)
                    << name + QLatin1Char('x') << QLatin1Char('x') + name;
        }
        for (const QString& q : queries) {
            const GenNode* exact = nullptr;
            const GenNode* noCase = nullptr;
            for (const auto& c : tree->children) {
                if (c->name == q) exact = c.get();
                if (!noCase && c->name.toCaseFolded() == q.toCaseFolded()) noCase = c.get();
            }
            EXPECT_EQ(leaf.find(q), exact) << q.toStdString();
            EXPECT_EQ(leaf.findNoCase(q), exact ? exact : noCase) << q.toStdString();
        }
    }
}

TEST(Generator, BackgroundPicturesAreCopiedOncePerContent) {
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    auto doc = load(fixture(QStringLiteral("images.dfm")));
    const GenerationResult r = Generate(*doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Two elements with the same picture share one file in the image folder.
    EXPECT_EQ(bytes(out.filePath(QStringLiteral("img/TileA_nm.png"))), bytes(fixture(QStringLiteral("images/tile.png"))));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("img/TileB_nm.png"))));
    const QByteArray page = bytes(out.filePath(QStringLiteral("index.html")));
    EXPECT_TRUE(page.contains(".TileB_nm {background-image:url('img/TileA_nm.png');background-repeat:repeat-x;}"));
    EXPECT_EQ(r.warnings.lines(), QStringList{QStringLiteral("Lost : Linked image file 'images\\missing.png' cannot be found!")});
    // Unchanged: the picture is not copied again.
    const GenerationResult again = Generate(*doc, o);
    EXPECT_TRUE(again.written.isEmpty()) << again.written.join(QLatin1Char(' ')).toStdString();
}

TEST(Generator, ServerCodeMakesAPhpPageAndInheritedValuesStartTheBody) {
    TPageContainer doc;
    doc.mainPage()->setHtmlHead(QStringLiteral("<?php session_start(); ?>"));
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    const GenerationResult r = Generate(doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.mainPage, out.path() + QStringLiteral("/index.php"));
    const QByteArray page = bytes(r.mainPage);
    EXPECT_TRUE(page.contains("<?php session_start(); ?>"));
    // The window's font reaches the page as its starting style (black and
    // normal weight and style are left out).
    EXPECT_TRUE(page.contains(".index_nm {font-family:MS Sans Serif,sans-serif;font-size:11px;}")) << page.toStdString();
}

TEST(Generator, MinimumWidthsRiseThroughAutoWidthParents) {
    const QByteArray text =
        "object PageContainer1: TPageContainer1\r\n"
        "  MarkContentBegin = True\r\n"
        "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
        "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
        "    object Bar: TplPanel\r\n      Left = 0\r\n      Top = 0\r\n      Width = 400\r\n      Height = 40\r\n"
        "      Style.Padding = 5\r\n      AutoSizeXY = asNone\r\n      Align = alTop\r\n"
        "      object Wide: TplPanel\r\n        Left = 5\r\n        Top = 5\r\n        Width = 100\r\n        Height = 20\r\n"
        "        Constraints.MinWidth = 120\r\n        AutoSizeXY = asNone\r\n      end\r\n"
        "    end\r\n  end\r\nend\r\n";
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(text, errors);
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    const GenerationResult r = Generate(doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QByteArray page = bytes(r.mainPage);
    // The bar carries the child's minimum plus its own padding (outer - client = 10).
    EXPECT_TRUE(page.contains("id=\"Bar\" style=\"position:relative;overflow:hidden;display:block;min-width:120px;"))
        << page.toStdString();
    EXPECT_TRUE(page.contains("<div style=\"width:120px;height:0px;overflow:hidden\"></div>"));
    EXPECT_FALSE(page.contains("id=\"Wide\" style=\"position:absolute;overflow:hidden;left:5px;top:5px;display:block;min-width"));
}

TEST(Generator, ScriptSwitchedPagesOfDifferentHeightsMakeTheirAncestorsVariable) {
    // Box > Tabs (pages switched by script); Other stays outside.
    auto document = [](bool fixedHeight) {
        return QByteArray("object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
                          "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
                          "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
                          "    object Other: TplPanel\r\n      Left = 300\r\n      Top = 0\r\n      Width = 50\r\n"
                          "      Height = 50\r\n      AutoSizeXY = asNone\r\n    end\r\n"
                          "    object Box: TplPanel\r\n      Left = 0\r\n      Top = 0\r\n      Width = 250\r\n      Height = 200\r\n"
                          "      AutoSizeXY = asNone\r\n"
                          "      object Tabs: TplPageControl\r\n        Left = 0\r\n        Top = 0\r\n        Width = 24\r\n"
                          "        Height = 24\r\n        ActivePage = A\r\n        FixedHeight = ") +
               (fixedHeight ? "True" : "False") +
               "\r\n        DynamicNavigation = True\r\n"
               "        object A: TplPage\r\n          Left = 0\r\n          Top = 0\r\n          Width = 100\r\n"
               "          Height = 100\r\n          AutoSizeXY = asNone\r\n          UseIFrame = False\r\n        end\r\n"
               "      end\r\n    end\r\n  end\r\nend\r\n";
    };
    for (bool fixedHeight : {false, true}) {
        SCOPED_TRACE(fixedHeight ? "fixed height" : "pages of their own height");
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromBytes(document(fixedHeight), errors);
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
        const stream::ObjectNode snap = TakeSnapshot(doc);
        QStringList variable;
        std::function<void(const stream::ObjectNode&)> walk = [&](const stream::ObjectNode& n) {
            if (n.find("VariableSize")) variable << QString::fromStdString(n.name);
            for (const auto& c : n.children) walk(c);
        };
        walk(snap);
        variable.removeAll(QStringLiteral("index")); // the page stretches with the window anyway
        EXPECT_EQ(variable, fixedHeight ? QStringList{} : (QStringList{QStringLiteral("Box"), QStringLiteral("Tabs")}));
    }
}

TEST(Generator, ServerCodeInElementTextsMakesAPhpPage) {
    // Server code in a label, in a link's address, or only on a tab page that is not shown first.
    auto document = [](const char* element) {
        return QByteArray("object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
                          "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
                          "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n") +
               element + "  end\r\nend\r\n";
    };
    const QByteArray label = "    object Code: TplLabel\r\n      Left = 0\r\n      Top = 0\r\n      Width = 100\r\n"
                             "      Height = 20\r\n      AutoSizeXY = asNone\r\n      Text = 'Hello <?php echo $x; ?>'\r\n    end\r\n";
    const QByteArray link = "    object Go: TplLink\r\n      Left = 0\r\n      Top = 0\r\n      Width = 100\r\n"
                            "      Height = 20\r\n      AutoSizeXY = asNone\r\n      Text = 'Go'\r\n"
                            "      Link = 'page.php?id=<?=$id?>'\r\n    end\r\n";
    const QByteArray hiddenTab =
        "    object Tabs: TplPageControl\r\n      Left = 0\r\n      Top = 0\r\n      Width = 24\r\n      Height = 24\r\n"
        "      ActivePage = A\r\n      FixedHeight = False\r\n"
        "      object A: TplPage\r\n        Left = 0\r\n        Top = 0\r\n        Width = 100\r\n        Height = 100\r\n"
        "        AutoSizeXY = asNone\r\n        UseIFrame = False\r\n      end\r\n"
        "      object B: TplPage\r\n        Left = 0\r\n        Top = 0\r\n        Width = 100\r\n        Height = 100\r\n"
        "        AutoSizeXY = asNone\r\n        UseIFrame = False\r\n        HTMLHead = '<?php x(); ?>'\r\n      end\r\n"
        "    end\r\n";
    struct Case {
        const char* what;
        QByteArray element;
        const char* mainPage;
    };
    const Case cases[] = {{"label", label, "index.php"}, {"link", link, "index.php"}, {"hidden tab page", hiddenTab, "index.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromBytes(document(c.element.constData()), errors);
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
        QTemporaryDir out;
        GenerationOptions o;
        o.outputFolder = out.path();
        const GenerationResult r = Generate(doc, o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(QFileInfo(r.mainPage).fileName(), QString::fromLatin1(c.mainPage));
    }
}

TEST(Generator, SnapshotMarksButtonBorderColorsAndOnePixelFilters) {
    const QByteArray text =
        "object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
        "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
        "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
        // A button with a solid border of no colour; its over state colours the top edge.
        "    object Btn: TplLink\r\n      Left = 0\r\n      Top = 0\r\n      Width = 80\r\n      Height = 24\r\n"
        "      Style.Border.Style = cbsSolid\r\n      AutoSizeXY = asNone\r\n      Text = 'Go'\r\n"
        "      StyleOver.BorderTop.Color = 255\r\n      Layout = ltButton\r\n      Link = 'x.html'\r\n    end\r\n"
        // A one-pixel semi-transparent background, and an over state with a picture of its own.
        "    object Glass: TplLink\r\n      Left = 0\r\n      Top = 40\r\n      Width = 80\r\n      Height = 24\r\n"
        "      ImageFormat = ifSemiTransparent\r\n"
        "      Style.BackgroundImage.Path = 'dot.png'\r\n      Style.BackgroundImage.State = isOnePixel\r\n"
        "      AutoSizeXY = asNone\r\n      Text = 'Glass'\r\n"
        "      StyleOver.BackgroundImage.Path = 'tile.png'\r\n      StyleOver.BackgroundImage.State = isAnalyzed\r\n"
        "    end\r\n"
        "  end\r\nend\r\n";
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(text, errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    const stream::ObjectNode snap = TakeSnapshot(doc);
    auto props = [&](const char* name) {
        QMap<QString, QString> m;
        std::function<void(const stream::ObjectNode&)> walk = [&](const stream::ObjectNode& n) {
            if (n.name == name)
                for (const auto& p : n.properties) m.insert(QString::fromStdString(p.name), GenValueText(p.name, p.value));
            for (const auto& c : n.children) walk(c);
        };
        walk(snap);
        return m;
    };
    const auto btn = props("Btn");
    EXPECT_EQ(btn.value(QStringLiteral("Style.BorderColors")), QStringLiteral("Black"));
    EXPECT_EQ(btn.value(QStringLiteral("StyleOver.BorderColors")), QStringLiteral("Red Black Black Black"));
    EXPECT_FALSE(btn.contains(QStringLiteral("StyleDown.BorderColors"))); // same as the normal state
    const auto glass = props("Glass");
    EXPECT_EQ(glass.value(QStringLiteral("Style.T1X1")), QStringLiteral("True"));
    EXPECT_FALSE(glass.contains(QStringLiteral("Style.UndefFilter")));
    EXPECT_FALSE(glass.contains(QStringLiteral("StyleOver.T1X1")));
    EXPECT_EQ(glass.value(QStringLiteral("StyleOver.UndefFilter")), QStringLiteral("True"));
}

TEST(Generator, StyleSheetElementsAreStylesNotContent) {
    auto doc = load(fixture(QStringLiteral("stylesheet.dfm")));
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    const GenerationResult r = Generate(*doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QByteArray page = bytes(r.mainPage);
    EXPECT_FALSE(page.contains("id=\"Sheet\""));
    EXPECT_FALSE(page.contains("id=\"Fancy\""));
    // The link uses the style; the same style named in its text is a span inside it.
    EXPECT_TRUE(page.contains(".Fancy_nm {color:Red;}"));
    EXPECT_TRUE(page.contains(".Fancy_ov,.ov .Fancy_nm {color:Lime;}"));
    EXPECT_TRUE(page.contains("<a href=\"x.html\" class=\"Fancy_nm\" cbase=\"Fancy\" id=\"Go\""));
    EXPECT_TRUE(page.contains(">Go <span class=\"Fancy_nm\" cbase=\"Fancy\">there</span></a>"));
}

// A label may name an element of another framed page. Each file takes the
// rules of the elements its labels name that lie outside it, however many
// files the run wrote before it (it took none before when the page naming
// the element came after the page holding it).
TEST(Generator, ElementsNamedFromAnotherPageBringTheirRulesToEveryFile) {
    auto page = [](const char* name, int top, const char* child) {
        return QByteArray("    object ") + name + ": TplPage\r\n      Left = 0\r\n      Top = " + QByteArray::number(top) +
               "\r\n      Width = 300\r\n      Height = 200\r\n      AutoSizeXY = asNone\r\n      UseIFrame = True\r\n" +
               child + "    end\r\n";
    };
    const QByteArray text =
        "object PageContainer1: TPageContainer1\r\n  Width = 800\r\n  Height = 600\r\n"
        "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 800\r\n    Height = 600\r\n"
        "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n" +
        page("P1", 0,
             "      object X: TplPanel\r\n        Left = 10\r\n        Top = 10\r\n        Width = 100\r\n"
             "        Height = 40\r\n        AutoSizeXY = asNone\r\n        Style.Color = 255\r\n      end\r\n") +
        page("P2", 300,
             "      object L: TplLabel\r\n        Left = 10\r\n        Top = 10\r\n        Width = 200\r\n"
             "        Height = 40\r\n        AutoSizeXY = asNone\r\n        Text = 'see <X>this</X>'\r\n      end\r\n") +
        "  end\r\nend\r\n";
    QTemporaryDir dir;
    auto doc = loadWritten(dir.filePath(QStringLiteral("named.dfm")), text);
    GenerationOptions o;
    o.outputFolder = dir.filePath(QStringLiteral("out"));
    const GenerationResult r = Generate(*doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QByteArray holder = bytes(dir.filePath(QStringLiteral("out/P1.html")));
    const QByteArray naming = bytes(dir.filePath(QStringLiteral("out/P2.html")));
    EXPECT_TRUE(holder.contains(".X_nm {color:Red;}"));
    EXPECT_TRUE(naming.contains("<span class=\"X_nm\">this</span>")) << naming.toStdString();
    EXPECT_TRUE(naming.contains(".X_nm {color:Red;}")) << naming.toStdString();
}

TEST(Generator, RawHtmlIsCopiedAsItIs) {
    const QByteArray text =
        "object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
        "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
        "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
        "    object Boxed: TplDirectHTML\r\n      Left = 10\r\n      Top = 10\r\n      Width = 100\r\n      Height = 30\r\n"
        "      AutoSizeXY = asNone\r\n      InnerHTML = '<marquee>Caf'#233' & co</marquee>'\r\n    end\r\n"
        "    object Bare: TplDirectHTML\r\n      Left = 10\r\n      Top = 50\r\n      Width = 100\r\n      Height = 30\r\n"
        "      AutoSizeXY = asNone\r\n      InnerHTML = '<?php echo date(); ?>'\r\n      GenerateContainer = False\r\n    end\r\n"
        "  end\r\nend\r\n";
    TPageContainer doc;
    TWarnings errors;
    doc.loadFromBytes(text, errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    const GenerationResult r = Generate(doc, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Server code in raw HTML makes the page a PHP page.
    EXPECT_TRUE(r.mainPage.endsWith(QLatin1String("index.php")));
    const QByteArray page = bytes(r.mainPage);
    // In its own box, with characters above 127 as references and markup unchanged.
    EXPECT_TRUE(page.contains("id=\"Boxed\" style=\"position:absolute;overflow:hidden;left:10px;top:10px;display:block;width:100px;height:30px;\">"
                              "<marquee>Caf&#xE9; & co</marquee></div>"))
        << page.toStdString();
    // Without a box of its own it stands in place of the element.
    EXPECT_TRUE(page.contains("\n    <?php echo date(); ?>"));
    EXPECT_FALSE(page.contains("id=\"Bare\""));
}

TEST(Generator, FilesAreExportedBesideThePages) {
    QTemporaryDir src;
    const QString doc = QDir(src.path()).filePath(QStringLiteral("site.dfm"));
    const QString manual = QDir(src.path()).filePath(QStringLiteral("manual.pdf"));
    QFile m(manual);
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.write("%PDF-1.4 manual");
    m.close();
    // An embedded script ("Data": length, then the bytes) and a linked download with a link to it.
    QByteArray text =
        "object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
        "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
        "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
        "    object Script: TplFile\r\n      Left = 10\r\n      Top = 10\r\n      Width = 27\r\n      Height = 22\r\n"
        "      AutoSizeXY = asNone\r\n      FileName = 'tools.js'\r\n      Usage = fuJavascript\r\n      Linked = False\r\n"
        "      Data = {0C000000616C65727428276869212729}\r\n    end\r\n"
        "    object Manual: TplFile\r\n      Left = 10\r\n      Top = 40\r\n      Width = 27\r\n      Height = 22\r\n"
        "      AutoSizeXY = asNone\r\n      FileName = 'manual.pdf'\r\n      Linked = True\r\n    end\r\n"
        "    object Get: TplLink\r\n      Left = 10\r\n      Top = 70\r\n      Width = 80\r\n      Height = 20\r\n"
        "      AutoSizeXY = asNone\r\n      Text = 'Manual'\r\n      LinkAnchor = Manual\r\n    end\r\n"
        "  end\r\nend\r\n";
    auto loaded = loadWritten(doc, text);
    QTemporaryDir out;
    GenerationOptions o;
    o.outputFolder = out.path();
    const GenerationResult r = Generate(*loaded, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(bytes(out.filePath(QStringLiteral("Script.js"))), QByteArray("alert('hi!')"));
    EXPECT_EQ(bytes(out.filePath(QStringLiteral("Manual.pdf"))), QByteArray("%PDF-1.4 manual"));
    const QByteArray page = bytes(r.mainPage);
    EXPECT_TRUE(page.contains("<script id=\"Script\" src=\"Script.js\" type=\"text/javascript\"></script>")) << page.toStdString();
    EXPECT_FALSE(page.contains("id=\"Manual\"")); // a plain file has no element of its own
    EXPECT_TRUE(page.contains("<a href=\"Manual.pdf\"")) << page.toStdString();
    // Written back: the embedded bytes with their length, the linked file by its name.
    const std::string written = loaded->toText();
    EXPECT_NE(written.find("Data = {0C000000616C65727428276869212729}"), std::string::npos) << written;
}

namespace {

// The tree a snapshot stream gives and the one read straight from the
// objects: names, classes, every property's text and the children in order.
void expectSameTree(const GenNode& a, const GenNode& b, const QString& path) {
    const QString here = path + QLatin1Char('/') + a.name;
    EXPECT_EQ(b.name, a.name) << here.toStdString();
    EXPECT_EQ(b.className, a.className) << here.toStdString();
    QStringList propsA, propsB;
    for (auto it = a.props.cbegin(); it != a.props.cend(); ++it) propsA << it.key() + QLatin1Char('=') + it.value();
    for (auto it = b.props.cbegin(); it != b.props.cend(); ++it) propsB << it.key() + QLatin1Char('=') + it.value();
    EXPECT_EQ(propsB.join(QLatin1Char('\n')).toStdString(), propsA.join(QLatin1Char('\n')).toStdString()) << here.toStdString();
    ASSERT_EQ(b.children.size(), a.children.size()) << here.toStdString();
    for (std::size_t i = 0; i < a.children.size(); ++i) expectSameTree(*a.children[i], *b.children[i], here);
}

std::unique_ptr<GenNode> treeReadStraight(TPageContainer& doc) {
    GenTreeBuilder builder;
    TakeSnapshotOf(doc, [&](stream::ObjectNode&& own) { builder.root(own); },
                   [&](const TControlBase& object) { builder.child(object); });
    return builder.finish();
}

} // namespace

TEST(Generator, TreeReadStraightFromTheObjectsIsTheSnapshotsTree) {
    QStringList docs;
    for (const QFileInfo& f : QDir(fixture(QString())).entryInfoList({QStringLiteral("*.dfm")}, QDir::Files))
        docs << f.filePath();
    ASSERT_FALSE(docs.isEmpty());
    for (const QString& path : docs) {
        SCOPED_TRACE(path.toStdString());
        const auto viaStream = load(path), straight = load(path);
        // Texts the stream holds narrow or wide, plain or beyond Windows-1252,
        // and with markup, in a link's narrow address and a label's wide text.
        for (TPageContainer* doc : {viaStream.get(), straight.get()}) {
            std::function<void(TControlBase&)> mark = [&](TControlBase& c) {
                if (auto* link = dynamic_cast<TplLink*>(&c)) {
                    link->setLink(QStringLiteral("page.html?a=1&b=<2> caf\u00e9 \u20ac \u03b1"));
                    link->setText(QStringLiteral("<b>caf\u00e9</b> \u20ac \u03b1 &amp; \U0001F600"));
                }
                for (TControlBase* child : c.children()) mark(*child);
            };
            mark(*doc);
        }
        const std::unique_ptr<GenNode> a = BuildGenTree(TakeSnapshot(*viaStream));
        const std::unique_ptr<GenNode> b = treeReadStraight(*straight);
        expectSameTree(*a, *b, QString());
    }
}

// State styles are made on first use. One left unmade must answer, write and
// fall back exactly as the empty style it stands for: the snapshot and the
// pages come out the same whether every state style is made or not.
TEST(Generator, UnmadeStateStylesWriteAsEmptyOnes) {
    const QByteArray text =
        "object PageContainer1: TPageContainer1\r\n  MarkContentBegin = True\r\n"
        "  object index: TplPage\r\n    Left = 0\r\n    Top = 0\r\n    Width = 500\r\n    Height = 400\r\n"
        "    AutoSizeXY = asNone\r\n    UseIFrame = False\r\n"
        // A solid border of no colour. Over-down falls back to over (empty:
        // the normal state's border colours) before down, which colours its top edge.
        "    object Fall: TplLink\r\n      Left = 0\r\n      Top = 0\r\n      Width = 80\r\n      Height = 24\r\n"
        "      Style.Border.Style = cbsSolid\r\n      Style.Border.Width = 1\r\n"
        "      AutoSizeXY = asNone\r\n      Text = 'Fall'\r\n      Layout = ltButton\r\n      PreferDownStyles = False\r\n      Link = 'x.html'\r\n"
        "      StyleDown.BorderTop.Color = 255\r\n      StyleDown.Padding = 3\r\n"
        "      StyleOverDown.BackgroundColor = 65535\r\n      StyleOverDown.Padding = 5\r\n    end\r\n"
        // No state styles of its own: its states come along Use.
        "    object User: TplLink\r\n      Left = 0\r\n      Top = 40\r\n      Width = 80\r\n      Height = 24\r\n"
        "      Use = Fall\r\n      AutoSizeXY = asNone\r\n      Text = 'User'\r\n      Anchors = [akRight, akBottom]\r\n    end\r\n"
        // Drawn as images (rounded corners), over state empty.
        "    object Round: TplLink\r\n      Left = 0\r\n      Top = 80\r\n      Width = 80\r\n      Height = 24\r\n"
        "      Style.BorderRadius.TopLeft = '6'\r\n      Style.BackgroundColor = 12632256\r\n"
        "      AutoSizeXY = asNone\r\n      Text = 'Round'\r\n      StyleDown.Color = 255\r\n    end\r\n"
        "    object Plain: TplLink\r\n      Left = 0\r\n      Top = 120\r\n      Width = 80\r\n      Height = 24\r\n"
        "      AutoSizeXY = asNone\r\n      Text = 'Plain'\r\n      Link = 'y.html'\r\n    end\r\n"
        "  end\r\nend\r\n";
    auto read = [&](TPageContainer& doc) {
        TWarnings errors;
        doc.loadFromBytes(text, errors);
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
    };
    TPageContainer lazy, made;
    read(lazy);
    read(made);
    auto element = [](TPageContainer& doc, const char* name) {
        return dynamic_cast<TplCustomPanel*>(doc.findComponent(QLatin1String(name)));
    };
    ASSERT_TRUE(element(lazy, "Plain") && element(lazy, "Plain")->HasStateStyles());
    EXPECT_EQ(element(lazy, "Plain")->ExistingStyle(1), nullptr) << "reading made an empty state style";
    EXPECT_NE(element(lazy, "Fall")->ExistingStyle(2), nullptr);
    for (TControlBase* c : made.components())
        if (TplCustomPanel* e = asElementOf(c))
            for (int i = 1; i < 4; ++i) e->GetStyle(i);

    EXPECT_EQ(stream::writeText(TakeSnapshot(lazy)), stream::writeText(TakeSnapshot(made)));
    // Generation made only what it writes: nothing for a link whose states are all empty.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(element(lazy, "Plain")->ExistingStyle(i), nullptr) << i;
    EXPECT_EQ(element(lazy, "Fall")->ExistingStyle(1), nullptr) << "over resolves as the normal state";

    QTemporaryDir a, b;
    for (bool compact : {false, true}) {
        GenerationOptions o;
        o.compact = compact;
        o.outputFolder = a.path();
        ASSERT_TRUE(Generate(lazy, o).ok);
        o.outputFolder = b.path();
        ASSERT_TRUE(Generate(made, o).ok);
        QStringList files;
        // The pages, sheet, script and images; not the run's own records.
        QDirIterator it(a.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(a.path()).relativeFilePath(it.next());
        ASSERT_TRUE(files.contains(QStringLiteral("index.html")));
        for (const QString& f : files) EXPECT_EQ(bytes(b.filePath(f)), bytes(a.filePath(f))) << f.toStdString();
    }
}
