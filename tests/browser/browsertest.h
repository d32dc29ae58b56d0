// What the browser suites share.
#pragma once

#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

namespace pl::test {

// The browser engines a generated page is checked in.
enum class Engine { Chromium, Firefox };

inline const char* engineName(Engine engine) { return engine == Engine::Chromium ? "Chromium" : "Firefox"; }
// Names the engine in test messages.
inline void PrintTo(Engine engine, std::ostream* os) { *os << engineName(engine); }
// Suites checked in every engine: INSTANTIATE_TEST_SUITE_P(Engines, Suite, allEngines(), engineParamName).
inline auto allEngines() { return ::testing::Values(Engine::Chromium, Engine::Firefox); }
inline std::string engineParamName(const ::testing::TestParamInfo<Engine>& info) { return engineName(info.param); }

// The first of `names` on the PATH, empty when there is none.
inline QString findBrowser(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return QString();
}

// The installed Chromium, empty when there is none.
inline QString chromium() { return findBrowser({"chromium", "chromium-browser", "google-chrome"}); }

// The installed Firefox (Debian's ESR first), empty when there is none.
inline QString firefox() { return findBrowser({"firefox-esr", "firefox"}); }

inline QString browser(Engine engine) { return engine == Engine::Chromium ? chromium() : firefox(); }

// What a test says when the engine's browser is missing.
inline QString notInstalled(Engine engine) {
    return engine == Engine::Chromium
               ? QStringLiteral("chromium is not installed (scripts/setup installs it)")
               : QStringLiteral("firefox-esr is not installed (scripts/setup installs it)");
}

} // namespace pl::test
