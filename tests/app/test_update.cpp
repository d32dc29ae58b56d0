// The update check against a small HTTP server of the test's own on 127.0.0.1.
#include "app/updatecheck.h"
#include "appfixture.h"
#include "documents/appsettings.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pl;

namespace {

// Answers every request with `body` and remembers the request lines.
class TinyServer : public QTcpServer {
public:
    // Sent as the body of every response; the Content-Length header is computed from its size.
    QByteArray body;
    // Status code put in each response's status line, whose reason phrase is always X.
    int status = 200;
    // Second space-separated token of each chunk read, e.g. "/pl/upd/..." from "GET /pl/upd/...
    // HTTP/1.1", one entry per readyRead.
    QStringList paths;
    TinyServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    // value(1) gives an empty string rather than failing when the data holds no
                    // space.
                    paths << QString::fromLatin1(request.split(' ').value(1));
                    s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Together with Connection: close this ends each exchange, so the next check
                    // opens a new connection.
                    s->disconnectFromHost();
                });
            }
        });
    }
};

struct Result {
    UpdateAnswer answer = UpdateAnswer::Invalid;
    QString error;
};

// Starts one check and waits up to 10 s for finished; if it never fires, the result stays Invalid
// with an empty error, and the EXPECT above already reports the timeout.
Result run(TinyServer& server, bool automatic) {
    TUpdateCheck check;
    QSignalSpy spy(&check, &TUpdateCheck::finished);
    EXPECT_TRUE(check.start(automatic));
    EXPECT_TRUE(spy.wait(10000));
    Result r;
    if (spy.isEmpty()) return r;
    // The finished signal carries the answer first and the error text second.
    r.answer = spy.front().at(0).value<UpdateAnswer>();
    r.error = spy.front().at(1).toString();
    Q_UNUSED(server);
    return r;
}

class UpdateCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::MakeApplication(); }
    void SetUp() override {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        // Resets to defaults so LastUpdateCheck starts invalid and nothing from an earlier test
        // leaks in; listen above picked a free port, which the address then names.
        AppSettings() = TAppSettings();
        AppSettings().UpdateAddress = QStringLiteral("http://127.0.0.1:%1/pl").arg(server.serverPort());
    }
    TinyServer server;
};

TEST_F(UpdateCheck, AnswersAsTheServerSays) {
    struct Case {
        QByteArray body;
        UpdateAnswer answer;
    } cases[] = {
        {"version=PAGELOOM v4.0\r\n", UpdateAnswer::UpToDate},
        {"name=x\nversion=PAGELOOM v4.1\n", UpdateAnswer::Newer},
        {"nothing here", UpdateAnswer::Invalid},
    };
    // The cases run in order against the same server, with only the body changed between checks.
    for (const Case& c : cases) {
        server.body = c.body;
        const Result r = run(server, false);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.answer, c.answer) << c.body.constData();
    }
    // One request per check; only the first path is checked for the manual prefix, the address
    // path plus /upd/.
    ASSERT_EQ(server.paths.size(), 3);
    EXPECT_TRUE(server.paths[0].startsWith(QStringLiteral("/pl/upd/"))) << server.paths[0].toStdString();
}

TEST_F(UpdateCheck, AutomaticCheckUsesItsPathAndRemembersTheDay) {
    server.body = "version=PAGELOOM v4.0";
    // Holds only because SetUp reset the settings before this test.
    EXPECT_FALSE(AppSettings().LastUpdateCheck.isValid());
    run(server, true);
    ASSERT_EQ(server.paths.size(), 1);
    EXPECT_TRUE(server.paths[0].startsWith(QStringLiteral("/pl/autoupd/"))) << server.paths[0].toStdString();
    EXPECT_EQ(AppSettings().LastUpdateCheck, QDate::currentDate());
}

TEST_F(UpdateCheck, ServerErrorsAreReported) {
    // A 500 must produce an error even though the body would parse as a version.
    server.status = 500;
    server.body = "version=PAGELOOM v9";
    const Result r = run(server, false);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_F(UpdateCheck, NothingHappensWithoutAnAddress) {
    AppSettings().UpdateAddress.clear();
    TUpdateCheck check;
    // start refuses up front, so there is no finished signal to wait for.
    EXPECT_FALSE(check.start(false));
}

} // namespace
