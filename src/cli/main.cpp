// pageloom: with a verb it works headless; the editor comes with the widgets front end.
#ifdef PAGELOOM_MIMALLOC
#include <mimalloc.h>
#endif
#include "cli/args.h"
#include "cli/render.h"

#include "app/mainwindow.h"
#include "documents/dump.h"
#include "documents/pagecontainer.h"
#include "elements/pllabel.h"
#include "generator/driver.h"
#include "generator/credentials.h"
#include "generator/publish.h"
#include "cli/publishprompt.h"
#include "generator/warnings.h"
#include "model/rastering.h"
#include "model/messages.h"
#include "model/resolve.h"
#include "platform/savefile.h"
#include "stream/objectstream.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <fontconfig/fontconfig.h>
#include "cli/buildrecord.h"
#include <QDir>
#include "platform/inputfiles.h"
#include <optional>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PAGELOOM_VERSION
#define PAGELOOM_VERSION "0.1"
#endif

using namespace pl;
using cli::ParsedArgs;
using cli::VerbSpec;

namespace {

void out(const QString& s) { std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stdout); }
void err(const QString& s) { std::fputs((s + QLatin1Char('\n')).toUtf8().constData(), stderr); }

// Exit codes: 1 the work failed, 2 the command line was wrong, 3 (check) the
// document read with errors.
constexpr int Failed = 1, BadUsage = 2, ReadWithErrors = 3;

int usageError(const char* verb, const QString& why) {
    err(cli::UsageErrorLine(verb, why));
    return BadUsage;
}

QString cannotRead(const QString& path, const QString& why) {
    return msg("READFROMERROR", {path}) + QLatin1Char('\n') + msg("SYSTEMERROR") + QStringLiteral(": ") + why;
}

QString cannotWrite(const QString& path, const QString& why) {
    return msg("SAVETOERROR", {path}) + QLatin1Char('\n') + msg("SYSTEMERROR") + QStringLiteral(": ") + why;
}

// Reads a document for a verb; a read that fails is reported and answers false.
// Recoverable problems go to stderr under their count line unless `quiet`.
// With `bytes`, they are the file's contents, already read (and taken).
bool loadDocument(const QString& path, TPageContainer& doc, TWarnings& errors, bool quiet = false,
                  QByteArray* bytes = nullptr) {
    try {
        if (bytes) {
            doc.loadFromBytes(std::move(*bytes), errors);
            doc.setFileName(QFileInfo(path).absoluteFilePath());
        } else {
            doc.loadFromFile(path, errors);
        }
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
    if (f.error() != QFileDevice::NoError) {
        why = f.errorString();
        return false;
    }
    return true;
}

// For a run that measured no text. The platform's font database frees the
// current font configuration when the application ends, and asking for it
// loads it first: the system's configuration files, most of an unchanged
// build's time. An empty configuration, made current, is freed instead.
void forgoFontConfiguration() {
    FcConfig* empty = FcConfigCreate();
    if (!empty) return;
    FcConfigSetCurrent(empty); // takes a reference of its own when it succeeds
    FcConfigDestroy(empty);
}

// The report is the verb's output (stdout); a document that cannot be read at all is an error.
int cmdCheck(const ParsedArgs& a) {
    const QString path = a.operands[0];
    TPageContainer doc;
    TWarnings errors;
    try {
        doc.loadFromFile(path, errors);
    } catch (const PlError& e) {
        err(cannotRead(path, e.text()));
        return Failed;
    }
    out(msg("READERRORCOUNT", {QString::number(errors.lineCount()), path}));
    for (const QString& line : errors.lines()) out(line);
    return errors.lineCount() > 0 ? ReadWithErrors : 0;
}

int cmdSave(const ParsedArgs& a) {
    TPageContainer doc;
    TWarnings errors;
    if (!loadDocument(a.operands[0], doc, errors)) return Failed;
    try {
        doc.saveToFile(a.operands[1]);
    } catch (const PlError& e) {
        err(e.text());
        return Failed;
    }
    return 0;
}

int cmdDump(const ParsedArgs& a) {
    const bool layout = a.has("layout"), styles = a.has("styles");
    if (layout == styles) return usageError("dump", QStringLiteral("give one of --layout and --styles NAME"));
    TPageContainer doc;
    TWarnings errors;
    if (!loadDocument(a.operands[0], doc, errors, true)) return Failed;
    if (layout) {
        std::fputs(LayoutDump(doc).toUtf8().constData(), stdout);
        return 0;
    }
    auto* e = dynamic_cast<TplCustomPanel*>(doc.findComponent(a.value("styles")));
    if (!e) {
        err(QStringLiteral("No element named \"%1\" in %2").arg(a.value("styles"), a.operands[0]));
        return Failed;
    }
    out(StyleReport(*e->style()));
    return 0;
}

int cmdBuild(const ParsedArgs& a) {
    // Nothing is shown: labels keep their sizes, not their laid-out text.
    TplCustomLabel::setKeepTextLayouts(false);
    GenerationOptions options;
    options.compact = a.has("compact");
    options.outputFolder = a.value("output");
    options.leaveTreeToProcess = true; // as the document below
    setCSS3Enabled(a.has("css3"));
    if (a.has("output") && options.outputFolder.isEmpty())
        return usageError("build", QStringLiteral("option '--output' needs a folder"));
    const QString docPath = a.operands[0];
    // A build whose every input is as the last one's: its files stand, say what it said.
    const QString optionText = QStringLiteral("%1|%2|%3")
                                   .arg(options.compact ? 1 : 0)
                                   .arg(a.has("css3") ? 1 : 0)
                                   .arg(options.outputFolder.isEmpty() ? QString() : QDir(options.outputFolder).absolutePath());
    QByteArray docBytes;
    QString why;
    std::uint32_t key = 0;
    const bool haveBytes = readAll(docPath, docBytes, why);
    if (haveBytes) {
        key = BuildKey(docPath, docBytes, optionText);
        if (const std::optional<BuildRecord> kept = UnchangedBuild(key, docPath, optionText)) {
            for (const QString& line : kept->errLines) err(line);
            out(kept->outLine);
            forgoFontConfiguration();
            return 0;
        }
    }
    BuildRecord record;
    record.key = key;
    auto say = [&](const QString& line) {
        record.errLines << line;
        err(line);
    };
    // A build is the process's one job: its document goes with the process
    // rather than being taken apart element by element on the way out.
    static TPageContainer* const kept = new TPageContainer;
    TPageContainer& doc = *kept;
    TWarnings errors;
    // Nothing changes the document between placing its elements and
    // generating it: their insets are resolved once for both.
    const TplCustomPanel::LayoutPass pass;
    RecordInputFiles(true);
    // The bytes read for the key are the document: it is not read a second time.
    if (!loadDocument(docPath, doc, errors, true, haveBytes ? &docBytes : nullptr)) {
        RecordInputFiles(false);
        return Failed;
    }
    if (errors.lineCount() > 0) {
        say(msg("READERRORCOUNT", {QString::number(errors.lineCount()), docPath}));
        for (const QString& line : errors.lines()) say(line);
    }
    const GenerationResult r = Generate(doc, options);
    RecordInputFiles(false);
    // Said every time: a document may name a folder of its own.
    if (!r.outputFolder.isEmpty()) say(QStringLiteral("Output folder: %1").arg(r.outputFolder));
    for (const QString& w : r.warnings.lines()) say(w);
    if (!r.ok) {
        err(r.error);
        return Failed;
    }
    if (r.mainPage.isEmpty() || !QFileInfo(r.mainPage).isFile()) {
        err(QStringLiteral("The main page was not written: %1 has no page to build").arg(docPath));
        return Failed;
    }
    out(r.mainPage);
    if (key) {
        record.outLine = r.mainPage;
        record.inputs = RecordedInputFiles();
        record.outputs = r.files;
        RememberBuild(record, docPath, optionText);
    }
    return 0;
}

// The message table points at the editor's options dialog; here the way is an option.
QString forCommandLine(const QString& line) {
    const QString pattern = messageText("FTPLOG_SAVING");
    const qsizetype cut = pattern.lastIndexOf(QLatin1String(". "));
    if (cut < 0) return line;
    const QString menuSentence = pattern.mid(cut + 2);
    if (!menuSentence.contains(QLatin1String(" | ")) || !line.endsWith(menuSentence)) return line;
    return line.left(line.size() - menuSentence.size()) +
           QStringLiteral("Run pageloom publish with --no-smart to upload every file.");
}

int cmdPublish(const ParsedArgs& a) {
    TplCustomLabel::setKeepTextLayouts(false); // nothing is shown
    PublishOptions options;
    options.smart = !a.has("no-smart");
    options.passive = !a.has("active");
    options.outputFolder = a.value("output");
    if (a.has("output") && options.outputFolder.isEmpty())
        return usageError("publish", QStringLiteral("option '--output' needs a folder"));
    const QString docPath = a.operands[0];
    TPageContainer doc;
    TWarnings errors;
    const TplCustomPanel::LayoutPass pass; // as for a build
    if (!loadDocument(docPath, doc, errors)) return Failed;
    // The register is always read, so a run without smart publishing keeps what earlier runs stored.
    SmartRegister reg;
    const QString registerPath = SmartRegisterPath();
    reg.load(registerPath);
    // The flow logs progress and, when it stops, the reason as its last line:
    // each line is held back until the next one shows it was not the last.
    QString pending;
    bool anyLine = false;
    options.log = [&](const QString& line) {
        if (anyLine) out(pending);
        pending = forCommandLine(line);
        anyLine = true;
    };
    const bool batch = a.has("batch");
    if (a.has("password-stdin")) options.password = ReadPasswordLine(stdin);
    if (!batch) {
        options.askPassword = [](const FtpAddress& to) { return AskPasswordOnTerminal(to); };
        options.confirmIdentity = [](const ServerIdentity& id) { return ConfirmIdentityOnTerminal(id); };
    }
    if (::isatty(2)) options.progress = ShowProgressOnTerminal;
    const std::unique_ptr<FtpClient> client = MakeCurlFtpClient();
    const PublishResult r = Publish(doc, *client, reg, options);
    if (options.progress) std::fputs("\n", stderr);
    if (anyLine) (r.ok ? out : err)(pending);
    // An older document kept the password in its address: it goes to the
    // user's store and the document is written without it.
    if (errors.lineCount() == 0) {
        QString why;
        CredentialStore store;
        if (MovePasswordToStore(doc, store, &why)) {
            try {
                doc.saveToFile(docPath);
                err(QStringLiteral("The password was moved from the document to %1").arg(store.location()));
            } catch (const PlError& e) {
                err(e.text());
            }
        } else if (!why.isEmpty()) {
            err(why);
        }
    }
    QString why;
    if (!reg.save(registerPath, &why)) {
        err(cannotWrite(registerPath, why));
        return Failed;
    }
    return r.ok ? 0 : Failed;
}

int cmdConvert(const ParsedArgs& a) {
    const QString in = a.operands[0], target = a.operands[1];
    const QString to = a.value("to");
    static const QStringList forms = {QStringLiteral("text"), QStringLiteral("binary"), QStringLiteral("resource")};
    if (!a.has("to")) return usageError("convert", QStringLiteral("missing --to text|binary|resource"));
    if (!forms.contains(to))
        return usageError("convert", QStringLiteral("unknown form '%1' for --to: use text, binary or resource").arg(to));
    QByteArray data;
    QString why;
    if (!readAll(in, data, why)) {
        err(cannotRead(in, why));
        return Failed;
    }
    std::string result;
    try {
        const std::string_view bytes(data.constData(), std::size_t(data.size()));
        stream::ObjectNode node;
        if (stream::looksLikeText(bytes))
            node = stream::readText(bytes);
        else if (bytes.substr(0, 4) == "TPF0")
            node = stream::readBinary(bytes);
        else
            node = stream::readBinary(stream::unwrapResource(bytes));
        if (to == QLatin1String("text"))
            result = stream::writeText(node);
        else if (to == QLatin1String("binary"))
            result = stream::writeBinary(node);
        else {
            std::string cls = node.className;
            for (char& ch : cls)
                if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
            result = stream::wrapResource(stream::writeBinary(node), cls);
        }
    } catch (const stream::StreamError& e) {
        err(cannotRead(in, QString::fromUtf8(e.what())));
        return Failed;
    }
    if (!SaveFileAtomic(target, QByteArray::fromRawData(result.data(), qsizetype(result.size())), &why)) {
        err(cannotWrite(target, why));
        return Failed;
    }
    return 0;
}

struct Verb {
    VerbSpec spec;
    int (*run)(const ParsedArgs&);
};

const cli::OptionSpec outputFolder{"output", 'o', "DIR"};

// The table the usage, the parser and the dispatch share.
const std::vector<Verb>& verbs() {
    static const std::vector<Verb> table = {
        {{"build", {"DOC"}, {outputFolder, {"compact"}, {"css3"}}, "DOC [-o|--output DIR] [--compact] [--css3]",
          "generate the web site; prints the output folder, the warnings and the main page.\n"
          "Without -o the site goes to the folder the document names, below the preview folder.\n"
          "--css3 leaves rounded corners and colours with alpha to the browser instead of images"},
         cmdBuild},
        {{"check", {"DOC"}, {}, "DOC",
          "read a document and list the problems found; exits 0 when there are none,\n"
          "3 when it read with errors, 1 when it cannot be read"},
         cmdCheck},
        {{"convert", {"IN", "OUT"}, {{"to", 0, "FORM"}}, "IN OUT --to text|binary|resource",
          "convert a component stream between its forms (binary = the bare \"TPF0\" object)"},
         cmdConvert},
        {{"dump", {"DOC"}, {{"layout"}, {"styles", 0, "NAME"}}, "DOC --layout | --styles NAME",
          "print the element tree with boxes and alignment, or the style report of an element"},
         cmdDump},
        {{"publish", {"DOC"}, {outputFolder, {"no-smart"}, {"active"}, {"password-stdin"}, {"batch"}},
          "DOC [-o|--output DIR] [--no-smart] [--active] [--password-stdin] [--batch]",
          "generate the site and upload it to the main page's ftp://, ftps:// or sftp:// address,\n"
          "leaving out files the server already has (--no-smart sends every file; --active uses\n"
          "active FTP; --password-stdin reads the password from the first input line; --batch\n"
          "never asks: a missing password or an unknown server certificate or host key fails)"},
         cmdPublish},
        {RenderVerb(), cmdRender},
        {{"save", {"DOC", "OUT"}, {}, "DOC OUT", "read a document and write it back as OUT"}, cmdSave},
    };
    return table;
}

const Verb* findVerb(const QString& name) {
    for (const Verb& v : verbs())
        if (name == QLatin1String(v.spec.name)) return &v;
    return nullptr;
}

QString usage() {
    QString text = QStringLiteral("Usage: pageloom VERB [ARGS]\n"
                                  "       pageloom [DOC...] [--new-instance]   (the editor; needs a display)\n"
                                  "\nVerbs:\n");
    for (const Verb& v : verbs()) {
        text += QStringLiteral("  %1 %2\n").arg(QLatin1String(v.spec.name), QLatin1String(v.spec.synopsis));
        for (const QString& line : QString::fromLatin1(v.spec.summary).split(QLatin1Char('\n')))
            text += QStringLiteral("      ") + line + QLatin1Char('\n');
    }
    text += QStringLiteral("\n  --help, -h       show this text (pageloom VERB --help: that verb's usage)\n"
                           "  --version        show the version\n");
    return text;
}

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("QT_QPA_PLATFORM") != "offscreen" &&
            qgetenv("QT_QPA_PLATFORM") != "minimal");
}

} // namespace

int main(int argc, char** argv) {
#ifdef PAGELOOM_MIMALLOC
    // Opening and building touch hundreds of megabytes at once: mapped in
    // large pages, that costs a small part of the page faults. The
    // allocator's own setting, when given, is left as it is.
    if (qEnvironmentVariableIsEmpty("MIMALLOC_LARGE_OS_PAGES")) mi_option_enable(mi_option_large_os_pages);
#endif
    // No verb: the editor, with the documents named (or none).
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool document = first.endsWith(QLatin1String(".dfm"), Qt::CaseInsensitive) ||
                          (!first.isEmpty() && !first.startsWith(QLatin1Char('-')) && !findVerb(first) &&
                           QFileInfo(first).isFile());
    const bool editor = argc == 1 || document || first == QLatin1String("--new-instance");
    if (editor && hasDisplay()) return pl::RunEditor(argc, argv);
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
    if (args.isEmpty()) {
        std::fputs(usage().toUtf8().constData(), stderr);
        return BadUsage;
    }
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        std::fputs(usage().toUtf8().constData(), stdout);
        return 0;
    }
    if (args[0] == QLatin1String("--version")) {
        out(QStringLiteral("pageloom " PAGELOOM_VERSION));
        return 0;
    }
    if (editor) // a document or --new-instance, but nowhere to show the editor
        return usageError(nullptr, QStringLiteral("the editor needs a display; without one give a verb"));
    const QString name = args.takeFirst();
    const Verb* verb = findVerb(name);
    if (!verb) {
        if (name.startsWith(QLatin1Char('-'))) return usageError(nullptr, QStringLiteral("unknown option '%1'").arg(name));
        return usageError(nullptr, QStringLiteral("unknown verb '%1'").arg(name));
    }
    ParsedArgs parsed;
    QString why;
    switch (cli::ParseArguments(verb->spec, args, parsed, why)) {
    case cli::ParseResult::Help:
        std::fputs(cli::VerbUsage(verb->spec).toUtf8().constData(), stdout);
        return 0;
    case cli::ParseResult::Error:
        return usageError(verb->spec.name, why);
    case cli::ParseResult::Ok:
        break;
    }
    try {
        return verb->run(parsed);
    } catch (const std::exception& e) {
        err(QStringLiteral("Unexpected error: ") + QString::fromUtf8(e.what()));
        return Failed;
    }
}
