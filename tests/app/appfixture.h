// The widget application the editor's test suites share. Made once and kept
// to the end of the process (widgets of one suite may outlive it), with the
// settings file, configuration, cache and runtime folders in a temporary
// folder so that no user file is read or touched.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pl::test {

inline QApplication* MakeApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    if (QCoreApplication::instance()) return nullptr; // another kind of application is running
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pageloom-apptest-XXXXXX"));
    const QByteArray root = home.path().toUtf8();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PAGELOOM_CONFIG")) qputenv("PAGELOOM_CONFIG", root + "/Config.ini");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_DATA_HOME", root + "/data");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants an owner-only runtime folder.
        QDir().mkpath(QString::fromUtf8(root + "/runtime"));
        QFile::setPermissions(QString::fromUtf8(root + "/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    }
    static int argc = 1;
    static char name[] = "pageloom-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

} // namespace pl::test
