#include "cli/render.h"

#include "documents/pagecontainer.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "model/painting.h"

#include <QImage>
#include <QSaveFile>
#include <cstdio>

using namespace pl;

namespace {

const char* renderUsage =
    "Usage: pageloom render DOC -o OUT.png [--state normal|over|down|overdown] [--test-mode]\n";

void errLine(const QString& s) {
    std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

int usageError(const QString& why) {
    errLine(why);
    std::fputs(renderUsage, stderr);
    return 2;
}

// The designer's forced state and test mode are process-wide; a render must
// not leave them changed for whoever runs next in the same process.
struct ModeScope {
    int state = TplCustomPanel::forcedState();
    bool live = TplCustomPanel::liveMode();
    ~ModeScope() {
        TplCustomPanel::setForcedState(state);
        TplCustomPanel::setLiveMode(live);
    }
};

} // namespace

int cmdRender(const QStringList& args) {
    QString doc, out;
    int state = hsNormal;
    bool testMode = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-o")) {
            if (++i >= args.size()) return usageError(QStringLiteral("-o needs a file name"));
            out = args[i];
        } else if (a == QLatin1String("--state")) {
            if (++i >= args.size()) return usageError(QStringLiteral("--state needs a state"));
            static const char* names[] = {"normal", "over", "down", "overdown"};
            state = -1;
            for (int s = 0; s < 4; ++s)
                if (args[i] == QLatin1String(names[s])) state = s;
            if (state < 0) return usageError(QStringLiteral("Unknown state \"%1\"").arg(args[i]));
        } else if (a == QLatin1String("--test-mode")) {
            testMode = true;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return usageError(QStringLiteral("Unknown option \"%1\"").arg(a));
        } else if (doc.isEmpty()) {
            doc = a;
        } else {
            return usageError(QStringLiteral("Only one document can be rendered"));
        }
    }
    if (doc.isEmpty()) return usageError(QStringLiteral("No document given"));
    if (out.isEmpty()) return usageError(QStringLiteral("No output file given (-o)"));

    ModeScope restore;
    // Set before reading: the elements take their state when loading ends.
    TplCustomPanel::setForcedState(state);
    TplCustomPanel::setLiveMode(testMode);
    TPageContainer container;
    TWarnings errors;
    try {
        container.loadFromFile(doc, errors);
    } catch (const PlError& e) {
        errLine(msg("READFROMERROR", {doc}) + QLatin1Char('\n') + msg("SYSTEMERROR") + QStringLiteral(": ") +
                e.text());
        return 1;
    }
    if (errors.lineCount() > 0) {
        errLine(msg("READERRORCOUNT", {QString::number(errors.lineCount()), doc}));
        for (const QString& line : errors.lines())
            errLine(line);
    }
    TplPage* page = container.mainPage();
    if (!page) {
        errLine(QStringLiteral("%1 has no page").arg(doc));
        return 1;
    }
    const QImage picture = RenderTree(*page).convertToFormat(QImage::Format_ARGB32);
    QSaveFile f(out);
    if (!f.open(QIODevice::WriteOnly) || !picture.save(&f, "PNG") || !f.commit()) {
        errLine(msg("SAVETOERROR", {out}) + QLatin1Char('\n') + f.errorString());
        return 1;
    }
    return 0;
}
