// The safe opener: which targets pass, and what the viewer is given.
#include "platform/opener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

struct Launch {
    int calls = 0;
    QString program;
    QStringList args;
};

class OpenerTest : public ::testing::Test {
  protected:
    QTemporaryDir tmp;
    QString root;    // the output folder, canonical
    QString outside; // a folder next to it
    QString viewer;  // an executable the tests name as viewer
    Launch launch;
    bool hookResult = true;

    void SetUp() override {
        QDir base(tmp.path());
        ASSERT_TRUE(base.mkpath(QStringLiteral("out/sub")));
        ASSERT_TRUE(base.mkpath(QStringLiteral("outside")));
        root = QFileInfo(base.filePath(QStringLiteral("out"))).canonicalFilePath();
        outside = QFileInfo(base.filePath(QStringLiteral("outside"))).canonicalFilePath();
        touch(root + QStringLiteral("/page.html"));
        touch(root + QStringLiteral("/sub/b.html"));
        touch(root + QStringLiteral("/my \"quoted\" page.html"));
        touch(root + QStringLiteral("/evil.desktop"));
        touch(root + QStringLiteral("/tool.sh"), true);
        touch(outside + QStringLiteral("/secret.html"));
        ASSERT_TRUE(
            QFile::link(outside + QStringLiteral("/secret.html"), root + QStringLiteral("/link.html")));
        ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/linkdir")));
        viewer = tmp.filePath(QStringLiteral("viewer"));
        touch(viewer, true);
        SetLaunchHook([this](const QString& program, const QStringList& args, QString& error) {
            ++launch.calls;
            launch.program = program;
            launch.args = args;
            if (!hookResult) error = QStringLiteral("boom");
            return hookResult;
        });
    }
    void TearDown() override { SetLaunchHook(nullptr); }

    static void touch(const QString& path, bool executable = false) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(executable ? "#!/bin/sh\nexit 0\n" : "<p>x</p>\n");
        f.close();
        if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
    static std::string str(const QString& s) { return s.toStdString(); }
};

} // namespace

TEST_F(OpenerTest, AllowsAddressesAndFilesInsideTheOutputFolder) {
    const struct {
        QString target;
        QUrl url;
    } cases[] = {
        {QStringLiteral("http://example.org/a b"), QUrl(QStringLiteral("http://example.org/a%20b"))},
        {QStringLiteral("https://example.org/"), QUrl(QStringLiteral("https://example.org/"))},
        {QStringLiteral("ftp://example.org/dir/"), QUrl(QStringLiteral("ftp://example.org/dir/"))},
        {QStringLiteral("sftp://example.org/x"), QUrl(QStringLiteral("sftp://example.org/x"))},
        {QStringLiteral("MAILTO:someone@example.org"), QUrl(QStringLiteral("mailto:someone@example.org"))},
        {QStringLiteral("page.html"), QUrl::fromLocalFile(root + QStringLiteral("/page.html"))},
        {QStringLiteral("sub\\b.html"), QUrl::fromLocalFile(root + QStringLiteral("/sub/b.html"))},
        {QStringLiteral("sub/../page.html"), QUrl::fromLocalFile(root + QStringLiteral("/page.html"))},
        {QStringLiteral("sub/"), QUrl::fromLocalFile(root + QStringLiteral("/sub"))},
        {QStringLiteral("."), QUrl::fromLocalFile(root)},
        {root + QStringLiteral("/page.html"), QUrl::fromLocalFile(root + QStringLiteral("/page.html"))},
        {QUrl::fromLocalFile(root + QStringLiteral("/sub/b.html")).toString() + QStringLiteral("#top"),
         QUrl(QUrl::fromLocalFile(root + QStringLiteral("/sub/b.html")).toString() + QStringLiteral("#top"))},
    };
    for (const auto& c : cases) {
        QUrl url;
        QString reason;
        EXPECT_TRUE(CheckOpenTarget(c.target, root, url, reason)) << str(c.target) << ": " << str(reason);
        EXPECT_EQ(url, c.url) << str(c.target) << " -> " << str(url.toString());
    }
}

TEST_F(OpenerTest, RefusesEverythingElse) {
    const QString refused[] = {
        QStringLiteral("javascript:alert(1)"),
        QStringLiteral("data:text/html,<script>alert(1)</script>"),
        QStringLiteral("vbscript:msgbox"),
        QStringLiteral("smb://host/share/x.exe"),
        QStringLiteral("http:///no-host"),
        QStringLiteral("../outside/secret.html"),
        QStringLiteral("sub/../../outside/secret.html"),
        outside + QStringLiteral("/secret.html"),
        QUrl::fromLocalFile(outside + QStringLiteral("/secret.html")).toString(),
        QStringLiteral("file://otherhost/share/page.html"),
        QStringLiteral("link.html"),           // a link out of the folder
        QStringLiteral("linkdir/secret.html"), // a linked folder
        QStringLiteral("tool.sh"),             // a program inside the folder
        QStringLiteral("evil.desktop"),        // a launcher inside the folder
        QStringLiteral("/bin/sh"),
        QStringLiteral("missing.html"),
        QStringLiteral("  "),
    };
    for (const QString& target : refused) {
        QUrl url;
        QString reason;
        EXPECT_FALSE(CheckOpenTarget(target, root, url, reason)) << str(target);
        EXPECT_FALSE(reason.isEmpty()) << str(target);
    }
    // Without an output folder no local file qualifies.
    QUrl url;
    QString reason;
    EXPECT_FALSE(CheckOpenTarget(QStringLiteral("page.html"), QString(), url, reason));
    EXPECT_FALSE(CheckOpenTarget(root + QStringLiteral("/page.html"), QString(), url, reason));
}

TEST_F(OpenerTest, ViewerGetsTheTargetAsOneArgument) {
    const struct {
        QString target;
        QString arg;
    } cases[] = {
        {QStringLiteral("my \"quoted\" page.html"), root + QStringLiteral("/my \"quoted\" page.html")},
        {QStringLiteral("https://example.org/a b\"c d?q=1 2"),
         QStringLiteral("https://example.org/a%20b%22c%20d?q=1%202")},
        // A password in an address never reaches a command line.
        {QStringLiteral("ftp://user:secret@example.org/x.html"),
         QStringLiteral("ftp://user@example.org/x.html")},
    };
    for (const auto& c : cases) {
        launch = {};
        QString error;
        EXPECT_TRUE(LaunchViewer({c.target, viewer, root, false}, error)) << str(error);
        EXPECT_EQ(launch.calls, 1);
        EXPECT_EQ(launch.program, viewer);
        EXPECT_EQ(launch.args, QStringList{c.arg}) << str(c.target);
    }
}

TEST_F(OpenerTest, DesktopHandlesFoldersMailAndTheDefault) {
    const struct {
        OpenRequest request;
        QString arg;
    } cases[] = {
        {{QStringLiteral("page.html"), QString(), root, false}, root + QStringLiteral("/page.html")},
        {{QStringLiteral("sub/b.html"), viewer, root, true}, root + QStringLiteral("/sub")},
        {{QStringLiteral("sub"), viewer, root, false}, root + QStringLiteral("/sub")},
        {{QStringLiteral("sftp://example.org/dir/"), viewer, root, false},
         QStringLiteral("sftp://example.org/dir/")},
        {{QStringLiteral("mailto:a@example.org?subject=Hi&attach=/etc/passwd"), viewer, root, false},
         QStringLiteral("mailto:a@example.org?subject=Hi")},
    };
    for (const auto& c : cases) {
        launch = {};
        QString error;
        EXPECT_TRUE(LaunchViewer(c.request, error)) << str(error);
        EXPECT_EQ(launch.calls, 1);
        EXPECT_EQ(launch.program, QString()) << str(c.request.target);
        EXPECT_EQ(launch.args, QStringList{c.arg}) << str(c.request.target);
    }
}

TEST_F(OpenerTest, FailuresAreReported) {
    QString error;
    // A refused target starts nothing and says why.
    EXPECT_FALSE(LaunchViewer({QStringLiteral("javascript:alert(1)"), viewer, root, false}, error));
    EXPECT_EQ(launch.calls, 0);
    EXPECT_TRUE(error.contains(QStringLiteral("javascript"))) << str(error);

    // A viewer that is no program is not started.
    const QString plain = root + QStringLiteral("/page.html");
    for (const QString& badViewer :
         {QStringLiteral("no-such-viewer-pageloom"), plain, QStringLiteral("bin/sh")}) {
        EXPECT_FALSE(LaunchViewer({QStringLiteral("https://example.org/"), badViewer, root, false}, error));
        EXPECT_EQ(launch.calls, 0);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to open browser window.\n\nCommand was:\n") +
                                     badViewer + QStringLiteral(" \"https://example.org/\"\n\n")))
            << str(error);
    }

    // A start that fails gives the full message.
    hookResult = false;
    EXPECT_FALSE(LaunchViewer({QStringLiteral("page.html"), viewer, root, false}, error));
    EXPECT_EQ(error,
              QStringLiteral("Failed to open browser window.\n\nCommand was:\n") + viewer +
                  QStringLiteral(" \"") + root +
                  QStringLiteral("/page.html\"\n\nPlease choose a different browser application in the "
                                 "Options dialog.\n\nError message was:\nboom"));
}

TEST_F(OpenerTest, RealStartFailureCarriesTheSystemText) {
    SetLaunchHook(nullptr);
    // Executable bit, but nothing the system can run.
    const QString broken = tmp.filePath(QStringLiteral("broken-viewer"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02\x03 not a program");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
    QString error;
    EXPECT_FALSE(LaunchViewer({QStringLiteral("page.html"), broken, root, false}, error));
    const QString tail = QStringLiteral("\n\nError message was:\n");
    ASSERT_TRUE(error.startsWith(QStringLiteral("Failed to open browser window."))) << str(error);
    ASSERT_TRUE(error.contains(tail)) << str(error);
    EXPECT_FALSE(error.mid(error.indexOf(tail) + tail.size()).isEmpty());
}
