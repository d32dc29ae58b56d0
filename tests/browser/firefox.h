// Generated pages in headless Firefox. Firefox has no way to print the page
// after its scripts ran, so the test serves the page's folder over HTTP on
// 127.0.0.1 and the page posts what it found back to the same server.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace pl::test {

// Goes at the end of a page's body after a probe script: once the probe has
// put its <pre id="probe">, its text is posted back to the serving test.
extern const QByteArray reportProbeScript;

// Serves the folder of `pageFile`, opens the page in a fresh headless Firefox
// whose viewport is `viewport`, and returns the probe's text the page posted;
// an error text starts with "!" (also when Firefox's viewport was another
// size). Firefox and every process it started are gone when this returns.
QString runInFirefox(const QString& pageFile, QSize viewport, int timeoutMs = 60000);

} // namespace pl::test
