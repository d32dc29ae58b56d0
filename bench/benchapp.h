// The GUI application benchmarks that measure or draw text need; it lives
// for the whole run.
#pragma once

#include <QGuiApplication>

namespace pl::bench {

inline void ensureApp() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "pageloom_bench";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

} // namespace pl::bench
