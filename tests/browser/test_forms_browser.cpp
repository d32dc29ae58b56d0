// Generated forms in headless Chromium and Firefox: every field shows at the
// box the editor lays it out at, and a form submitted to a small HTTP server
// on 127.0.0.1 sends exactly the request the editor's test mode builds from
// the same entries.
#include "documents/pagecontainer.h"
#include "elements/formsubmit.h"
#include "elements/plcheckbox.h"
#include "elements/pledit.h"
#include "elements/plhiddenfield.h"
#include "elements/plselect.h"
#include "generator/driver.h"
#include "generator/warnings.h"

#include "../guiapp.h"
#include "browsertest.h"
#include "firefox.h"
#include "probe.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMap>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace pl;

namespace {

// Answers every request with a page that holds the request: method, path,
// content type and body, each base64-encoded ("-" when empty). Sent from a
// page served over HTTP (Firefox's), the answer also posts them to the
// server of that page.
const char* serverScript = R"PY(
import base64, http.server, json, sys
REPORT = """<script>(function(){var from=%s;if(!/^http/.test(from))return;
try{var x=new XMLHttpRequest();x.open('POST',new URL(from).origin+'/probe-result',false);
x.setRequestHeader('Content-Type','text/plain;charset=UTF-8');
x.send(innerWidth+'x'+innerHeight+'\\n'+document.getElementById('probe').textContent);}catch(e){}})();</script>"""
def b64(data):
    return base64.b64encode(data).decode() if data else '-'
class Handler(http.server.BaseHTTPRequestHandler):
    def reply(self, body):
        if self.path.startswith('/favicon'):
            self.send_error(404)
            return
        fields = [self.command.encode(), self.path.encode(), self.headers.get('Content-Type', '').encode(), body]
        report = REPORT % json.dumps(self.headers.get('Referer', '')).replace('<', '\\u003c')
        page = ('<html><body><pre id="probe">' + ' '.join(b64(f) for f in fields) + '</pre>' + report + '</body></html>').encode()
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
using pl::test::Engine;
using pl::test::runProbe;

// A text the face of a font is told by.
const char* faceSample = "Hamburgefonstiv 0123 WMQ";

// The border box of every element with an id once the page is laid out; a
// check box or radio button carries its id on the input inside its label:
// the label's box goes by the name, the input's by the name and "/box", and
// the width of the face sample in the label's font by the name and "/face".
const QByteArray boxProbe =
    QByteArray("<script type=\"text/javascript\">(function(){var out=[];var all=document.getElementsByTagName('*');"
               "var c=document.createElement('canvas').getContext('2d');"
               "function put(name,e){var r=e.getBoundingClientRect();"
               "out.push(name+' '+r.left.toFixed(2)+' '+r.top.toFixed(2)+' '+r.width.toFixed(2)+' '+r.height.toFixed(2));}"
               "for(var i=0;i<all.length;i++){var e=all[i];if(!e.id||e.tagName=='BODY')continue;"
               "if(e.type=='checkbox'||e.type=='radio'){var l=e.parentNode;put(e.id,l);put(e.id+'/box',e);"
               "var s=getComputedStyle(l);c.font=s.fontStyle+' '+s.fontWeight+' '+s.fontSize+' '+s.fontFamily;"
               "out.push(e.id+'/face '+c.measureText('") +
    faceSample +
    "').width.toFixed(2));}else put(e.id,e);}"
    "var p=document.createElement('pre');p.id='probe';p.textContent=out.join('\\n');document.body.appendChild(p);})();</script>";

// The boxes the editor gives every element in page coordinates (without
// margins, as the browser measures), and the box it draws a check box or
// radio button in. A hidden field has no box in the page.
void editorBoxes(const TControlBase& c, QPoint origin, QMap<QString, QRectF>& out) {
    for (TControlBase* child : c.children()) {
        auto* e = dynamic_cast<TplCustomPanel*>(child);
        if (!e || !e->visible() || dynamic_cast<TplHiddenField*>(e)) continue;
        const QPoint at = origin + QPoint(e->left(), e->top());
        const int ml = e->resolvedMargin(3), mt = e->resolvedMargin(1);
        const int mr = e->resolvedMargin(4), mb = e->resolvedMargin(2);
        out.insert(e->name(), QRectF(at.x() + ml, at.y() + mt, e->width() - ml - mr, e->height() - mt - mb));
        if (auto* box = dynamic_cast<TplCheckBox*>(e))
            out.insert(e->name() + QStringLiteral("/box"), box->GlyphRect().translated(at));
        editorBoxes(*e, at, out);
    }
}

// The elements whose box in the engine is not the editor's (placed within a
// pixel, sized exactly), one line each. A box after the text of its check
// box or radio button sits where the engine ends the text: where the engine
// draws that text in another face than the editor measures it with, the box
// is reported, not compared.
QStringList boxDifferences(Engine engine, const TPageContainer& doc, const QString& pageFile) {
    const QString result = runProbe(engine, pageFile, boxProbe, doc.mainPage()->boundsRect().size());
    if (result.startsWith(QLatin1Char('!'))) return {result.mid(1)};
    QMap<QString, QRectF> page;
    QMap<QString, double> faces;
    for (const QString& line : result.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() == 5) page.insert(f[0], QRectF(f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble()));
        if (f.size() == 2 && f[0].endsWith(QLatin1String("/face"))) faces.insert(f[0].chopped(5), f[1].toDouble());
    }
    QMap<QString, QRectF> editor;
    editorBoxes(*doc.mainPage(), QPoint(0, 0), editor);
    if (editor.isEmpty()) return {QStringLiteral("the document has no elements")};
    // Sizes are whole pixels in both; a box placed in a line of text may
    // start at a fraction.
    auto near = [](double a, double b, double by) { return std::abs(a - b) <= by; };
    QStringList differences;
    for (auto it = editor.cbegin(); it != editor.cend(); ++it) {
        const QRectF want = *it, got = page.value(it.key(), QRectF(-1, -1, -1, -1));
        const bool same = near(want.x(), got.x(), 1) && near(want.y(), got.y(), 1) &&
                          near(want.width(), got.width(), 0.01) && near(want.height(), got.height(), 0.01);
        if (same) continue;
        const QString line = QStringLiteral("%1: editor (%2,%3 %4x%5) page (%6,%7 %8x%9)")
                                 .arg(it.key())
                                 .arg(want.x()).arg(want.y()).arg(want.width()).arg(want.height())
                                 .arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height());
        const QString name = it.key().section(QLatin1Char('/'), 0, 0);
        auto* box = dynamic_cast<TplCheckBox*>(doc.findComponent(name));
        if (box && it.key().endsWith(QLatin1String("/box")) && box->alignment() == taLeftJustify) {
            const double mine = QFontMetricsF(ElementFont(*box)).horizontalAdvance(QLatin1String(faceSample));
            if (std::abs(mine - faces.value(name)) > 0.5) {
                std::cout << "[ REPORT   ] " << pl::test::engineName(engine) << " draws the text of " << name.toStdString()
                          << " in another face (sample " << faces.value(name) << " px wide, editor " << mine
                          << " px): " << line.toStdString() << "\n";
                continue;
            }
        }
        differences << line;
    }
    return differences;
}

struct Arrived {
    QString error;
    QByteArray method, path, contentType, body;
};

// Opens the generated page in the engine, submits its form by script and
// returns what the server received.
Arrived submitInBrowser(Engine engine, const QString& pageFile) {
    Arrived a;
    QFile page(pageFile);
    if (!page.open(QIODevice::ReadOnly)) return {QStringLiteral("cannot read the page"), {}, {}, {}, {}};
    QByteArray html = page.readAll();
    html.replace("</body>", "<script>setTimeout(function(){document.Order.submit();},0);</script></body>");
    QFile probe(QFileInfo(pageFile).dir().filePath(QStringLiteral("submit.html")));
    if (!probe.open(QIODevice::WriteOnly)) return {QStringLiteral("cannot write the probe page"), {}, {}, {}, {}};
    probe.write(html);
    probe.close();
    QString arrived;
    if (engine == Engine::Firefox) {
        arrived = pl::test::runInFirefox(probe.fileName(), QSize(640, 480));
        if (arrived.startsWith(QLatin1Char('!'))) return {QStringLiteral("nothing arrived: ") + arrived.mid(1), {}, {}, {}, {}};
    } else {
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
        arrived = m.captured(1);
    }
    const QStringList f = arrived.split(QLatin1Char(' '));
    if (f.size() != 4) return {QStringLiteral("bad probe: ") + arrived, {}, {}, {}, {}};
    auto decode = [](const QString& s) { return s == QLatin1String("-") ? QByteArray() : QByteArray::fromBase64(s.toLatin1()); };
    a.method = decode(f[0]);
    a.path = decode(f[1]);
    a.contentType = decode(f[2]);
    a.body = decode(f[3]);
    return a;
}

class FormsInBrowser : public pl::test::GuiSuite<::testing::TestWithParam<Engine>> {
protected:
    void SetUp() override {
        ASSERT_FALSE(pl::test::browser(GetParam()).isEmpty()) << pl::test::notInstalled(GetParam()).toStdString();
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
        return submitInBrowser(GetParam(), r.mainPage);
    }
    TplCustomPanel& sendButton() { return *dynamic_cast<TplCustomPanel*>(doc.findComponent(QStringLiteral("Send"))); }

    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    TPageContainer doc;
    TplHTMLForm* form = nullptr;
};

class FormBoxes : public pl::test::GuiSuite<::testing::TestWithParam<Engine>> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, FormBoxes, pl::test::allEngines(), pl::test::engineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, FormsInBrowser, pl::test::allEngines(), pl::test::engineParamName);

// Text and password fields, text areas, drop-down and list selects, file
// fields, submit, reset and button links (as input and as button), check
// boxes and radio buttons with the box before or after the text, fields with
// a border and padding of their own: each at the editor's box.
TEST_P(FormBoxes, FieldsTakeTheEditorsBoxes) {
    ASSERT_FALSE(pl::test::browser(GetParam()).isEmpty()) << pl::test::notInstalled(GetParam()).toStdString();
    for (const char* fixture : {"form.dfm", "fields.dfm"}) {
        SCOPED_TRACE(fixture);
        TPageContainer doc;
        TWarnings errors;
        doc.loadFromFile(QStringLiteral(PAGELOOM_FIXTURES "/forms/") + QLatin1String(fixture), errors);
        ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
        QTemporaryDir dir;
        GenerationOptions o;
        o.outputFolder = dir.path();
        const GenerationResult r = Generate(doc, o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QStringList differences = boxDifferences(GetParam(), doc, r.mainPage);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_P(FormsInBrowser, GetSendsTheTestModeAddress) {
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

TEST_P(FormsInBrowser, PostSendsTheTestModeBody) {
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
