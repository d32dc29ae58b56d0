// pageloom: with a verb it works headless; the editor comes with the widgets front end.
#include "documents/dump.h"
#include "documents/pagecontainer.h"
#include "generator/driver.h"
#include "generator/publish.h"
#include "render.h"
#include "app/mainwindow.h"
#include "model/resolve.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "stream/objectstream.h"

#include <QFile>
#include <functional>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

using namespace pl;

namespace {

const char* usage =
    "Usage: pageloom VERB [ARGS]\n"
    "\n"
    "Verbs:\n"
    "  build DOC [-o DIR] [--compact]    generate the web site; prints warnings and the main page\n"
    "  check DOC                          read a document and list the problems found\n"
    "  convert IN OUT --to text|binary|resource\n"
    "                                     convert a component stream between its forms\n"
    "                                     (binary = the bare \"TPF0\" object)\n"
    "  dump DOC --layout                  print the element tree with boxes and alignment\n"
    "  dump DOC --styles NAME             print the style report of an element\n"
    "  publish DOC [-o DIR] [--no-smart] [--active]\n"
    "                                     generate the site and upload it to the main page's\n"
    "                                     FTP address, leaving out files the server already has\n"
    "  render DOC -o PNG [--state normal|over|down|overdown] [--test-mode]\n"
    "                                     paint the root page as the editor shows it\n"
    "  save DOC OUT                       read a document and write it back as OUT\n"
    "  --help                             show this text\n";

void out(const QString& s) { std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stdout); }
void err(const QString& s) { std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stderr); }

QString cannotRead(const QString& path, const QString& why) {
    return msg("READFROMERROR", {path}) + QLatin1Char('\n') + msg("SYSTEMERROR") + QStringLiteral(": ") + why;
}

// Reads a document for a verb; a read that fails is reported and answers false.
// Recoverable problems go to stderr under their count line unless `quiet`.
bool loadDocument(const QString& path, TPageContainer& doc, TWarnings& errors, bool quiet = false) {
    try {
        doc.loadFromFile(path, errors);
    } catch (const PlError& e) {
        err(cannotRead(path, e.text()));
        return false;
    }
    if (!quiet && errors.lineCount() > 0) {
        err(msg("READERRORCOUNT", {QString::number(errors.lineCount()), path}));
        for (const QString& line : errors.lines()) err(line);
    }
    return true;
}

bool readAll(const QString& path, QByteArray& data, QString& why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = f.errorString();
        return false;
    }
    data = f.readAll();
    return true;
}

int cmdCheck(const QStringList& args) {
    if (args.size() != 1) {
        err(QString::fromLatin1(usage));
        return 2;
    }
    const QString path = args[0];
    TPageContainer doc;
    TWarnings errors;
    try {
        doc.loadFromFile(path, errors);
    } catch (const PlError& e) {
        out(cannotRead(path, e.text()));
        return 1;
    }
    out(msg("READERRORCOUNT", {QString::number(errors.lineCount()), path}));
    for (const QString& line : errors.lines()) out(line);
    return 0;
}

int cmdSave(const QStringList& args) {
    if (args.size() != 2) {
        err(QString::fromLatin1(usage));
        return 2;
    }
    TPageContainer doc;
    TWarnings errors;
    if (!loadDocument(args[0], doc, errors)) return 1;
    try {
        doc.saveToFile(args[1]);
    } catch (const PlError& e) {
        err(e.text());
        return 1;
    }
    return 0;
}

int cmdDump(const QStringList& args) {
    const bool layout = args.size() == 2 && args[1] == QLatin1String("--layout");
    const bool styles = args.size() == 3 && args[1] == QLatin1String("--styles");
    if (!layout && !styles) {
        err(QString::fromLatin1(usage));
        return 2;
    }
    TPageContainer doc;
    TWarnings errors;
    if (!loadDocument(args[0], doc, errors, true)) return 1;
    if (layout) {
        std::fputs(LayoutDump(doc).toUtf8().constData(), stdout);
        return 0;
    }
    auto* e = dynamic_cast<TplCustomPanel*>(doc.findComponent(args[2]));
    if (!e) {
        err(QStringLiteral("No element named \"%1\" in %2").arg(args[2], args[0]));
        return 1;
    }
    out(StyleReport(*e->style()));
    return 0;
}

// DOC, "-o DIR" and the verb's own flags (`flag` answers whether it knew
// one); false, after printing the usage, when the arguments do not fit.
bool documentArguments(const QStringList& args, QString& docPath, QString& outputFolder,
                       const std::function<bool(const QString&)>& flag) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o") && i + 1 < args.size())
            outputFolder = args[++i];
        else if (flag(args[i]))
            continue;
        else if (docPath.isEmpty() && !args[i].startsWith(QLatin1Char('-')))
            docPath = args[i];
        else {
            docPath.clear(); // an argument the verb does not take
            break;
        }
    }
    if (docPath.isEmpty()) err(QString::fromLatin1(usage));
    return !docPath.isEmpty();
}

int cmdBuild(const QStringList& args) {
    GenerationOptions options;
    QString docPath;
    const auto flag = [&](const QString& a) {
        if (a != QLatin1String("--compact")) return false;
        options.compact = true;
        return true;
    };
    if (!documentArguments(args, docPath, options.outputFolder, flag)) return 2;
    TPageContainer doc;
    TWarnings errors;
    if (!loadDocument(docPath, doc, errors)) return 1;
    const GenerationResult r = Generate(doc, options);
    for (const QString& w : r.warnings.lines()) err(w);
    if (!r.ok) {
        err(r.error);
        return 1;
    }
    out(r.mainPage);
    return 0;
}

int cmdPublish(const QStringList& args) {
    PublishOptions options;
    QString docPath;
    const auto flag = [&](const QString& a) {
        if (a == QLatin1String("--no-smart"))
            options.smart = false;
        else if (a == QLatin1String("--active"))
            options.passive = false;
        else
            return false;
        return true;
    };
    if (!documentArguments(args, docPath, options.outputFolder, flag)) return 2;
    TPageContainer doc;
    TWarnings errors;
    if (!loadDocument(docPath, doc, errors)) return 1;
    // The register is always read, so a run without smart publishing keeps what earlier runs stored.
    SmartRegister reg;
    const QString registerPath = SmartRegisterPath();
    reg.load(registerPath);
    options.log = [](const QString& line) { out(line); };
    const std::unique_ptr<FtpClient> client = MakeCurlFtpClient();
    const PublishResult r = Publish(doc, *client, reg, options);
    if (!reg.save(registerPath)) err(msg("SAVETOERROR", {registerPath}));
    return r.ok ? 0 : 1;
}

int cmdConvert(const QStringList& args) {
    if (args.size() != 4 || args[2] != QLatin1String("--to")) {
        err(QString::fromLatin1(usage));
        return 2;
    }
    const QString to = args[3];
    QByteArray data;
    QString why;
    if (!readAll(args[0], data, why)) {
        err(cannotRead(args[0], why));
        return 1;
    }
    std::string result;
    try {
        const std::string_view in(data.constData(), std::size_t(data.size()));
        stream::ObjectNode node;
        if (stream::looksLikeText(in))
            node = stream::readText(in);
        else if (in.substr(0, 4) == "TPF0")
            node = stream::readBinary(in);
        else
            node = stream::readBinary(stream::unwrapResource(in));
        if (to == QLatin1String("text"))
            result = stream::writeText(node);
        else if (to == QLatin1String("binary"))
            result = stream::writeBinary(node);
        else if (to == QLatin1String("resource")) {
            std::string cls = node.className;
            for (char& ch : cls)
                if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
            result = stream::wrapResource(stream::writeBinary(node), cls);
        } else {
            err(QStringLiteral("Unknown form \"%1\": use text, binary or resource").arg(to));
            return 2;
        }
    } catch (const stream::StreamError& e) {
        err(cannotRead(args[0], QString::fromUtf8(e.what())));
        return 1;
    }
    QSaveFile f(args[1]);
    if (!f.open(QIODevice::WriteOnly) || f.write(result.data(), qint64(result.size())) != qint64(result.size()) ||
        !f.commit()) {
        err(msg("SAVETOERROR", {args[1]}) + QLatin1Char('\n') + f.errorString());
        return 1;
    }
    return 0;
}

} // namespace

namespace {

bool isVerb(const QString& a) {
    static const QStringList verbs = {QStringLiteral("check"), QStringLiteral("convert"), QStringLiteral("save"),
                                      QStringLiteral("dump"), QStringLiteral("build"), QStringLiteral("publish"),
                                      QStringLiteral("render")};
    return verbs.contains(a);
}

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("QT_QPA_PLATFORM") != "offscreen" &&
            qgetenv("QT_QPA_PLATFORM") != "minimal");
}

} // namespace

int main(int argc, char** argv) {
    // No verb: the editor, with the documents named (or none).
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool document = first.endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive) ||
                          (!first.isEmpty() && !first.startsWith(QLatin1Char('-')) && !isVerb(first) &&
                           QFileInfo(first).isFile());
    if ((argc == 1 || document || first == QLatin1String("--new-instance")) && hasDisplay())
        return pl::RunEditor(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants an owner-only runtime folder; headless runs often have none.
        const QByteArray dir = QByteArray("/tmp/pageloom-runtime-") + QByteArray::number(getuid());
        ::mkdir(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        std::fputs(usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString verb = args.takeFirst();
    try {
        if (verb == QLatin1String("check")) return cmdCheck(args);
        if (verb == QLatin1String("convert")) return cmdConvert(args);
        if (verb == QLatin1String("save")) return cmdSave(args);
        if (verb == QLatin1String("dump")) return cmdDump(args);
        if (verb == QLatin1String("build")) return cmdBuild(args);
        if (verb == QLatin1String("publish")) return cmdPublish(args);
        if (verb == QLatin1String("render")) return cmdRender(args);
    } catch (const std::exception& e) {
        err(QStringLiteral("Unexpected error: ") + QString::fromUtf8(e.what()));
        return 1;
    }
    err(QStringLiteral("Unknown verb \"%1\"\n").arg(verb) + QString::fromLatin1(usage));
    return 2;
}
