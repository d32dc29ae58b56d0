// Running the pageloom binary as a user would, headless.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace clitest {

struct CliResult {
    int code = -1;
    QString out, err;
};

// No display, and (when `home` is given) configuration and cache folders of
// the test's own, so that runs neither open an editor nor touch the user's files.
inline QProcessEnvironment headless(const QString& home = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!home.isEmpty()) {
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    }
    return env;
}

inline CliResult pageloom(const QStringList& args, const QProcessEnvironment& env = headless()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PAGELOOM_BINARY), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

inline QString fixture(const char* name) {
    return QStringLiteral(PAGELOOM_FIXTURES "/documents/") + QString::fromLatin1(name);
}

inline QByteArray bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

// The minimal document with `lines` inserted at `at` (as the page's
// properties or objects are indented, CRLF).
inline QByteArray minimalWith(const QByteArray& lines, qsizetype (*at)(const QByteArray& doc)) {
    QByteArray doc = bytes(fixture("minimal.dfm"));
    const qsizetype where = at(doc);
    EXPECT_GT(where, 0);
    QByteArray added;
    for (const QByteArray& l : lines.split('\n'))
        if (!l.isEmpty()) added += "    " + l + "\r\n";
    return doc.insert(where, added);
}

// The minimal document with `lines` added to its page's properties.
inline QByteArray pageWith(const QByteArray& lines) {
    return minimalWith(lines, [](const QByteArray& doc) { return doc.indexOf("    AutoSizeXY"); });
}

// The minimal document with `objects` placed on its page.
inline QByteArray pageHolding(const QByteArray& objects) {
    return minimalWith(objects, [](const QByteArray& doc) { return doc.lastIndexOf("  end\r\nend"); });
}

} // namespace clitest
