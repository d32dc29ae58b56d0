#include "generator/driver.h"
#include "raster/pixels.h"
#include "platform/savefile.h"

#include "documents/pagecontainer.h"
#include "elements/htmlrout.h"
#include "elements/plpage.h"
#include "generator/gentree.h"
#include "generator/htmltext.h"
#include "generator/emission.h"
#include "generator/formemit.h"
#include "generator/outputpath.h"
#include "generator/pagekeys.h"
#include "generator/snapshot.h"
#include "model/cssvalues.h"
#include "model/messages.h"

#include <QDir>
#include <QFile>
#include <QDataStream>
#include <QFileInfo>
#include <QDirIterator>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <map>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pl {

std::uint32_t Crc32(const QByteArray& data, std::uint32_t previous) {
    return raster::Crc32(previous, data.constData(), std::size_t(data.size()));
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

// Entries by key, and the keys by case-folded path, so that a stale entry
// for a path is found without scanning the cache.
struct OutputCache {
    QHash<std::uint32_t, TSaveBinItem> byKey;
    QMultiHash<QString, std::uint32_t> byPath;

    TSaveBinItem& insert(const TSaveBinItem& e) {
        auto it = byKey.find(e.key);
        if (it != byKey.end()) {
            byPath.remove(it->path.toCaseFolded(), e.key);
            *it = e;
        } else {
            it = byKey.insert(e.key, e);
        }
        byPath.insert(e.path.toCaseFolded(), e.key);
        return *it;
    }
    void erase(QHash<std::uint32_t, TSaveBinItem>::iterator it) {
        byPath.remove(it->path.toCaseFolded(), it.key());
        byKey.erase(it);
    }
    // One entry per path: drops every entry for `path`, whatever its case;
    // true when one of them was spelt otherwise.
    bool erasePath(const QString& path) {
        const QString folded = path.toCaseFolded();
        bool other = false;
        for (std::uint32_t key : byPath.values(folded)) {
            auto it = byKey.find(key);
            if (it == byKey.end()) continue;
            other = other || it->path != path;
            byKey.erase(it);
        }
        byPath.remove(folded);
        return other;
    }
};
OutputCache& cache() {
    static OutputCache c;
    return c;
}

// What a page file was last built from and what it became: an unchanged key
// with its files still as written lets a run keep them without building the
// page's text again. By the page file's path; lives as long as the output cache.
// The style rules of one page file: the fixed ones, then the element rules by state.
struct PageRules {
    QStringList fixed;
    std::array<QStringList, 4> states;
};

struct PageRecord {
    std::uint32_t key = 0, pageCrc = 0;
    PageRules rules; // what the page gives its style sheet file
    QString cssName; // as the page writer named it; empty when the rules stay in the page
    bool gif = false;
    QStringList warnings; // what building the text added to the warnings
};

// A style sheet file shared by page files holds the rules of all of them:
// each group in the order of the page files, every rule once.
struct SheetRules {
    PageRules rules;
    QSet<QString> seen;
    void add(const PageRules& page) {
        auto merge = [&](QStringList& into, const QStringList& from) {
            for (const QString& rule : from)
                if (!seen.contains(rule)) {
                    seen.insert(rule);
                    into << rule;
                }
        };
        merge(rules.fixed, page.fixed);
        for (std::size_t s = 0; s < rules.states.size(); ++s) merge(rules.states[s], page.states[s]);
    }
};
QHash<QString, PageRecord>& pageRecords() {
    static QHash<QString, PageRecord> r;
    return r;
}

struct Run {
    QString folder; // with trailing '/'
    QStringList writtenList;
    QStringList written, reused;
    // The lists as sets, so that a site of many files is not searched per file.
    QSet<QString> listed, writtenSet, reusedSet;
    QSet<QString> folders;                   // made (or found) in this run
    // Name handed to writeFile -> CRC of what it holds now and its cached path.
    QHash<QString, std::pair<std::uint32_t, QString>> sameThisRun;
    QHash<QString, bool> pageGif;            // page files of this run -> whether they name the transparent pixel
    bool wroteAny = false;                   // something to make durable at the end
    const PageKeys* keys = nullptr;
    int pagesBuilt = 0, pagesKept = 0;
    std::uint32_t lastKey = 0;
    bool compact = false;
    TWarnings* warnings = nullptr;
    QString library = QStringLiteral("pageloom.js");
    QByteArray libraryText;
    std::uint32_t libraryCrc = 0; // summed once: every page's key holds it
    std::map<QString, SheetRules> sheets; // by style sheet file name, written once all pages are
    QSet<QString> contentFiles;           // files the image sink named in this run
    QStringList pagePaths;                // record paths of the pages of this run, in order
    // Names checked against the output folder in this run -> the path each
    // stands for (empty: it leads out). Every page names the script library.
    QHash<QString, QString> insideNames;
    EmitMemo emitMemo;
};
Run* g_run = nullptr;

// Milliseconds of the last change (-1: no file).
qint64 stampOf(const QString& path) {
    qint64 modified = 0;
    return FileStamp(path, modified) ? modified : -1;
}

// The output folder's canonical path, found once per run: every file the run
// names is checked against it.
struct RealFolder {
    QString folder, real;
};
thread_local RealFolder g_realFolder;

// A name from a document must stay inside the output folder.
bool insideFolder(const QString& folder, const QString& name, QString& full) {
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (n.startsWith(QLatin1String("./"))) n.remove(0, 2);
    const QString* real = !folder.isEmpty() && folder == g_realFolder.folder ? &g_realFolder.real : nullptr;
    if (n.isEmpty() || !ResolveInside(folder, n, full, real)) return false;
    // The resolved path keeps the folder's spelling so cache keys stay stable.
    return full.startsWith(folder) || full.startsWith(QDir::cleanPath(folder));
}

// The same for the run's output folder, each name checked once per run.
bool insideRunFolder(Run& r, const QString& name, QString& full) {
    if (const auto known = r.insideNames.constFind(name); known != r.insideNames.constEnd()) {
        full = *known;
        return !full.isEmpty();
    }
    const bool inside = insideFolder(r.folder, name, full);
    if (!inside) full.clear();
    r.insideNames.insert(name, full);
    return inside;
}

void listFile(Run& r, const QString& path) {
    if (r.listed.contains(path)) return;
    r.listed.insert(path);
    r.writtenList << path;
}

// `fullOut`: the path the answer's name stands for, as the cache keeps it.
SinkAnswer sinkAt(std::uint32_t crc, const QString& proposedName, bool nameBound, const QString& comparisonName,
                  bool compare, QString* fullOut) {
    Run& r = *g_run;
    SinkAnswer a;
    QString name = proposedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1String("./"))) name.remove(0, 2);
    QString full;
    if (!insideRunFolder(r, name, full)) {
        if (r.warnings) r.warnings->addWarning(name, QStringLiteral("is not written: the name leads out of the output folder."));
        a.name.clear();
        a.result = true;
        return a;
    }
    QString comparePath;
    if (compare) insideFolder(r.folder, comparisonName, comparePath);
    const QString dir = QFileInfo(full).absolutePath();
    if (!r.folders.contains(dir)) {
        QDir().mkpath(dir);
        r.folders.insert(dir);
    }
    const QByteArray keyText = (nameBound ? full : r.folder).toLower().toUtf8();
    const std::uint32_t key = Crc32(keyText, crc);
    auto it = cache().byKey.find(key);
    if (it != cache().byKey.end()) {
        TSaveBinItem& e = *it;
        const qint64 stamp = stampOf(e.path);
        const bool fileOk = stamp != -1 && stamp == e.stamp;
        if (fileOk && (e.path == full || r.listed.contains(e.path))) {
            a.name = e.path.mid(r.folder.size());
            a.mustWrite = false;
            if (fullOut) *fullOut = e.path;
            r.contentFiles.insert(e.path);
            if (compare && e.path == comparePath) {
                a.result = false;
                return a;
            }
            listFile(r, e.path);
            if (!r.reusedSet.contains(e.path)) {
                r.reusedSet.insert(e.path);
                r.reused << e.path;
            }
            a.result = true;
            return a;
        }
        cache().erase(it);
    }
    // A file rewritten within the run: what writeFile remembers may be stale.
    if (r.listed.contains(full)) r.sameThisRun.clear();
    listFile(r, full);
    // One entry per path: drop a stale one under another key.
    if (cache().erasePath(full)) r.sameThisRun.clear();
    TSaveBinItem e;
    e.key = key;
    e.crc = crc;
    e.path = full;
    e.stamp = -1;
    cache().insert(e);
    r.lastKey = key;
    r.contentFiles.insert(full);
    a.name = name;
    a.mustWrite = true;
    if (fullOut) *fullOut = full;
    return a;
}

SinkAnswer sink(std::uint32_t crc, const QString& proposedName, bool nameBound, const QString& comparisonName,
                bool compare) {
    return sinkAt(crc, proposedName, nameBound, comparisonName, compare, nullptr);
}

void written() {
    Run& r = *g_run;
    auto it = cache().byKey.find(r.lastKey);
    if (it != cache().byKey.end()) {
        it->stamp = stampOf(it->path);
        r.wroteAny = true;
        if (!r.writtenSet.contains(it->path)) {
            r.writtenSet.insert(it->path);
            r.written << it->path;
        }
    }
}

// The page writer's hook: write a file unless the cache has it unchanged.
// A name already handed over in this run with the same content (the script
// library and a shared style sheet, once per page) is only counted again.
// Whether the cache has `name` with that content, as written (nothing changes).
bool upToDate(const QString& name, std::uint32_t crc) {
    Run& r = *g_run;
    if (auto same = r.sameThisRun.constFind(name); same != r.sameThisRun.constEnd()) return same->first == crc;
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (n.startsWith(QLatin1String("./"))) n.remove(0, 2);
    QString full;
    if (!insideRunFolder(r, n, full)) return false;
    const auto it = cache().byKey.constFind(Crc32(full.toLower().toUtf8(), crc));
    if (it == cache().byKey.constEnd()) return false;
    const qint64 stamp = stampOf(it->path);
    return stamp != -1 && stamp == it->stamp && (it->path == full || r.listed.contains(it->path));
}

// `bytes` may be null when the file is known to be up to date.
QString putFile(const QString& name, std::uint32_t crc, const QByteArray* bytes);

QString writeFile(const QString& name, const QByteArray& bytes) { return putFile(name, Crc32(bytes), &bytes); }

QString putFile(const QString& name, std::uint32_t crc, const QByteArray* bytes) {
    Run& r = *g_run;
    if (auto same = r.sameThisRun.constFind(name); same != r.sameThisRun.constEnd() && same->first == crc) {
        // What the cache answers for it again: up to date, listed once more as reused.
        if (!r.reusedSet.contains(same->second)) {
            r.reusedSet.insert(same->second);
            r.reused << same->second;
        }
        return same->second;
    }
    QString full;
    const SinkAnswer a = sinkAt(crc, name, true, QString(), false, &full);
    r.sameThisRun.remove(name);
    if (!a.mustWrite) {
        if (!a.name.isEmpty()) r.sameThisRun.insert(name, {crc, full});
        return full;
    }
    if (!bytes) throw PlError(msg("SAVETOERROR", {r.folder + a.name}));
    QString error;
    if (!WriteGeneratedFile(r.folder + a.name, *bytes, &error))
        throw PlError(msg("SAVETOERROR", {r.folder + a.name}) + QLatin1Char('\n') + error);
    written();
    r.sameThisRun.insert(name, {crc, full});
    return full;
}

// ---- CSS of the state styles

QString joinRules(const PageRules& rules, const QString& end) {
    QString out;
    for (const QString& r : rules.fixed) out += r + end;
    for (const QStringList& state : rules.states)
        for (const QString& r : state) out += r + end;
    return out;
}

// Relative image addresses in a style sheet file are relative to the sheet.
QString relativeToSheet(const QString& rule, int levels) {
    if (levels <= 0 || !rule.contains(QLatin1String("url('"))) return rule;
    static const QRegularExpression url(QStringLiteral("url\\('([^']*)'\\)"));
    static const QRegularExpression absolute(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*:|/)"));
    QString out;
    qsizetype at = 0;
    for (auto it = url.globalMatch(rule); it.hasNext();) {
        const auto m = it.next();
        out += rule.mid(at, m.capturedStart(1) - at);
        if (!absolute.match(m.captured(1)).hasMatch()) out += QStringLiteral("../").repeated(levels);
        out += m.captured(1);
        at = m.capturedEnd(1);
    }
    return out + rule.mid(at);
}

QString pageText(Run& run, GenNode& page, const GenNode& shown, const QString& cssName, PageRules& rulesOut) {
    const EmittedPage emitted = EmitPage(EmitContext{run.compact, run.warnings, &run.emitMemo}, page, shown);
    QString body = emitted.body;
    const QString end = run.compact ? QString() : QStringLiteral("\n");
    const QString sp = run.compact ? QString() : QStringLiteral(" ");
    PageRules& pr = rulesOut;
    pr = PageRules{};
    pr.states = emitted.rules;
    pr.fixed << QStringLiteral("*") + sp + QStringLiteral("{-moz-background-clip:padding;z-index:0}")
             << QStringLiteral("a") + sp + QStringLiteral("{cursor:pointer}")
             << QStringLiteral("body,iframe") + sp + QStringLiteral("{margin:0px;padding:0px}");
    if (body.contains(QLatin1String("class=\"fill"))) pr.fixed << QStringLiteral(".fill") + sp + QStringLiteral("{position:absolute;z-index:-99;padding:0;}");
    const bool bodyGif = body.contains(QLatin1String("onebyone.gif"));
    if (bodyGif) pr.fixed << QStringLiteral("img") + sp + QStringLiteral("{border-style:none}");
    // Whether the page's own rules draw borders (the fields' rules below
    // give every edge its width).
    const bool borders = joinRules(pr, QString()).contains(QLatin1String("border-"));
    pr.fixed << FormControlRules(body, sp);
    if (borders)
        pr.fixed << QStringLiteral("div,span,img,a,form,body,label") + sp + QStringLiteral("{border-width:1px;border-color:black}");
    const QString rules = joinRules(pr, end);

    // Head, looked up along the page and its enclosing pages.
    auto lookup = [&](const char* name) -> QString {
        for (const GenNode* p = &page; p; p = p->parent)
            if (p->className == QLatin1String("TplPage") && p->has(QLatin1String(name))) return p->prop(QLatin1String(name));
        return QString();
    };
    const QString i2 = run.compact ? QString() : QStringLiteral("    ");
    const QString i1 = run.compact ? QString() : QStringLiteral("  ");
    QStringList head;
    // The page text is UTF-8; a fixed-width page is scaled to a phone's width.
    head << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>");
    head << QStringLiteral("<meta name=\"viewport\" content=\"width=%1\"/>").arg(page.width);
    // Every page has a title: without one set, the name of the page it shows.
    const QString title = lookup("Title");
    head << QStringLiteral("<title>") + (title.isEmpty() ? shown.name : title) + QStringLiteral("</title>");
    if (!lookup("MetaAuthor").isEmpty()) head << QStringLiteral("<meta name=\"author\" content=\"") + lookup("MetaAuthor") + QStringLiteral("\"/>");
    if (!lookup("MetaKeywords").isEmpty()) head << QStringLiteral("<meta name=\"keywords\" content=\"") + lookup("MetaKeywords") + QStringLiteral("\"/>");
    if (!lookup("MetaDescription").isEmpty()) head << QStringLiteral("<meta name=\"description\" content=\"") + lookup("MetaDescription") + QStringLiteral("\"/>");
    if (!lookup("ForwardingURL").isEmpty()) {
        const QString delay = lookup("ForwardingDelay").isEmpty() ? QStringLiteral("0") : lookup("ForwardingDelay");
        head << QStringLiteral("<meta http-equiv=\"refresh\" content=\"") + delay + QStringLiteral("; URL=") + lookup("ForwardingURL") + QStringLiteral("\"/>");
    }
    if (!cssName.isEmpty())
        head << QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + AttributeValue(cssName) + QStringLiteral("\"/>");
    else if (!rules.isEmpty()) {
        head << QStringLiteral("<style type=\"text/css\">") << QStringLiteral("<!--");
        QString r = rules;
        if (r.endsWith(QLatin1Char('\n'))) r.chop(1);
        head << r << QStringLiteral("-->") << QStringLiteral("</style>");
    }
    if (!lookup("HTMLHead").isEmpty()) head << lookup("HTMLHead");

    const QString lib = run.library;
    QString bodyStart = QStringLiteral("<script type=\"text/javascript\" src=\"") + AttributeValue(lib) + QStringLiteral("\"></script>");
    if (bodyGif) bodyStart += QStringLiteral("<script type=\"text/javascript\">preload('onebyone.gif');</script>");
    if (!body.contains(QLatin1String("<noscript")))
        bodyStart += QStringLiteral("<noscript>This page requires JavaScript. <a href=\"https://www.enable-javascript.com/\">Help</a></noscript>");
    if (page.has(QStringLiteral("HTMLBody"))) bodyStart += page.prop(QStringLiteral("HTMLBody"));
    body.replace(QStringLiteral("%BODYSTART%"), bodyStart);
    QStringList preloads;
    for (const QString& name : emitted.preloads) preloads << QLatin1Char('\'') + AttributeValue(name) + QLatin1Char('\'');
    body.replace(QStringLiteral("<body"), QStringLiteral("<body onload=\"preload(") + preloads.join(QLatin1Char(',')) +
                                              QStringLiteral(")\""));
    // The start function goes right after the last non-blank character of the body.
    const qsizetype close = body.lastIndexOf(QStringLiteral("</body>"));
    qsizetype at = close;
    while (at > 0 && body[at - 1].isSpace()) --at;
    body.insert(at, QStringLiteral("<script type=\"text/javascript\">dhtml();</script>"));

    // Appended piece by piece: a sum of texts would copy the body at each step.
    QString out;
    qsizetype size = body.size() + 256;
    for (const QString& h : head) size += h.size() + 8;
    out.reserve(size);
    if (page.has(QStringLiteral("HTMLTop"))) out += page.prop(QStringLiteral("HTMLTop")) + QLatin1Char('\n');
    const QString nl = run.compact ? QString() : QStringLiteral("\n");
    out += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">") + nl;
    QString language = PlainText(lookup("Language")).trimmed();
    if (language.isEmpty()) language = QStringLiteral("en");
    out += QStringLiteral("<html lang=\"") + AttributeValue(language) + QStringLiteral("\">") + nl + i1 + QStringLiteral("<head>") + nl;
    for (const QString& h : head) {
        out += i2;
        if (!run.compact && h.contains(QLatin1Char('\n')))
            out += QString(h).replace(QLatin1Char('\n'), QLatin1Char('\n') + i2);
        else
            out += h;
        out += nl;
    }
    out += i1;
    out += QLatin1String("</head>");
    out += nl;
    out += body;
    out += QLatin1String("</html>");
    out += nl;
    return out;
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
    // Names from the document are tree text: the files take the plain names.
    QString cssName = DerivedStyleSheetName(PlainText(setting("GeneratedCSSFile")));
    QString full;
    if (!cssName.isEmpty() && !insideRunFolder(run, cssName, full)) {
        run.warnings->addWarning(body.name, QStringLiteral("has a style sheet name that leads out of the output folder; the styles stay in the page."));
        cssName.clear();
    }
    run.library = DerivedScriptLibraryName(PlainText(setting("GeneratedJavaScriptFile")));
    if (!insideRunFolder(run, run.library, full)) {
        run.warnings->addWarning(body.name, QStringLiteral("has a script library name that leads out of the output folder; \"pageloom.js\" is used."));
        run.library = QStringLiteral("pageloom.js");
    }
    // A page whose inputs are as when its files were written keeps them.
    const QString recordPath = run.folder + n.fileName;
    run.pagePaths << recordPath;
    QByteArray extra = (cssName + QLatin1Char('\n') + run.library).toUtf8();
    extra += run.compact ? '1' : '0';
    const std::uint32_t key = run.keys->key(body, n, Crc32(extra, run.libraryCrc));
    if (auto rec = pageRecords().constFind(recordPath);
        rec != pageRecords().constEnd() && rec->key == key && rec->cssName == cssName &&
        upToDate(n.fileName, rec->pageCrc)) {
        const PageRecord kept = *rec;
        const QString pagePath = putFile(n.fileName, kept.pageCrc, nullptr);
        if (!pagePath.isEmpty()) run.pageGif.insert(pagePath, kept.gif);
        if (!cssName.isEmpty()) run.sheets[cssName].add(kept.rules);
        putFile(run.library, run.libraryCrc, &run.libraryText);
        for (const QString& line : kept.warnings)
            if (!run.warnings->lines().contains(line)) run.warnings->addLine(line);
        ++run.pagesKept;
        return;
    }
    // The style rules go into the sheet, the page links it. What building
    // the text warns about is kept with the page's record.
    TWarnings pageWarnings;
    TWarnings* const runWarnings = run.warnings;
    run.warnings = &pageWarnings;
    PageRules rules;
    QString text;
    try {
        text = pageText(run, body, n, cssName, rules);
    } catch (...) {
        run.warnings = runWarnings;
        throw;
    }
    run.warnings = runWarnings;
    for (const QString& line : pageWarnings.lines())
        if (!run.warnings->lines().contains(line)) run.warnings->addLine(line);
    ++run.pagesBuilt;
    PageRecord record;
    record.key = key;
    record.cssName = cssName;
    record.gif = text.contains(QLatin1String("onebyone.gif"));
    record.warnings = pageWarnings.lines();
    const QByteArray pageBytes = PageFileBytes(text);
    record.pageCrc = Crc32(pageBytes);
    const QString pagePath = putFile(n.fileName, record.pageCrc, &pageBytes);
    if (!pagePath.isEmpty()) run.pageGif.insert(pagePath, record.gif);
    if (!cssName.isEmpty()) run.sheets[cssName].add(rules);
    record.rules = std::move(rules);
    putFile(run.library, run.libraryCrc, &run.libraryText);
    pageRecords().insert(recordPath, record);
}

void writeSheets(Run& run) {
    const QString end = run.compact ? QString() : QStringLiteral("\n");
    for (auto& [name, sheet] : run.sheets) {
        const int levels = int(QDir::cleanPath(name).count(QLatin1Char('/')));
        PageRules rules = sheet.rules;
        for (QString& r : rules.fixed) r = relativeToSheet(r, levels);
        for (QStringList& state : rules.states)
            for (QString& r : state) r = relativeToSheet(r, levels);
        writeFile(name, PageFileBytes(joinRules(rules, end)));
    }
}

QString outputFolderOf(TPageContainer& doc, const GenerationOptions& o) {
    if (!o.outputFolder.isEmpty()) {
        QString f = QDir(o.outputFolder).absolutePath();
        return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
    }
    const QString base = PreviewBaseFolder();
    TplPage* page = doc.mainPage();
    const QString dir = page ? page->outputFolder() : QStringLiteral("PAGELOOM_") + doc.name() + QLatin1Char('/');
    return ResolveOutputDirectory(base, dir);
}

// A new process starts with an empty cache: files already in the output
// folder count as written by an earlier run, so unchanged ones stay untouched.
// Images and exported files are known by their content, not their bytes on
// disk: the folder keeps an index of them, so a later process reuses a file
// whose content it would write again.
const char* const ContentIndexName = ".pageloom-content";

void readContentIndex(const QString& folder, QSet<QString>& known) {
    QFile f(folder + QLatin1String(ContentIndexName));
    if (!f.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QList<QByteArray> field = raw.split('\t');
        if (field.size() != 4) continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        TSaveBinItem e;
        e.key = field[0].toUInt(&ok1);
        e.crc = field[1].toUInt(&ok2);
        e.stamp = field[2].toLongLong(&ok3);
        QString full;
        // Only names inside the folder, of files not changed since.
        if (!ok1 || !ok2 || !ok3 || !insideFolder(folder, QString::fromUtf8(field[3]), full)) continue;
        if (known.contains(full) || stampOf(full) != e.stamp) continue;
        e.path = full;
        cache().insert(e);
        known.insert(full);
    }
}

void writeContentIndex(const Run& r, const QSet<QString>& contentFiles) {
    QByteArray out;
    for (const TSaveBinItem& e : cache().byKey)
        if (contentFiles.contains(e.path) && e.stamp != -1 && e.path.startsWith(r.folder))
            out += QByteArray::number(e.key) + '\t' + QByteArray::number(e.crc) + '\t' + QByteArray::number(e.stamp) +
                   '\t' + e.path.mid(r.folder.size()).toUtf8() + '\n';
    QFile current(r.folder + QLatin1String(ContentIndexName));
    if (current.open(QIODevice::ReadOnly) && current.readAll() == out) return; // nothing new: no write
    current.close();
    WriteGeneratedFile(r.folder + QLatin1String(ContentIndexName), out);
}

// What each page of the folder was built from, so that a new process keeps
// the pages whose inputs did not change without building their text: the
// records of this process, in a binary file beside the pages.
const char* const PageIndexName = ".pageloom-pages";
constexpr quint32 PageIndexMagic = 0x504C5047; // "PLPG"
constexpr quint32 PageIndexVersion = 1;

void readPageIndex(const QString& folder) {
    QFile f(folder + QLatin1String(PageIndexName));
    if (!f.open(QIODevice::ReadOnly)) return;
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != PageIndexMagic || version != PageIndexVersion) return;
    QHash<QString, PageRecord> read;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        PageRecord r;
        quint32 key = 0, crc = 0;
        in >> name >> key >> crc >> r.cssName >> r.gif >> r.warnings >> r.rules.fixed;
        for (QStringList& state : r.rules.states) in >> state;
        r.key = key;
        r.pageCrc = crc;
        QString full;
        // Only pages inside the folder; a damaged index counts for nothing.
        if (in.status() == QDataStream::Ok && insideFolder(folder, name, full)) read.insert(full, std::move(r));
    }
    if (in.status() != QDataStream::Ok) return;
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        if (!pageRecords().contains(it.key())) pageRecords().insert(it.key(), it.value());
}

void writePageIndex(const Run& r, const QStringList& pages) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    QStringList present;
    for (const QString& p : pages)
        if (pageRecords().contains(p) && p.startsWith(r.folder)) present << p;
    s << PageIndexMagic << PageIndexVersion << quint32(present.size());
    for (const QString& p : present) {
        const PageRecord& rec = pageRecords()[p];
        s << p.mid(r.folder.size()) << quint32(rec.key) << quint32(rec.pageCrc) << rec.cssName << rec.gif << rec.warnings
          << rec.rules.fixed;
        for (const QStringList& state : rec.rules.states) s << state;
    }
    QFile current(r.folder + QLatin1String(PageIndexName));
    if (current.open(QIODevice::ReadOnly) && current.readAll() == out) return; // nothing new: no write
    current.close();
    WriteGeneratedFile(r.folder + QLatin1String(PageIndexName), out);
}

void seedCache(const QString& folder) {
    QSet<QString> known;
    for (const TSaveBinItem& e : cache().byKey) known.insert(e.path);
    readContentIndex(folder, known);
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

void ForgetPageRecords() { pageRecords().clear(); }

bool WriteGeneratedFile(const QString& path, const QByteArray& bytes, QString* error) {
    // One sync of the folder at the end of the run makes the batch durable.
    return SaveFileAtomic(path, bytes, error, false);
}

bool SyncGeneratedFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // The file system of the folder as a whole: the data of every file the
    // run wrote and the names they were renamed to.
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

ImageSinkFn ImageSink() { return g_run ? &sink : nullptr; }

void AddGenerationWarning(const QString& element, const QString& message) {
    if (g_run && g_run->warnings) g_run->warnings->addWarning(element, message);
}

void ImageNotWritten() {
    if (!g_run) return;
    Run& r = *g_run;
    auto it = cache().byKey.find(r.lastKey);
    if (it == cache().byKey.end()) return;
    const QString path = it->path;
    cache().erase(it);
    r.listed.remove(path);
    r.contentFiles.remove(path);
    r.writtenList.removeAll(path);
    r.sameThisRun.clear();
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
        struct RealFolderScope {
            explicit RealFolderScope(const QString& folder) {
                g_realFolder = {folder, QFileInfo(QDir::cleanPath(folder)).canonicalFilePath()};
            }
            ~RealFolderScope() { g_realFolder = {}; }
        } realFolder(run.folder);
        if (options.outputFolder.isEmpty())
            QFile::setPermissions(PreviewBaseFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        seedCache(run.folder);
        readPageIndex(run.folder);
        run.libraryText = scriptLibrary();
        run.libraryCrc = Crc32(run.libraryText);
        g_run = &run;
        struct Uninstall {
            ~Uninstall() { g_run = nullptr; }
        } uninstall;
        // Each object goes into the tree as it is written: no snapshot of the whole is held.
        GenTreeBuilder builder;
        builder.expect(qsizetype(doc.components().size()) + 1);
        TakeSnapshotOf(doc, [&](stream::ObjectNode&& own) { builder.root(own); },
                       [&](const TControlBase& object) { builder.child(object); });
        std::unique_ptr<GenNode> root = builder.finish();
        ComputeStateCSS(*root);
        auto keys = std::make_unique<const PageKeys>(*root);
        run.keys = keys.get();
        writePages(run, *root);
        writeSheets(run);
        // Pages written here are known from their text; other pages of the
        // run (exported files) are read back.
        bool usesGif = false;
        for (const QString& f : run.writtenList)
            if (f.endsWith(QLatin1String(".html")) || f.endsWith(QLatin1String(".php"))) {
                if (auto known = run.pageGif.constFind(f); known != run.pageGif.constEnd()) {
                    usesGif = usesGif || *known;
                    continue;
                }
                QFile page(f);
                if (page.open(QIODevice::ReadOnly) && page.readAll().contains("onebyone.gif")) usesGif = true;
            }
        if (usesGif) writeFile(QStringLiteral("onebyone.gif"), OneByOneGif());
        // One sync makes every file of the run durable (each was renamed into place).
        if (run.wroteAny && !SyncGeneratedFolder(run.folder)) throw PlError(msg("SAVETOERROR", {run.folder}));
        for (const auto& c : root->children)
            if (c->isPage) {
                result.mainPage = run.folder + c->fileName;
                break;
            }
        writeContentIndex(run, run.contentFiles);
        writePageIndex(run, run.pagePaths);
        if (options.leaveTreeToProcess) {
            // Held from a static list: still reachable, not a leak.
            static auto* const kept = new std::vector<std::pair<std::unique_ptr<GenNode>, std::unique_ptr<const PageKeys>>>;
            kept->emplace_back(std::move(root), std::move(keys));
        }
        result.ok = true;
    } catch (const std::exception& e) {
        const auto* pe = dynamic_cast<const PlError*>(&e);
        result.error = pe ? pe->text() : QString::fromUtf8(e.what());
    }
    result.written = run.written;
    result.reused = run.reused;
    result.pagesBuilt = run.pagesBuilt;
    result.pagesKept = run.pagesKept;
    result.files = run.writtenList;
    return result;
}

} // namespace pl
