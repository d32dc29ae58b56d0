// A generated form submitted by headless Chromium to a small HTTP server on
// 127.0.0.1 sends exactly the request the editor's test mode builds from the
// same entries.
#include "documents/pagecontainer.h"
#include "elements/formsubmit.h"
#include "elements/plcheckbox.h"
#include "elements/pledit.h"
#include "elements/plselect.h"
#include "generator/driver.h"
#include "generator/warnings.h"

#include "../guiapp.h"
#include "browsertest.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pl;

namespace {

// Answers every request with a page that holds the request: method, path,
// content type and body, each base64-encoded ("-" when empty).
const char* serverScript = R"PY(
import base64, http.server, sys
def b64(data):
    return base64.b64encode(data).decode() if data else '-'
class Handler(http.server.BaseHTTPRequestHandler):
    def reply(self, body):
        if self.path.startswith('/favicon'):
            self.send_error(404)
            return
        fields = [self.command.encode(), self.path.encode(), self.headers.get('Content-Type', '').encode(), body]
        page = ('<html><body><pre id="probe">' + ' '.join(b64(f) for f in fields) + '</pre></body></html>').encode()
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(page)))
        self.end_headers()
        self.wfile.write(page)
    def do_GET(self):
        self.reply(b'')
    def do_POST(self):
        self.reply(self.rfile.read(int(self.headers.get('Content-Length', 0))))
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

using pl::test::chromium;

struct Arrived {
    QString error;
    QByteArray method, path, contentType, body;
};

// Opens the generated page, submits its form by script and returns what
// the server received.
Arrived submitInBrowser(const QString& pageFile) {
    Arrived a;
    QFile page(pageFile);
    if (!page.open(QIODevice::ReadOnly)) return {QStringLiteral("cannot read the page"), {}, {}, {}, {}};
    QByteArray html = page.readAll();
    html.replace("</body>", "<script>setTimeout(function(){document.Order.submit();},0);</script></body>");
    QFile probe(QFileInfo(pageFile).dir().filePath(QStringLiteral("submit.html")));
    if (!probe.open(QIODevice::WriteOnly)) return {QStringLiteral("cannot write the probe page"), {}, {}, {}, {}};
    probe.write(html);
    probe.close();
    QTemporaryDir profile;
    QProcess p;
    p.start(chromium(), {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                         QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                         QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
                         QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--virtual-time-budget=10000"),
                         QStringLiteral("--dump-dom"), QStringLiteral("file://") + probe.fileName()});
    if (!p.waitForFinished(60000)) return {QStringLiteral("chromium did not finish"), {}, {}, {}, {}};
    const QString dom = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("<pre id=\"probe\">([^<]*)</pre>")).match(dom);
    if (!m.hasMatch()) return {QStringLiteral("nothing arrived: ") + dom.left(300), {}, {}, {}, {}};
    const QStringList f = m.captured(1).split(QLatin1Char(' '));
    if (f.size() != 4) return {QStringLiteral("bad probe: ") + m.captured(1), {}, {}, {}, {}};
    auto decode = [](const QString& s) { return s == QLatin1String("-") ? QByteArray() : QByteArray::fromBase64(s.toLatin1()); };
    a.method = decode(f[0]);
    a.path = decode(f[1]);
    a.contentType = decode(f[2]);
    a.body = decode(f[3]);
    return a;
}

class FormsInBrowser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_app = pl::test::MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }
    void SetUp() override {
        if (chromium().isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
        ASSERT_TRUE(dir.isValid());
        QFile script(dir.filePath(QStringLiteral("server.py")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(serverScript);
        script.close();
        server.start(QStringLiteral("/usr/bin/python3"), {script.fileName()});
        ASSERT_TRUE(server.waitForReadyRead(20000)) << server.readAllStandardError().toStdString();
        port = server.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);
        TWarnings errors;
        doc.loadFromFile(QStringLiteral(PAGELOOM_FIXTURES "/forms/form.dfm"), errors);
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
        form = dynamic_cast<TplHTMLForm*>(doc.findComponent(QStringLiteral("Order")));
        ASSERT_NE(form, nullptr);
        form->setAction(QStringLiteral("http://127.0.0.1:%1/submit?dropped=1").arg(port));
        form->setTarget(QString()); // the answer must come into the same window
        // Entries made in test mode: typed, chosen and checked.
        auto* customer = dynamic_cast<TplEdit*>(doc.findComponent(QStringLiteral("Customer")));
        auto* notes = dynamic_cast<TplMemo*>(doc.findComponent(QStringLiteral("Notes")));
        auto* color = dynamic_cast<TplSelect*>(doc.findComponent(QStringLiteral("Color")));
        auto* sizes = dynamic_cast<TplSelect*>(doc.findComponent(QStringLiteral("Sizes")));
        auto* subscribe = dynamic_cast<TplCheckBox*>(doc.findComponent(QStringLiteral("Subscribe")));
        auto* slow = dynamic_cast<TplCheckBox*>(doc.findComponent(QStringLiteral("Slow")));
        ASSERT_TRUE(customer && notes && color && sizes && subscribe && slow);
        customer->TypeText(QStringLiteral(" \u00fc\u20ac+=?#/%\t~"));
        notes->TypeText(QStringLiteral("\rthird  line\r\n"));
        color->SelectOption(0);
        sizes->SelectOption(0, true);
        subscribe->Click();
        slow->Click();
    }
    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
    Arrived generateAndSubmit() {
        GenerationOptions o;
        o.outputFolder = dir.filePath(QStringLiteral("site"));
        const GenerationResult r = Generate(doc, o);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return submitInBrowser(r.mainPage);
    }
    TplCustomPanel& sendButton() { return *dynamic_cast<TplCustomPanel*>(doc.findComponent(QStringLiteral("Send"))); }

    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    TPageContainer doc;
    TplHTMLForm* form = nullptr;
    static QGuiApplication* s_app;
};
QGuiApplication* FormsInBrowser::s_app = nullptr;

} // namespace

TEST_F(FormsInBrowser, GetSendsTheTestModeAddress) {
    const Arrived a = generateAndSubmit();
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    const TSubmitRequest r = BuildSubmitRequest(sendButton());
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(a.method, QByteArray("GET"));
    const QByteArray origin = QStringLiteral("http://127.0.0.1:%1").arg(port).toLatin1();
    ASSERT_TRUE(r.address.startsWith(origin));
    const QByteArray expected = r.address.mid(origin.size());
    EXPECT_EQ(a.path.toStdString(), expected.toStdString());
    EXPECT_TRUE(a.path.contains("Customer=Tom+%26+%22Jerry%22+%27n%27+Caf%C3%A9+%C3%BC%E2%82%AC%2B%3D%3F%23%2F%25%09%7E"));
}

TEST_F(FormsInBrowser, PostSendsTheTestModeBody) {
    // With a file field: multipart, compared under the browser's boundary.
    form->setMethod(fmtPost);
    Arrived a = generateAndSubmit();
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    EXPECT_EQ(a.method, QByteArray("POST"));
    const QByteArray marker = "multipart/form-data; boundary=";
    ASSERT_TRUE(a.contentType.startsWith(marker)) << a.contentType.toStdString();
    TSubmitRequest r = BuildSubmitRequest(sendButton(), QUrl(), a.contentType.mid(marker.size()));
    EXPECT_EQ(a.contentType.toStdString(), r.contentType.toStdString());
    EXPECT_EQ(a.body.toStdString(), r.body.toStdString());
    EXPECT_EQ(a.path, QByteArray("/submit?dropped=1"));

    // Without one: a urlencoded body.
    delete doc.findComponent(QStringLiteral("Upload"));
    a = generateAndSubmit();
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    r = BuildSubmitRequest(sendButton());
    EXPECT_EQ(a.contentType.toStdString(), r.contentType.toStdString());
    EXPECT_EQ(a.body.toStdString(), r.body.toStdString());
}
