// The pages generated from the shipped documents pass the Nu HTML checker
// (vnu.jar, run by the Java runtime; scripts/setup installs both), apart from
// the script library's own attributes and what the pages' doctype brings.
#include "clitest.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <iostream>
#include <map>
#include <vector>

using namespace clitest;

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

QString sourceRoot() {
    return QDir::cleanPath(QStringLiteral(PAGELOOM_FIXTURES "/../.."));
}

// "Attribute 'NAME' not allowed on element 'TAG' at this point." for the tags
// the generator puts the attribute on.
QString attributeOn(const char* attribute, const char* tags) {
    return S("^Attribute '%1' not allowed on element '(%2)' at this point\\.$")
        .arg(QLatin1String(attribute), QLatin1String(tags));
}

// Tags a link or form button is written as, in a page and inside a label's text.
constexpr const char* linkTags = "a|button|div|input|span";

// The checker's messages a generated page may carry, each matched as a whole.
const std::vector<QRegularExpression>& acceptedMessages() {
    static const std::vector<QRegularExpression> accepted = [] {
        const QStringList patterns = {
            // The pages keep their HTML 4.01 Transitional doctype and the
            // almost-standards mode it selects in browsers, which their layout
            // is made for; the checker asks for the HTML5 doctype instead. What
            // else that doctype brings (vlink, type on style and script) the
            // checker counts as warnings, not errors.
            S("^Almost standards mode doctype\\. Expected '<!DOCTYPE html>'\\.$"),

            // The script library's own attributes, which HTML does not define.
            // The library and users' own HTML use them by these names, so they
            // cannot move into data-* attributes.
            // CheckDesignState builds a link's class from its class base.
            attributeOn("cbase", linkTags),
            // A link that is down (the page shown, or its menu path).
            attributeOn("down", linkTags),
            // When a link counts as down: not by the page shown, the mouse
            // button or its open menu; already when the mouse is over it.
            attributeOn("notifurl", linkTags),
            attributeOn("notifmouse", linkTags),
            attributeOn("notifmenu", linkTags),
            attributeOn("ifover", linkTags),
            // Links that switch a page control's pages by script: the page,
            // the last of a range, and the link of the page shown.
            attributeOn("linkpage", linkTags),
            attributeOn("lastpage", linkTags),
            attributeOn("linked", linkTags),
            // The page of a page control shown first, when its pages are
            // switched by script.
            attributeOn("pageselected", "div"),
            // A page of a page control whose pages are files of their own.
            // Part of the page markup the library's attribute names describe;
            // today's library does not read it.
            attributeOn("noframe", "div"),
            // Sub menus: where a pop-up opens, how it opens and closes, and the
            // link it belongs to. padw and slidepixel belong to the sliding
            // menus, which today's library does not animate.
            attributeOn("menutop", "div"),
            attributeOn("menuleft", "div"),
            attributeOn("clicktoopen", "div"),
            attributeOn("onlybyurl", "div"),
            attributeOn("resumeopen", "div"),
            attributeOn("reactiontime", "div"),
            attributeOn("parentmenuitem", "div"),
            attributeOn("padw", "div"),
            attributeOn("slidepixel", "div"),
            // A page body's scroll bars: dhtml() turns scroll="yes" into them.
            attributeOn("scroll", "body"),
        };
        std::vector<QRegularExpression> out;
        for (const QString& p : patterns)
            out.emplace_back(p);
        return out;
    }();
    return accepted;
}

bool accepted(const QString& message) {
    for (const QRegularExpression& re : acceptedMessages())
        if (re.match(message).hasMatch()) return true;
    return false;
}

QString vnuJar() {
    return sourceRoot() + S("/.tools/vnu/node_modules/vnu-jar/build/dist/vnu.jar");
}

// Fails the calling test when the checker cannot run here.
void requireChecker() {
    ASSERT_FALSE(QStandardPaths::findExecutable(S("java")).isEmpty())
        << "java is not installed: scripts/setup installs it (default-jre-headless)";
    ASSERT_TRUE(QFileInfo::exists(vnuJar()))
        << vnuJar().toStdString() << " is missing: scripts/setup installs it (npm package vnu-jar)";
}

QStringList filesUnder(const QString& folder, const QStringList& patterns) {
    QStringList found;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

struct Message {
    QString file, text;
    int line = 0;
};

// Runs the checker over the pages and style sheets; only errors come back.
std::vector<Message> check(const QStringList& files) {
    std::vector<Message> out;
    QProcess p;
    p.start(S("java"), QStringList{S("-jar"), vnuJar(), S("--format"), S("json"), S("--errors-only"),
                                   S("--asciiquotes"), S("--also-check-css"), S("--stdout")} +
                           files);
    EXPECT_TRUE(p.waitForFinished(300000));
    const QByteArray report = p.readAllStandardOutput();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(report, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << "the checker gave no report (exit " << p.exitCode() << ", " << p.errorString().toStdString()
        << "):\n"
        << p.readAllStandardError().toStdString() << report.toStdString();
    for (const QJsonValue m : json.object().value(S("messages")).toArray()) {
        const QJsonObject o = m.toObject();
        out.push_back({QUrl(o.value(S("url")).toString()).toLocalFile(), o.value(S("message")).toString(),
                       o.value(S("lastLine")).toInt()});
    }
    return out;
}

QString listed(const std::vector<Message>& messages) {
    QString s;
    for (const Message& m : messages)
        s += QStringLiteral("\n  %1:%2: %3").arg(m.file).arg(m.line).arg(m.text);
    return s;
}


// Builds `doc` into `folder`; the site must come out without failure.
void build(const QString& doc, const QString& folder, const QString& home) {
    const CliResult r = pageloom({S("build"), doc, S("-o"), folder}, headless(home));
    EXPECT_EQ(r.code, 0) << doc.toStdString() << "\n" << r.err.toStdString();
}

} // namespace

TEST(Validator, ShippedDocumentsGeneratePagesTheCheckerAccepts) {
    ASSERT_NO_FATAL_FAILURE(requireChecker());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = sourceRoot();
    QStringList docs = filesUnder(root + S("/examples"), {S("*.dfm")});
    for (const char* folder : {"GuideExamples", "Guide", "Tutorial", "TutorialMenus"})
        docs += filesUnder(root + S("/resources/") + QLatin1String(folder), {S("*.dfm")});
    ASSERT_GE(docs.size(), 8); // the examples, the guide and its examples, the two tutorials
    for (const QString& doc : docs)
        build(doc,
              dir.filePath(S("sites/") + QFileInfo(doc).dir().dirName() + QLatin1Char('-') +
                           QFileInfo(doc).completeBaseName()),
              dir.filePath(S("home")));
    const QStringList pages = filesUnder(dir.filePath(S("sites")), {S("*.html")});
    ASSERT_GE(pages.size(), docs.size());
    const std::vector<Message> messages = check(pages + filesUnder(dir.filePath(S("sites")), {S("*.css")}));

    std::vector<Message> rejected;
    std::map<QString, int> kept;
    int doctypes = 0;
    for (const Message& m : messages) {
        if (!accepted(m.text)) {
            rejected.push_back(m);
            continue;
        }
        ++kept[m.text];
        if (m.text.startsWith(S("Almost standards mode doctype"))) ++doctypes;
    }
    EXPECT_TRUE(rejected.empty()) << "errors in the generated pages:" << listed(rejected).toStdString();
    // Every page carries the doctype, so the checker has read each one.
    EXPECT_EQ(doctypes, pages.size());
    QString summary;
    for (const auto& [text, count] : kept)
        summary += QStringLiteral("\n  %1 x %2").arg(count, 3).arg(text);
    std::cout << "accepted checker messages over " << pages.size() << " pages:" << summary.toStdString()
              << std::endl;
}

// Markup the shipped documents do not write, each once a fault the checker
// found: these pages too carry no other errors than the accepted ones.
TEST(Validator, LabelTagsDisabledElementsAndFilesPassToo) {
    ASSERT_NO_FATAL_FAILURE(requireChecker());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString movie = dir.filePath(S("movie.swf")), music = dir.filePath(S("music.mid"));
    writeBytes(movie, "FWS movie");
    writeBytes(music, "MThd music");
    auto file = [](const char* name, const char* usage, const QString& path) {
        return QStringLiteral("object %1: TplFile\n  Left = 300\n  Top = 10\n  Width = 100\n  Height = 80\n"
                              "  FileName = '%2'\n  Usage = %3\n  Linked = True\nend\n")
            .arg(QLatin1String(name), path, QLatin1String(usage))
            .toUtf8();
    };
    const struct {
        const char* name;
        QByteArray lines;
        QStringList expected; // what the page must hold, so the check is not empty
    } cases[] = {
        // An element named by an empty tag in a label's text is closed at once,
        // not left open over the text after it.
        {"empty-tags",
         "object Text1: TplLabel\n  Left = 10\n  Top = 10\n  Width = 200\n  Height = 40\n"
         "  Text = '<Box/> then <Go/> and more'\nend\n"
         "object Box: TplPanel\n  Left = 10\n  Top = 60\n  Width = 50\n  Height = 20\n"
         "  Style.BackgroundColor = 255\nend\n"
         "object Go: TplLink\n  Left = 10\n  Top = 90\n  Width = 80\n  Height = 24\n"
         "  Layout = ltButton\n  Text = 'Go'\n  Link = 'next.html'\nend\n",
         {S("<span class=\"Box_nm\"></span> then <button "), S("></button> and more</div>")}},
        // Disabled elements: only form controls carry the attribute.
        {"disabled",
         "object Box: TplPanel\n  Left = 10\n  Top = 10\n  Width = 50\n  Height = 20\n  Enabled = "
         "False\nend\n"
         "object Away: TplLink\n  Left = 10\n  Top = 40\n  Width = 80\n  Height = 20\n"
         "  Text = 'Away'\n  Link = 'away.html'\n  Enabled = False\nend\n"
         "object Order: TplHTMLForm\n  Left = 10\n  Top = 80\n  Width = 300\n  Height = 100\n"
         "  object Agree: TplCheckBox\n    Left = 10\n    Top = 10\n    Text = 'Agree'\n    Enabled = "
         "False\n  end\n"
         "  object Name: TplEdit\n    Left = 10\n    Top = 40\n    Width = 100\n    Enabled = False\n  end\n"
         "end\n",
         {S("<label for=\"Agree\" style="),
          S("<input type=\"checkbox\" id=\"Agree\" name=\"Agree\" value=\"true\" disabled=\"disabled\""),
          S("<a href=\"away.html\" id=\"Away\" style=")}},
        // A Flash movie: embed has no end tag.
        {"flash", file("Movie", "fuFlash", movie), {S("<embed id=\"Movie\" src=\"")}},
    };
    QStringList pages;
    std::map<QString, QString> pageText;
    for (const auto& c : cases) {
        const QString doc = dir.filePath(QLatin1String(c.name) + S(".dfm"));
        writeBytes(doc, pageHolding(c.lines));
        const QString site = dir.filePath(S("sites/") + QLatin1String(c.name));
        build(doc, site, dir.filePath(S("home")));
        const QString page = site + S("/index.html");
        pages << page;
        pageText[page] = QString::fromUtf8(bytes(page));
        for (const QString& e : c.expected)
            EXPECT_TRUE(pageText[page].contains(e)) << c.name << ": " << e.toStdString() << "\n"
                                                    << pageText[page].toStdString();
    }
    std::vector<Message> rejected;
    for (const Message& m : check(pages))
        if (!accepted(m.text)) rejected.push_back(m);
    EXPECT_TRUE(rejected.empty()) << "errors in the generated pages:" << listed(rejected).toStdString();

    // Outside form controls the attribute does nothing, so it is not written.
    const QString& disabled = pageText[dir.filePath(S("sites/disabled/index.html"))];
    EXPECT_EQ(disabled.count(S("disabled=\"disabled\"")), 2) << disabled.toStdString(); // the two inputs

    // Background music: bgsound, which the checker calls obsolete whatever its
    // form, takes no end tag either.
    const QString doc = dir.filePath(S("music.dfm"));
    writeBytes(doc, pageHolding(file("Music", "fuMusic", music)));
    build(doc, dir.filePath(S("sites/music")), dir.filePath(S("home")));
    const QString page = QString::fromUtf8(bytes(dir.filePath(S("sites/music/index.html"))));
    EXPECT_TRUE(page.contains(S("<bgsound id=\"Music\" src=\""))) << page.toStdString();
    EXPECT_FALSE(page.contains(S("</bgsound>")));
}
