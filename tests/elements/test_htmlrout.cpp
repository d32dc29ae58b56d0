#include "elements/htmlrout.h"
#include "model/messages.h"

#include "qtprint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <ostream>

using namespace pl;


namespace {

// QString literals with control characters are easier to read built from pieces.
QString str(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// ---------------------------------------------------------------------------
// Tests on names

TEST(HtmlRoutNames, SchemeWindowsPathAndAbsoluteName) {
    struct Case {
        const char* name;
        bool hasScheme, isWindowsPath, isAbsolute;
    };
    const Case cases[] = {
        {"http://host/a/", true, false, false},
        {"C:\\site\\", true, true, true},
        {"C:/site/", true, false, true},
        {"C:", true, false, true},
        {"\\folder\\x", false, false, true},
        {"/home/user/x", false, false, true},
        {"//server/share", false, false, true},
        {"img\\p.png", false, false, false},
        {"img/p.png", false, false, false},
        {"mailto:me@example.com", true, false, false},
        {"longname:x", true, false, false},   // the colon is the 9th character
        {"longname1:x", false, false, false}, // the 10th is too late
        {"a\\b:\\c", true, true, false},      // ":\" anywhere makes a Windows path
        {"", false, false, false},
        {"a", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString s = str(c.name);
        EXPECT_EQ(HasScheme(s), c.hasScheme);
        EXPECT_EQ(IsWindowsPath(s), c.isWindowsPath);
        EXPECT_EQ(IsAbsoluteName(s), c.isAbsolute);
    }
}

// ---------------------------------------------------------------------------
// Conversions

TEST(HtmlRoutConversions, SeparatorsFoldersAndFileNames) {
    using Fn = QString (*)(const QString&);
    struct Case {
        const char* what;
        Fn fn;
        const char* in;
        const char* expected;
    };
    const Case cases[] = {
        {"ToForwardSlashes", ToForwardSlashes, "C:\\a\\b/c", "C:/a/b/c"},
        {"ToBackslashes", ToBackslashes, "http://h/a\\b", "http:\\\\h\\a\\b"},
        {"ToNativeSeparators", ToNativeSeparators, "C:\\a/b/c", "C:\\a\\b\\c"},
        {"ToNativeSeparators", ToNativeSeparators, "http://h\\a/b", "http://h/a/b"},
        {"ToNativeSeparators", ToNativeSeparators, "img\\p.png", "img/p.png"},
        {"AsFolder", AsFolder, "img", "img\\"},
        {"AsFolder", AsFolder, "img/", "img\\"},
        {"AsFolder", AsFolder, "a/b", "a\\b\\"},
        {"AsFolder", AsFolder, "a\\b\\", "a\\b\\"},
        {"AsFolder", AsFolder, "C:", "C:\\"},
        // Empty stays empty: a lone "\" would send names to the root.
        {"AsFolder", AsFolder, "", ""},
        {"FileNamePart", FileNamePart, "C:\\site\\p.png", "p.png"},
        {"FileNamePart", FileNamePart, "a/b\\c.htm", "c.htm"},
        {"FileNamePart", FileNamePart, "http://h/a/", ""},
        {"FileNamePart", FileNamePart, "C:\\", ""},
        {"FileNamePart", FileNamePart, "C:x.png", "x.png"},
        {"FileNamePart", FileNamePart, "plain.txt", "plain.txt"},
        {"NativePath", NativePath, "img\\sub\\p.png", "img/sub/p.png"},
        {"NativePath", NativePath, "/home/u/x", "/home/u/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + "(" + c.in + ")");
        EXPECT_EQ(c.fn(str(c.in)), str(c.expected));
    }
}

TEST(HtmlRoutConversions, FileUrlToPath) {
    const QString title = QStringLiteral("My picture") + QChar(1) + QChar(1) + u'\n';
    struct Case {
        QString url;
        QString expected;
    };
    const Case cases[] = {
        {"file:///C:/Docs/a.png", "C:\\Docs\\a.png"},
        {"FILE:///C:/Docs/a.png", "C:\\Docs\\a.png"},
        {"file://server/share/a.png", "server/share/a.png"}, // the rest as it is
        {"file://server/a%20b.png", "server/a%20b.png"},
        // Linux names keep their root and lose their escapes.
        {"file:///home/u/a%20b.png", "\\home\\u\\a b.png"},
        {"file://localhost/home/u/x.png", "\\home\\u\\x.png"},
        {"file:///C:/caf%C3%A9.png", str("C:\\caf\u00e9.png")},
        // Escapes that decode to nothing sensible are kept.
        {"file:///C:/100%zz.png", "C:\\100%zz.png"},
        {"file:///C:/a%E9.png", "C:\\a%E9.png"},
        {"file:///C:/a%00b", "C:\\a%00b"},
        // The title a drop carries goes, with the character after the markers.
        {title + "file:///C:/a/b.htm", "C:\\a\\b.htm"},
        {title + "file://server/x", "server/x"},
        {"C:\\already\\a.png", "C:\\already\\a.png"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(FileUrlToPath(c.url), c.expected);
    }
}

// ---------------------------------------------------------------------------
// ResolveReference

TEST(HtmlRoutResolve, ReferencesAgainstUrlWindowsAndLinuxFolders) {
    struct Case {
        const char* base;
        const char* reference;
        const char* expected;
    };
    const Case cases[] = {
        // URL folders
        {"http://h/a/b/", "../c.html", "http://h/a/c.html"},
        {"http://h/a/b/", "../../../x", "http://h/x"}, // never above the host
        {"http://h/", "../x", "http://h/x"},
        {"http://h/a/", "/top.html", "http://h/top.html"},
        {"http://h/a/", "/", "http://h/"},
        {"http://h/a/", "//other/x.html", "http://other/x.html"},
        {"https://h/a/", "//cdn:81/x", "https://cdn:81/x"}, // an early colon is no scheme here
        {"http://h/a/", "//other/a/../x.html", "http://other/x.html"},
        {"http://h/a/", "ftp://f/x", "ftp://f/x"},
        {"http://h/a/", "C:\\pics\\p.png", "C:\\pics\\p.png"},
        {"http://h/a/", "./b/./c/../d.html", "http://h/a/b/d.html"},
        {"http://h/a/", "././x", "http://h/a/x"},
        {"http://h/a/", "b/c/../../d", "http://h/a/d"},
        {"http://h/a/", "img\\p.png", "http://h/a/img/p.png"},
        {"http://h/a/", "./a:b.png", "http://h/a/a:b.png"},
        {"http://h/a/", "a:b.png", "a:b.png"}, // taken for a scheme, as a drive would be
        {"http://h/a/b/", "..", "http://h/a/"},
        {"http://h/a/b/", ".", "http://h/a/b/"},
        {"http://h/a/", "", "http://h/a/"},
        {"http://h:8080/a/", "../x", "http://h:8080/x"},
        {"http://h/a/", "x.cgi?u=/../y#/./z",
         "http://h/a/x.cgi?u=/../y#/./z"},                   // query and fragment untouched
        {"http://h/a/", "x?p=C:\\y", "http://h/a/x?p=C:/y"}, // a URL stays a URL
        // Windows folders
        {"C:\\site\\", "img/./p.png", "C:\\site\\img\\p.png"},
        {"C:\\site\\", "/img/p.png", "C:\\site\\img\\p.png"},
        {"C:\\site\\", "\\img\\p.png", "C:\\site\\img\\p.png"},
        {"C:\\site\\sub\\", "..\\x.png", "C:\\site\\x.png"},
        {"C:\\site\\", "../../../x.png", "C:\\x.png"},
        {"C:\\", "../x.png", "C:\\x.png"},
        {"C:\\site\\", "D:\\pics\\p.png", "D:\\pics\\p.png"},
        {"C:\\site\\", "\\\\server\\share\\p.png", "\\\\server\\share\\p.png"},
        {"C:/site/", "../../x", "C:\\x"}, // a drive name is a Windows path
        // Linux folders
        {"/home/u/site/", "img\\p.png", "/home/u/site/img/p.png"},
        {"/home/u/site/", "../../../../x", "/x"},
        {"/home/u/site/", "/etc/pic.png", "/etc/pic.png"},
        {"\\home\\u\\", "./a.png", "/home/u/a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        EXPECT_EQ(ResolveReference(str(c.base), str(c.reference)), str(c.expected));
    }
}

// ---------------------------------------------------------------------------
// ResolveInside

TEST(HtmlRoutInside, NamesAreNormalisedAndKeptInsideTheFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.path();
    struct Case {
        QString name;
        std::optional<QString> inside; // relative to the folder; none = refused
    };
    const Case cases[] = {
        {"img\\p.png", "img/p.png"},
        {"index.html", "index.html"},
        {"./a/./b/../c.html", "a/c.html"},
        {"a//b\\\\c", "a/b/c"},
        {"a/b/../../c", "c"},
        {"...", "..."}, // a name, not a step up
        {"..a/b..", "..a/b.."},
        {"", ""},
        {"img/..", ""},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"a\\..\\..\\x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\etc\\passwd", std::nullopt},
        {"C:\\x.html", std::nullopt},
        {"C:x.html", std::nullopt},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString out = QStringLiteral("untouched");
        const bool ok = ResolveInside(folder, c.name, out);
        EXPECT_EQ(ok, c.inside.has_value());
        if (c.inside)
            EXPECT_EQ(out, c.inside->isEmpty() ? folder : folder + u'/' + *c.inside);
        else
            EXPECT_EQ(out, QStringLiteral("untouched"));
    }

    // The folder's own spelling is cleaned; a relative folder stays relative.
    QString out;
    ASSERT_TRUE(ResolveInside(folder + QStringLiteral("//"), QStringLiteral("x"), out));
    EXPECT_EQ(out, folder + QStringLiteral("/x"));
    ASSERT_TRUE(ResolveInside(QStringLiteral("out/"), QStringLiteral("a\\b"), out));
    EXPECT_EQ(out, QStringLiteral("out/a/b"));
}

TEST(HtmlRoutInside, SymbolicLinksLeadingOutsideAreRefused) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir top(tmp.path());
    ASSERT_TRUE(top.mkpath(QStringLiteral("out/inner/deep")));
    ASSERT_TRUE(top.mkpath(QStringLiteral("outside")));
    ASSERT_TRUE(top.mkpath(QStringLiteral("out-sibling")));
    const QString out = top.filePath(QStringLiteral("out"));
    const QString outside = top.filePath(QStringLiteral("outside"));
    {
        QFile secret(top.filePath(QStringLiteral("outside/secret")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    }
    struct Link {
        const char* at; // inside out/
        QString target; // what the link holds
    };
    const Link links[] = {
        {"escape", QStringLiteral("../outside")},
        {"escapeAbsolute", outside},
        {"fileLink", outside + QStringLiteral("/secret")},
        {"dangling", top.filePath(QStringLiteral("nowhere"))},
        {"sibling", QStringLiteral("../out-sibling")}, // shares the folder's name as a prefix
        {"toInner", QStringLiteral("inner")},
        {"inner/up", QStringLiteral("..")},
        {"inner/upTwice", QStringLiteral("../..")},
        {"inner/deep/toOut", out},
    };
    for (const Link& l : links)
        ASSERT_TRUE(QFile::link(l.target, out + u'/' + QLatin1String(l.at))) << l.at;

    struct Case {
        const char* name;
        bool inside;
    };
    const Case cases[] = {
        {"escape", false},
        {"escape/x.png", false},
        {"escape\\sub\\x.png", false},
        {"escapeAbsolute/x.png", false},
        {"fileLink", false},
        {"dangling", false},
        {"sibling/x", false},
        {"inner/upTwice/x", false},
        {"inner/../escape/x", false}, // the ".." goes first, the link is still met
        {"toInner/x.png", true},
        {"inner/up/x.png", true},
        {"inner/deep/toOut/inner/x", true},
        {"escape/../x.png", true}, // resolved by name: never goes through the link
        {"inner/deep/new/x.png", true},
        {"missing/dir/x.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString result;
        EXPECT_EQ(ResolveInside(out, QString::fromUtf8(c.name), result), c.inside);
    }

    // A folder reached through a link of its own is the folder: its inside links stay inside.
    const QString viaLink = top.filePath(QStringLiteral("outLink"));
    ASSERT_TRUE(QFile::link(out, viaLink));
    QString result;
    EXPECT_TRUE(ResolveInside(viaLink, QStringLiteral("toInner/x.png"), result));
    EXPECT_EQ(result, viaLink + QStringLiteral("/toInner/x.png"));
    EXPECT_FALSE(ResolveInside(viaLink, QStringLiteral("escape/x.png"), result));
}

// ---------------------------------------------------------------------------
// Files

TEST(HtmlRoutFiles, WholeFilesRoundTripAndReportErrors) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString name = tmp.filePath(QStringLiteral("data.bin"));

    const QByteArray contents[] = {
        QByteArray("line\r\nnext\n\x1a\xff", 14),
        QByteArray("\0\0ab", 4),
        QByteArray("x"), // shorter than before: the old tail must go
        QByteArray(),
    };
    for (const QByteArray& bytes : contents) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        WriteWholeFile(name, bytes);
        EXPECT_EQ(ReadWholeFile(name), bytes);
        QByteArray quiet("previous");
        EXPECT_TRUE(ReadWholeFile(name, quiet));
        EXPECT_EQ(quiet, bytes);
    }

    const QString missing = tmp.filePath(QStringLiteral("missing.bin"));
    const QString inMissingFolder = tmp.filePath(QStringLiteral("no/such/folder/x.bin"));
    for (const QString& bad : {missing, tmp.path()}) {
        SCOPED_TRACE(bad.toStdString());
        try {
            ReadWholeFile(bad);
            ADD_FAILURE() << "no error";
        } catch (const PlError& e) {
            EXPECT_TRUE(e.text().contains(bad)) << e.text().toStdString();
        }
        QByteArray quiet("previous");
        EXPECT_FALSE(ReadWholeFile(bad, quiet));
        EXPECT_EQ(quiet, QByteArray("previous"));
    }
    try {
        WriteWholeFile(inMissingFolder, "x");
        ADD_FAILURE() << "no error";
    } catch (const PlError& e) {
        EXPECT_TRUE(e.text().contains(inMissingFolder)) << e.text().toStdString();
    }
    EXPECT_FALSE(QFile::exists(inMissingFolder));
}

// ---------------------------------------------------------------------------
// SplitUrl

TEST(HtmlRoutUrl, SplitsAddresses) {
    struct Case {
        const char* url;
        const char* base;
        const char* protocol;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"ftp://user:pw@Host.Example.com:2121/site/dir/", "", "ftp", "user", "pw", "Host.Example.com", 2121,
         "/site/dir/"},
        {"FTP://host/x", "", "ftp", "", "", "host", 0, "/x"},
        {"sftp://me@host", "", "sftp", "me", "", "host", 0, ""},
        {"svn+ssh.v-2://h/p", "", "svn+ssh.v-2", "", "", "h", 0, "/p"},
        {"ftp://u:p%40ss@host/", "", "ftp", "u", "p@ss", "host", 0, "/"},
        {"ftp://u:p@ss@host/", "", "ftp", "u", "p@ss", "host", 0, "/"}, // the last "@" ends the user part
        {"ftp://u:a:b@host/", "", "ftp", "u", "a:b", "host", 0, "/"},
        {"http://h?q=/x", "", "http", "", "", "h", 0, "?q=/x"},
        {"ftp://[::1]:21/p", "", "ftp", "", "", "[::1]", 21, "/p"},
        {"ftp://h:notaport/p", "", "ftp", "", "", "h", 0, "/p"},
        {"ftp://h:70000/p", "", "ftp", "", "", "h", 0, "/p"},
        {"/docs/a.html", "", "http", "", "", "", 0, "/docs/a.html"},
        {"http:/x", "", "http", "", "", "", 0, "/x"},
        {"mailto:me@example.com", "", "mailto", "", "", "", 0, "me@example.com"},
        {"./x/y.html", "/a/b/", "", "", "", "", 0, "/a/b/x/y.html"},
        {"../y.html", "/a/b", "", "", "", "", 0, "/a/y.html"},
        {"../../../y", "/a/", "", "", "", "", 0, "/y"},
        {"./y", "", "", "", "", "", 0, "/y"},
        {"ht_tp://x/y", "", "", "", "", "", 0, "ht_tp://x/y"}, // no scheme: "_" is not allowed
        {"1ftp://x/y", "", "", "", "", "", 0, "1ftp://x/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const TUrlParts p = SplitUrl(str(c.url), str(c.base));
        EXPECT_EQ(p.protocol, str(c.protocol));
        EXPECT_EQ(p.user, str(c.user));
        EXPECT_EQ(p.password, str(c.password));
        EXPECT_EQ(p.host, str(c.host));
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.path, str(c.path));
    }
}

// ---------------------------------------------------------------------------
// HTML text

TEST(HtmlRoutHtml, TagEndSkipsQuotedValues) {
    struct Case {
        const char* text;
        qsizetype lt;
        qsizetype expected;
    };
    const Case cases[] = {
        {"<br>", 0, 4},
        {"text <b>bold</b>", 5, 8},
        {"<a href=\"x>y\">t", 0, 14},
        {"<a href='x>y'>t", 0, 14},
        {"<a title=\"it's\">", 0, 16}, // the other quote is just a character
        {"<a title='say \"hi\"'>", 0, 20},
        {"<a b = \"1>\" c=\t\n'>'>", 0, 20}, // white space after "="
        {"<a b=1 c=\"2>\">", 0, 14},
        {"<a href=x>y", 0, 10}, // unquoted: the first ">" ends it
        {"<a b=>", 0, 6},
        {"<a title=\"x>", 0, 0}, // the quote never closes
        {"<a", 0, 0},
        {"<a b=", 0, 0},
        {"<", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TagEnd(str(c.text), c.lt), c.expected);
    }
}

TEST(HtmlRoutHtml, TextCursorStartAndWhiteSpace) {
    const QString text = str(" \t\r\n\fword\x0b  x");
    TTextCursor cursor(text);

    struct Start {
        qsizetype at;
        bool ok;
        qsizetype position; // after the call
    };
    const Start starts[] = {{3, true, 3},
                            {-1, false, 3},
                            {text.size() + 1, false, 3},
                            {text.size(), true, text.size()},
                            {0, true, 0}};
    for (const Start& s : starts) {
        SCOPED_TRACE(s.at);
        EXPECT_EQ(cursor.start(s.at), s.ok);
        EXPECT_EQ(cursor.position(), s.position);
    }

    struct Skip {
        qsizetype from;
        bool backwards;
        qsizetype to;
    };
    const Skip skips[] = {
        {0, false, 5}, // tab, CR, LF, FF and blank
        {2, false, 5},
        {5, false, 5}, // nothing to skip
        {9, false, 9}, // vertical tab is not white space here
        {10, false, 12},
        {5, true, 0},
        {12, true, 10},
        {10, true, 10},
        {text.size(), true, text.size()},
        {text.size(), false, text.size()},
    };
    for (const Skip& s : skips) {
        SCOPED_TRACE(testing::Message() << s.from << (s.backwards ? " back" : " forward"));
        ASSERT_TRUE(cursor.start(s.from));
        s.backwards ? cursor.skipWhiteSpaceBack() : cursor.skipWhiteSpace();
        EXPECT_EQ(cursor.position(), s.to);
    }
}

TEST(HtmlRoutHtml, TextCursorLiterals) {
    const QString text = QStringLiteral("<META name=\"x\"><!-- c --> tail");
    enum Op { StartsWith, Consume, SkipPast, TextUpTo };
    struct Case {
        Op op;
        qsizetype from;
        const char* literal;
        Qt::CaseSensitivity cs;
        bool ok;
        qsizetype position; // after the call
        qsizetype mark;     // after the call; 25 before it
        const char* between;
    };
    const Case cases[] = {
        {StartsWith, 0, "<META", Qt::CaseSensitive, true, 0, 25, ""},
        {StartsWith, 0, "<meta", Qt::CaseSensitive, false, 0, 25, ""},
        {StartsWith, 0, "<meta", Qt::CaseInsensitive, true, 0, 25, ""},
        {StartsWith, 27, "ail and more", Qt::CaseSensitive, false, 27, 25, ""},
        {Consume, 0, "<meta", Qt::CaseInsensitive, true, 5, 0, ""},
        {Consume, 1, "<META", Qt::CaseSensitive, false, 1, 25, ""},
        {Consume, 30, "", Qt::CaseSensitive, true, 30, 30, ""},
        {SkipPast, 0, "\">", Qt::CaseSensitive, true, 15, 0, ""},
        {SkipPast, 15, "\">", Qt::CaseSensitive, false, 15, 25, ""},
        {SkipPast, 0, "-->", Qt::CaseSensitive, true, 25, 0, ""},
        {SkipPast, 3, "<meta", Qt::CaseInsensitive, false, 3, 25, ""},
        {TextUpTo, 19, "-->", Qt::CaseSensitive, true, 25, 19, " c "},
        {TextUpTo, 15, "<!--", Qt::CaseSensitive, true, 19, 15, ""},
        {TextUpTo, 5, "NAME=", Qt::CaseInsensitive, true, 11, 5, " "},
        {TextUpTo, 20, "<!--", Qt::CaseSensitive, false, 20, 25, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " at " << c.from << " " << c.literal);
        TTextCursor cursor(text);
        // Leave the mark away from every position under test.
        ASSERT_TRUE(cursor.start(25));
        ASSERT_TRUE(cursor.consume(QStringLiteral(" ")));
        ASSERT_EQ(cursor.mark(), 25);
        ASSERT_TRUE(cursor.start(c.from));

        QString between = QStringLiteral("unchanged");
        bool ok = false;
        const QString literal = str(c.literal);
        switch (c.op) {
        case StartsWith:
            ok = cursor.startsWith(literal, c.cs);
            break;
        case Consume:
            ok = cursor.consume(literal, c.cs);
            break;
        case SkipPast:
            ok = cursor.skipPast(literal, c.cs);
            break;
        case TextUpTo:
            ok = cursor.textUpTo(literal, between, c.cs);
            break;
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(cursor.position(), c.position);
        EXPECT_EQ(cursor.mark(), c.mark);
        if (c.op == TextUpTo) {
            EXPECT_EQ(between, str(c.between));
        }
    }
}

TEST(HtmlRoutHtml, TextCursorPeekIsBoundedAndDoesNotMove) {
    const QString text = QString(1500, u'a') + QStringLiteral("bc");
    TTextCursor cursor(text);
    struct Case {
        qsizetype at;
        qsizetype n;
        qsizetype length;
    };
    const Case cases[] = {{0, 5, 5}, {0, 5000, 1000}, {1499, 10, 3}, {text.size(), 10, 0}, {0, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " " << c.n);
        ASSERT_TRUE(cursor.start(c.at));
        EXPECT_EQ(cursor.peek(c.n), text.mid(c.at, c.length));
        EXPECT_EQ(cursor.position(), c.at);
    }
}
