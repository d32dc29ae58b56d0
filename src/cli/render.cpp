/*
 * Implements the render verb. It parses the arguments, maps the state name and the output suffix,
 * loads the document with the panel modes set, paints the main page and stores the encoded
 * picture. ModeScope puts the process-wide panel modes back on every return path. It returns 0 on
 * success, 1 when reading, size checking or writing fails, and 2 for bad arguments.
 */
#include "cli/render.h"

#include "documents/pagecontainer.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "model/painting.h"
#include "platform/savefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace pl;

namespace {

void errLine(const QString& s) { std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stderr); }

int usageError(const QString& why) {
    errLine(cli::UsageErrorLine("render", why));
    // Exit code 2 keeps bad arguments apart from code 1, which means the document could not be
    // read or the picture not written.
    return 2;
}

// The picture formats by file suffix.
struct Format {
    const char* suffix;
    const char* qtName;
};
// The suffix is lowercased before matching, so "OUT.JPG" and "out.jpeg" both select JPEG.
constexpr Format formats[] = {{"png", "PNG"}, {"jpg", "JPEG"}, {"jpeg", "JPEG"}};

// The designer's forced state and test mode are process-wide; a render must
// not leave them changed for whoever runs next in the same process.
struct ModeScope {
    // The members capture the current values when the scope is built, and the destructor writes
    // those values back.
    int state = TplCustomPanel::forcedState();
    bool live = TplCustomPanel::liveMode();
    ~ModeScope() {
        TplCustomPanel::setForcedState(state);
        TplCustomPanel::setLiveMode(live);
    }
};

} // namespace

const cli::VerbSpec& RenderVerb() {
    static const cli::VerbSpec spec{
        "render", {"DOC"}, {{"output", 'o', "FILE"}, {"state", 0, "STATE"}, {"test-mode"}},
        "DOC -o|--output FILE.png|FILE.jpg [--state normal|over|down|overdown] [--test-mode]",
        "paint the root page as the editor shows it, as PNG or JPEG by the file name"};
    return spec;
}

int cmdRender(const QStringList& args) {
    cli::ParsedArgs parsed;
    QString why;
    switch (cli::ParseArguments(RenderVerb(), args, parsed, why)) {
    // Help prints the usage to standard output and counts as success.
    case cli::ParseResult::Help:
        std::fputs(cli::VerbUsage(RenderVerb()).toUtf8().constData(), stdout);
        return 0;
    case cli::ParseResult::Error:
        return usageError(why);
    case cli::ParseResult::Ok:
        break;
    }
    return cmdRender(parsed);
}

int cmdRender(const cli::ParsedArgs& args) {
    const QString doc = args.operands.value(0), output = args.value("output");
    if (output.isEmpty()) return usageError(QStringLiteral("missing -o FILE (a .png or .jpg file)"));
    const QString stateName = args.has("state") ? args.value("state") : QStringLiteral("normal");
    static const char* stateNames[] = {"normal", "over", "down", "overdown"};
    int state = -1;
    for (int s = 0; s < 4; ++s)
        if (stateName == QLatin1String(stateNames[s])) state = s;
    if (state < 0)
        return usageError(
            QStringLiteral("unknown state '%1' for --state: use normal, over, down or overdown").arg(stateName));
    const QString suffix = QFileInfo(output).suffix().toLower();
    const char* format = nullptr;
    for (const Format& f : formats)
        if (suffix == QLatin1String(f.suffix)) format = f.qtName;
    if (!format)
        return usageError(
            QStringLiteral("cannot tell the picture format of '%1': name a .png, .jpg or .jpeg file").arg(output));

    // Declared before the modes change, so every early return below, including the failed load,
    // restores them.
    ModeScope restore;
    // Set before reading: the elements take their state when loading ends.
    TplCustomPanel::setForcedState(state);
    TplCustomPanel::setLiveMode(args.has("test-mode"));
    TPageContainer container;
    TWarnings errors;
    try {
        container.loadFromFile(doc, errors);
    } catch (const PlError& e) {
        errLine(msg("READFROMERROR", {doc}) + QLatin1Char('\n') + msg("SYSTEMERROR") + QStringLiteral(": ") +
                e.text());
        return 1;
    }
    // Warnings from reading are printed but do not stop the render.
    if (errors.lineCount() > 0) {
        errLine(msg("READERRORCOUNT", {QString::number(errors.lineCount()), doc}));
        for (const QString& line : errors.lines()) errLine(line);
    }
    TplPage* page = container.mainPage();
    if (!page) {
        errLine(QStringLiteral("%1 has no page").arg(doc));
        return 1;
    }
    // Far past any screen, and the painter's own limit: refused before memory and time go into it.
    constexpr int maxSide = 32767;
    if (page->width() > maxSide || page->height() > maxSide) {
        errLine(QStringLiteral("The page of %1 is %2 x %3 pixels: too large to render (at most %4 on a side)")
                    .arg(doc)
                    .arg(page->width())
                    .arg(page->height())
                    .arg(maxSide));
        return 1;
    }
    QImage picture = RenderTree(*page).convertToFormat(QImage::Format_ARGB32);
    // The format comes from the table above, so comparing names picks the JPEG path.
    if (qstrcmp(format, "JPEG") == 0) {
        // JPEG has no transparency: what the page leaves clear shows white.
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, picture);
        picture = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString why;
    // The picture is encoded into memory first, so a failed encode never touches the output file.
    if (picture.isNull() || !picture.save(&buffer, format)) {
        why = QStringLiteral("the picture could not be encoded as %1").arg(QLatin1String(format));
    } else if (SaveFileAtomic(output, bytes, &why)) {
        return 0;
    }
    errLine(msg("SAVETOERROR", {output}) + QLatin1Char('\n') + msg("SYSTEMERROR") + QStringLiteral(": ") + why);
    return 1;
}
