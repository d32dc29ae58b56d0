// Runs a probe script in a generated page in either engine.
#pragma once

#include "browsertest.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace pl::test {

// Loads a generated page with a probe script added at the end of its body and
// returns what the probe put into <pre id="probe">; an error text starts with "!".
// Chromium prints the page after its scripts ran (timers on a virtual clock of
// `virtualTimeMs` when given); in Firefox the page posts the probe's text back
// (its timers run in real time there).
QString runProbe(Engine engine, const QString& pageFile, const QByteArray& script, QSize window,
                 int virtualTimeMs = 0);

} // namespace pl::test
