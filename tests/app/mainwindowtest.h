// The main window the editor's widget suites drive: fresh settings, normal
// edit state, shown and active, and documents opened from copies of fixtures
// (so that saving them is allowed).
#pragma once

#include "app/docwindow.h"
#include "app/mainwindow.h"
#include "appfixture.h"
#include "documents/appsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace pl::test {

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MakeApplication(); }
    void SetUp() override {
        AppSettings() = TAppSettings();
        SetTestMode(false);
        SetCurrentEditState(hsNormal);
        main = std::make_unique<TplMainForm>();
        main->resize(windowSize);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->activateWindow();
        (void)QTest::qWaitForWindowActive(main.get());
    }
    void TearDown() override {
        for (TDocWindow* w : main->documents()) w->session().setHost(nullptr);
        main.reset();
    }
    // A copy of tests/fixtures/`fixture` named `name` in the temporary folder, opened.
    TDocWindow* openCopy(const char* fixture, const char* name = "doc.dfm") {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(PAGELOOM_FIXTURES "/") + QString::fromLatin1(fixture), path));
        TDocWindow* w = main->openDocument(path);
        EXPECT_NE(w, nullptr);
        QCoreApplication::processEvents();
        return w;
    }

    QSize windowSize{1100, 800};
    QTemporaryDir dir;
    std::unique_ptr<TplMainForm> main;
};

} // namespace pl::test
