#include "generator/driver.h"

#include "documents/pagecontainer.h"
#include "elements/htmlrout.h"
#include "elements/plpage.h"
#include "generator/gentree.h"
#include "generator/emission.h"
#include "generator/snapshot.h"
#include "model/cssvalues.h"
#include "model/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QSaveFile>
#include <QStandardPaths>
#include <zlib.h>

namespace pl {

std::uint32_t Crc32(const QByteArray& data, std::uint32_t previous) {
    return std::uint32_t(crc32(previous, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

QByteArray OneByOneGif() {
    return QByteArray::fromHex("4749463839610100010080000000000000000021F90401000000002C00000000010001000002024401003B");
}

QString PreviewBaseFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache/pageloom");
    return base + QStringLiteral("/preview/");
}

namespace {

// ---- output cache: lives as long as the program

struct TSaveBinItem {
    std::uint32_t key = 0, crc = 0;
    qint64 stamp = -1;
    QString path;
};

struct OutputCache {
    QHash<std::uint32_t, TSaveBinItem> byKey;
};
OutputCache& cache() {
    static OutputCache c;
    return c;
}

struct Run {
    QString folder; // with trailing '/'
    QStringList writtenList;
    QStringList written, reused;
    TSaveBinItem* last = nullptr;
    std::uint32_t lastKey = 0;
    bool compact = false;
    TWarnings* warnings = nullptr;
    QString library = QStringLiteral("pageloom.js");
    QByteArray libraryText;
};
Run* g_run = nullptr;

qint64 stampOf(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() ? fi.lastModified().toMSecsSinceEpoch() : -1;
}

// A name from a document must stay inside the output folder.
bool insideFolder(const QString& folder, const QString& name, QString& full) {
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (n.startsWith(QLatin1String("./"))) n.remove(0, 2);
    if (n.isEmpty() || !ResolveInside(folder, n, full)) return false;
    // The resolved path keeps the folder's spelling so cache keys stay stable.
    return full.startsWith(folder) || full.startsWith(QDir::cleanPath(folder));
}

SinkAnswer sink(std::uint32_t crc, const QString& proposedName, bool nameBound, const QString& comparisonName,
                bool compare) {
    Run& r = *g_run;
    SinkAnswer a;
    QString name = proposedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1String("./"))) name.remove(0, 2);
    QString full;
    if (!insideFolder(r.folder, name, full)) {
        if (r.warnings) r.warnings->addWarning(name, QStringLiteral("is not written: the name leads out of the output folder."));
        a.name.clear();
        a.result = true;
        return a;
    }
    QString comparePath;
    if (compare) insideFolder(r.folder, comparisonName, comparePath);
    QDir().mkpath(QFileInfo(full).absolutePath());
    const QByteArray keyText = (nameBound ? full : r.folder).toLower().toUtf8();
    const std::uint32_t key = Crc32(keyText, crc);
    auto it = cache().byKey.find(key);
    if (it != cache().byKey.end()) {
        TSaveBinItem& e = *it;
        const bool fileOk = QFileInfo::exists(e.path) && stampOf(e.path) == e.stamp;
        if (fileOk && (e.path == full || r.writtenList.contains(e.path))) {
            a.name = e.path.mid(r.folder.size());
            a.mustWrite = false;
            if (compare && e.path == comparePath) {
                a.result = false;
                return a;
            }
            if (!r.writtenList.contains(e.path)) r.writtenList << e.path;
            if (!r.reused.contains(e.path)) r.reused << e.path;
            a.result = true;
            return a;
        }
        cache().byKey.erase(it);
    }
    if (!r.writtenList.contains(full)) r.writtenList << full;
    // One entry per path: drop a stale one under another key.
    for (auto i = cache().byKey.begin(); i != cache().byKey.end();) {
        if (i->path.compare(full, Qt::CaseInsensitive) == 0)
            i = cache().byKey.erase(i);
        else
            ++i;
    }
    TSaveBinItem& e = cache().byKey[key];
    e.key = key;
    e.crc = crc;
    e.path = full;
    e.stamp = -1;
    r.last = &e;
    r.lastKey = key;
    a.name = name;
    a.mustWrite = true;
    return a;
}

void written() {
    Run& r = *g_run;
    auto it = cache().byKey.find(r.lastKey);
    if (it != cache().byKey.end()) {
        it->stamp = stampOf(it->path);
        if (!r.written.contains(it->path)) r.written << it->path;
    }
}

// The page writer's hook: write a file unless the cache has it unchanged.
void writeFile(const QString& name, const QByteArray& bytes) {
    const SinkAnswer a = sink(Crc32(bytes), name, true, QString(), false);
    if (!a.mustWrite) return;
    QSaveFile f(g_run->folder + a.name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw PlError(msg("SAVETOERROR", {g_run->folder + a.name}) + QLatin1Char('\n') + f.errorString());
    written();
}

// ---- CSS of the state styles

QString pageText(Run& run, GenNode& page, const GenNode& shown, const QString& cssName, QString& rulesOut) {
    const EmittedPage emitted = EmitPage(EmitContext{run.compact, run.warnings}, page, shown);
    QString body = emitted.body;
    QString rules = emitted.rules;
    const QString end = run.compact ? QString() : QStringLiteral("\n");
    const QString sp = run.compact ? QString() : QStringLiteral(" ");
    QString fixed = QStringLiteral("*") + sp + QStringLiteral("{-moz-background-clip:padding;z-index:0}") + end +
                    QStringLiteral("a") + sp + QStringLiteral("{cursor:pointer}") + end + QStringLiteral("body,iframe") + sp +
                    QStringLiteral("{margin:0px;padding:0px}") + end;
    if (body.contains(QLatin1String("class=\"fill"))) fixed += QStringLiteral(".fill") + sp + QStringLiteral("{position:absolute;z-index:-99;padding:0;}") + end;
    if (body.contains(QLatin1String("onebyone.gif"))) fixed += QStringLiteral("img") + sp + QStringLiteral("{border-style:none}") + end;
    const QString sofar = fixed + rules;
    if (sofar.contains(QLatin1String("border-")))
        fixed += QStringLiteral("div,span,img,a,form,body,label") + sp + QStringLiteral("{border-width:1px;border-color:black}") + end;
    rules = fixed + rules;
    rulesOut = rules;

    // Head, looked up along the page and its enclosing pages.
    auto lookup = [&](const char* name) -> QString {
        for (const GenNode* p = &page; p; p = p->parent)
            if (p->className == QLatin1String("TplPage") && p->has(QLatin1String(name))) return p->prop(QLatin1String(name));
        return QString();
    };
    const QString i2 = run.compact ? QString() : QStringLiteral("    ");
    const QString i1 = run.compact ? QString() : QStringLiteral("  ");
    QStringList head;
    if (!lookup("Title").isEmpty()) head << QStringLiteral("<title>") + lookup("Title") + QStringLiteral("</title>");
    if (!lookup("MetaAuthor").isEmpty()) head << QStringLiteral("<meta name=\"author\" content=\"") + lookup("MetaAuthor") + QStringLiteral("\"/>");
    if (!lookup("MetaKeywords").isEmpty()) head << QStringLiteral("<meta name=\"keywords\" content=\"") + lookup("MetaKeywords") + QStringLiteral("\"/>");
    if (!lookup("MetaDescription").isEmpty()) head << QStringLiteral("<meta name=\"description\" content=\"") + lookup("MetaDescription") + QStringLiteral("\"/>");
    if (!lookup("ForwardingURL").isEmpty()) {
        const QString delay = lookup("ForwardingDelay").isEmpty() ? QStringLiteral("0") : lookup("ForwardingDelay");
        head << QStringLiteral("<meta http-equiv=\"refresh\" content=\"") + delay + QStringLiteral("; URL=") + lookup("ForwardingURL") + QStringLiteral("\"/>");
    }
    if (!cssName.isEmpty())
        head << QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + cssName + QStringLiteral("\"/>");
    else if (!rules.isEmpty()) {
        head << QStringLiteral("<style type=\"text/css\">") << QStringLiteral("<!--");
        QString r = rules;
        if (r.endsWith(QLatin1Char('\n'))) r.chop(1);
        head << r << QStringLiteral("-->") << QStringLiteral("</style>");
    }
    if (!lookup("HTMLHead").isEmpty()) head << lookup("HTMLHead");

    const QString lib = run.library;
    QString bodyStart = QStringLiteral("<script type=\"text/javascript\" src=\"") + lib + QStringLiteral("\"></script>");
    if (body.contains(QLatin1String("onebyone.gif"))) bodyStart += QStringLiteral("<script type=\"text/javascript\">preload('onebyone.gif');</script>");
    if (!body.contains(QLatin1String("<noscript")))
        bodyStart += QStringLiteral("<noscript>This page requires JavaScript. <a href=\"https://www.enable-javascript.com/\">Help</a></noscript>");
    if (page.has(QStringLiteral("HTMLBody"))) bodyStart += page.prop(QStringLiteral("HTMLBody"));
    body.replace(QStringLiteral("%BODYSTART%"), bodyStart);
    body.replace(QStringLiteral("<body"), QStringLiteral("<body onload=\"preload()\""));
    // The start function goes right after the last non-blank character of the body.
    const qsizetype close = body.lastIndexOf(QStringLiteral("</body>"));
    qsizetype at = close;
    while (at > 0 && body[at - 1].isSpace()) --at;
    body.insert(at, QStringLiteral("<script type=\"text/javascript\">dhtml();</script>"));

    QString out;
    if (page.has(QStringLiteral("HTMLTop"))) out += page.prop(QStringLiteral("HTMLTop")) + QLatin1Char('\n');
    const QString nl = run.compact ? QString() : QStringLiteral("\n");
    out += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">") + nl;
    out += QStringLiteral("<html>") + nl + i1 + QStringLiteral("<head>") + nl;
    for (const QString& h : head) {
        QString line = h;
        if (!run.compact) line.replace(QLatin1Char('\n'), QLatin1Char('\n') + i2);
        out += i2 + line + nl;
    }
    out += i1 + QStringLiteral("</head>") + nl + body + QStringLiteral("</html>") + nl;
    return out;
}

QByteArray finish(QString text) {
    text.replace(QChar(1), QLatin1Char('"'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8();
}

QByteArray scriptLibrary() {
    QFile f(QStringLiteral(":/pageloom.js"));
    if (!f.open(QIODevice::ReadOnly)) throw PlError(QStringLiteral("The script library resource is missing"));
    return f.readAll();
}

GenNode& bodyOf(GenNode& n) {
    GenNode* b = &n;
    while (b && !b->ownDocument) b = b->parent;
    return b ? *b : n;
}

void writePages(Run& run, GenNode& n) {
    for (auto& c : n.children) writePages(run, *c);
    if (!n.isPage || n.hasEmbeddedPages) return;
    GenNode& body = bodyOf(n);
    // Settings are looked up along the page and its enclosing pages.
    auto setting = [&](const char* name) {
        for (const GenNode* p = &body; p; p = p->parent)
            if (p->className == QLatin1String("TplPage") && p->has(QLatin1String(name))) return p->prop(QLatin1String(name));
        return QString();
    };
    QString cssName = DerivedStyleSheetName(setting("GeneratedCSSFile"));
    QString full;
    if (!cssName.isEmpty() && !insideFolder(run.folder, cssName, full)) {
        run.warnings->addWarning(body.name, QStringLiteral("has a style sheet name that leads out of the output folder; the styles stay in the page."));
        cssName.clear();
    }
    run.library = DerivedScriptLibraryName(setting("GeneratedJavaScriptFile"));
    if (!insideFolder(run.folder, run.library, full)) {
        run.warnings->addWarning(body.name, QStringLiteral("has a script library name that leads out of the output folder; \"pageloom.js\" is used."));
        run.library = QStringLiteral("pageloom.js");
    }
    // The style rules go into the sheet, the page links it.
    QString rules;
    const QString text = pageText(run, body, n, cssName, rules);
    writeFile(n.fileName, finish(text));
    if (!cssName.isEmpty()) writeFile(cssName, finish(rules));
    writeFile(run.library, run.libraryText);
}

QString outputFolderOf(TPageContainer& doc, const GenerationOptions& o) {
    if (!o.outputFolder.isEmpty()) {
        QString f = QDir(o.outputFolder).absolutePath();
        return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
    }
    const QString base = PreviewBaseFolder();
    TplPage* page = doc.mainPage();
    QString dir = page ? page->outputFolder() : QStringLiteral("PAGELOOM_") + doc.name() + QLatin1Char('/');
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const bool absolute = dir.startsWith(QLatin1Char('/')) || (dir.size() > 1 && dir[1] == QLatin1Char(':'));
    return absolute ? dir : base + dir;
}

// A new process starts with an empty cache: files already in the output
// folder count as written by an earlier run, so unchanged ones stay untouched.
void seedCache(const QString& folder) {
    QSet<QString> known;
    for (const TSaveBinItem& e : cache().byKey) known.insert(e.path);
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext() && count < 20000) {
        const QString path = it.next();
        ++count;
        if (known.contains(path)) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const std::uint32_t crc = Crc32(f.readAll());
        TSaveBinItem e;
        e.key = Crc32(path.toLower().toUtf8(), crc);
        e.crc = crc;
        e.path = path;
        e.stamp = stampOf(path);
        cache().byKey.insert(e.key, e);
    }
}

} // namespace

ImageSinkFn ImageSink() { return g_run ? &sink : nullptr; }

void AddGenerationWarning(const QString& element, const QString& message) {
    if (g_run && g_run->warnings) g_run->warnings->addWarning(element, message);
}

QString GenerationOutputFolder() { return g_run ? g_run->folder : QString(); }
void ImageWritten() {
    if (g_run) written();
}

GenerationResult Generate(TPageContainer& doc, const GenerationOptions& options) {
    GenerationResult result;
    Run run;
    run.compact = options.compact;
    run.warnings = &result.warnings;
    try {
        run.folder = outputFolderOf(doc, options);
        result.outputFolder = run.folder;
        if (!QDir().mkpath(run.folder)) throw PlError(msg("SAVETOERROR", {run.folder}));
        if (options.outputFolder.isEmpty())
            QFile::setPermissions(PreviewBaseFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        seedCache(run.folder);
        run.libraryText = scriptLibrary();
        g_run = &run;
        struct Uninstall {
            ~Uninstall() { g_run = nullptr; }
        } uninstall;
        const stream::ObjectNode snapshot = TakeSnapshot(doc);
        std::unique_ptr<GenNode> root = BuildGenTree(snapshot);
        ComputeStateCSS(*root);
        writePages(run, *root);
        bool usesGif = false;
        for (const QString& f : run.writtenList)
            if (f.endsWith(QLatin1String(".html")) || f.endsWith(QLatin1String(".php"))) {
                QFile page(f);
                if (page.open(QIODevice::ReadOnly) && page.readAll().contains("onebyone.gif")) usesGif = true;
            }
        if (usesGif) writeFile(QStringLiteral("onebyone.gif"), OneByOneGif());
        for (const auto& c : root->children)
            if (c->isPage) {
                result.mainPage = run.folder + c->fileName;
                break;
            }
        result.ok = true;
    } catch (const std::exception& e) {
        const auto* pe = dynamic_cast<const PlError*>(&e);
        result.error = pe ? pe->text() : QString::fromUtf8(e.what());
    }
    result.written = run.written;
    result.reused = run.reused;
    result.files = run.writtenList;
    return result;
}

} // namespace pl
