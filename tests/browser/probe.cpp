/*
 * Writes a probe copy of a generated page and loads it in a headless browser. The probe script,
 * plus the report script for Firefox, goes before the closing body tag. Firefox runs are handed to
 * runInFirefox. Chromium is started here with a throwaway profile, and the probe's pre text is cut
 * from the DOM it dumps to standard output. Every failure comes back as text starting with "!".
 */
#include "probe.h"

#include "firefox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace pl::test {

QString runProbe(Engine engine, const QString& pageFile, const QByteArray& script, QSize window, int virtualTimeMs) {
    const QString browser = pl::test::browser(engine);
    if (browser.isEmpty()) return QLatin1Char('!') + notInstalled(engine);
    QFile page(pageFile);
    if (!page.open(QIODevice::ReadOnly)) return QStringLiteral("!cannot read ") + pageFile;
    QByteArray html = page.readAll();
    const QByteArray report = engine == Engine::Firefox ? reportProbeScript : QByteArray();
    // A page without "</body>" gets no script, so the run ends without probe output.
    html.replace("</body>", script + report + "</body>");
    // The copy sits beside the page so its relative references resolve as the page's own; an
    // earlier probe.html there is overwritten.
    QFile probe(QFileInfo(pageFile).dir().filePath(QStringLiteral("probe.html")));
    if (!probe.open(QIODevice::WriteOnly)) return QStringLiteral("!cannot write the probe page");
    probe.write(html);
    probe.close();
    if (engine == Engine::Firefox) return runInFirefox(probe.fileName(), window);

    // A new empty profile for each run; the folder is removed when this returns.
    QTemporaryDir profile;
    QProcess p;
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                      QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                      QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
                      QStringLiteral("--hide-scrollbars"),
                      QStringLiteral("--user-data-dir=") + profile.path(),
                      QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()),
                      QStringLiteral("--dump-dom"), QStringLiteral("file://") + probe.fileName()};
    // Timers of the page run on a virtual clock, so delays cost no real time.
    if (virtualTimeMs > 0) args.insert(args.size() - 2, QStringLiteral("--virtual-time-budget=%1").arg(virtualTimeMs));
    p.start(browser, args);
    if (!p.waitForFinished(60000)) return QStringLiteral("!chromium did not finish");
    const QString dom = QString::fromUtf8(p.readAllStandardOutput());
    // The capture ends at the first "<".
    const QRegularExpression pre(QStringLiteral("<pre id=\"probe\">([^<]*)</pre>"));
    const auto m = pre.match(dom);
    if (!m.hasMatch()) return QStringLiteral("!no probe output; stderr: ") + QString::fromUtf8(p.readAllStandardError());
    return m.captured(1);
}

} // namespace pl::test
