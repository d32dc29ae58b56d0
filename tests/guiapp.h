// A GUI application for the test suites that measure or draw text: fonts
// need one. Suites make it in SetUpTestSuite and free it in TearDownTestSuite,
// so the other suites keep running without.
#pragma once

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace pl::test {

inline QGuiApplication* MakeGuiApplication() {
    if (QCoreApplication::instance()) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants an owner-only runtime folder.
        const QByteArray dir = QDir::tempPath().toUtf8() + "/pageloom-test-runtime";
        QDir().mkpath(QString::fromUtf8(dir));
        QFile::setPermissions(QString::fromUtf8(dir), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    static int argc = 1;
    static char name[] = "pageloom-test";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
}

// A test suite base that makes the GUI application for its tests and frees
// it after them; `Base` is ::testing::Test or a parameterized test.
template <class Base = ::testing::Test>
class GuiSuite : public Base {
protected:
    static void SetUpTestSuite() { s_app = MakeGuiApplication(); }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }
    static inline QGuiApplication* s_app = nullptr;
};

} // namespace pl::test
