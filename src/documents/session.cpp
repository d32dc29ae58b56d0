/*
 * Keeps one page-container document together with its designer, an undo history and a host that
 * shows messages, asks the user questions and is told of every change. Loading, saving and
 * template export go through the document's file methods, and each success resets the history or
 * records a change. Undo and redo store whole-document byte snapshots split at a content marker,
 * and reloadFrom rebuilds the document from them while keeping the selection and shown page. A
 * back/forward list of pages and selections, clipboard copy and paste through object streams, and
 * a process-wide set of window names shared by all sessions complete the state.
 */
#include "documents/session.h"
#include "platform/savefile.h"

#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/myreader.h"
#include "elements/plpagecontrol.h"
#include "elements/plstylesheet.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "model/painting.h"
#include "stream/objectstream.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace pl {

namespace {

// Process-wide registry of the window names that live sessions hold: the constructor adds, the
// destructor removes, open() swaps entries and FreshWindowName reads it. Being function-local, it
// is built on first use.
QSet<QString>& openWindowNames() {
    static QSet<QString> names;
    return names;
}

// The length is passed explicitly, so embedded zero bytes are kept and do not end the copy.
QByteArray toBytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// Preorder walk that adds c and each descendant that is a TplCustomPanel, skipping any already
// present, so overlapping selections add each element once; non-panel controls are still descended
// into.
void collectWithDescendants(TControlBase* c, std::vector<TplCustomPanel*>& out) {
    if (auto* e = dynamic_cast<TplCustomPanel*>(c))
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    for (TControlBase* child : c->children()) collectWithDescendants(child, out);
}

// Strict ancestry: the walk starts at c's parent, so isInside(c, c) is false.
bool isInside(const TControlBase* c, const TControlBase* ancestor) {
    for (const TControlBase* p = c->parent(); p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

} // namespace

// Tries PageContainer1, PageContainer2 and so on, returning the first not held; with 1 and 3 taken
// it returns PageContainer2. It does not reserve the name; callers insert it.
QString FreshWindowName() {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("PageContainer") + QString::number(n);
        if (!openWindowNames().contains(name)) return name;
    }
}

// A null host falls back to the session's own default host, so m_host is never null afterwards.
TDocumentSession::TDocumentSession(TSessionHost* host)
    : m_doc(std::make_unique<TPageContainer>(FreshWindowName())), m_host(host ? host : &m_defaultHost) {
    // Registered at once, so a second session made before this one closes gets another number.
    openWindowNames().insert(m_doc->name());
    const TAppSettings& s = AppSettings();
    TFont* f = m_doc->font();
    f->setName(s.DefaultFontName);
    f->setSize(s.DefaultFontSize);
    // Only the low four bits of the stored style are applied.
    f->setStyle(s.DefaultFontStyle & 15);
    f->setColor(clBlack);
    // The main page fills the window from the start.
    m_doc->fitClientPages();
    // The designer is built after the document is set up, and the history is reset last so the
    // first snapshot already holds these defaults and a new session is not modified.
    m_designer = std::make_unique<TMySiz>(*this);
    resetHistory();
}

// Frees the name for reuse, then destroys the designer before the document, the reverse of their
// creation order.
TDocumentSession::~TDocumentSession() {
    openWindowNames().remove(m_doc->name());
    m_designer.reset();
    m_doc.reset();
}

// Same null fallback as the constructor.
void TDocumentSession::setHost(TSessionHost* host) { m_host = host ? host : &m_defaultHost; }

// The trailing empty string closes the block with a blank line after the count line and its lines.
QStringList TDocumentSession::errorBlock(const QString& countLine, const QStringList& lines) {
    QStringList block;
    block << countLine << lines << QString();
    return block;
}

QString TDocumentSession::caption() const {
    return untitled() ? msg("UNTITLED") : QFileInfo(m_doc->fileName()).fileName();
}

// Modified means the history can undo, or a change was begun with Begin and not yet committed or
// abandoned.
bool TDocumentSession::modified() const { return m_history.canUndo() || !m_liveCaption.isEmpty(); }

// Every state change reaches the host through this one call.
void TDocumentSession::changed() { m_host->sessionChanged(*this); }

// ---- File

bool TDocumentSession::open(const QString& path, bool asNew) {
    // Selected names are taken before the load so elements of the same names are selected again in
    // the loaded document.
    const QString oldName = m_doc->name();
    const QStringList selected = m_designer->selectedNames();
    m_designer->clearSelection();
    TWarnings errors;
    try {
        m_doc->loadFromFile(path, errors);
    } catch (const PlError& e) {
        m_host->showError(msg("READFROMERROR", {path}) + QStringLiteral("\r\n") + msg("SYSTEMERROR") +
                          QStringLiteral(": ") + e.text());
        // The host is told of a reload even on failure, so its views match whatever the document
        // holds now; history and window name are left as they were.
        m_host->sessionReloaded(*this);
        return false;
    }
    // The stored window name is kept unless another window has it already.
    if (m_doc->name() != oldName) {
        // The old name is released first, so FreshWindowName may hand it back: a session holding
        // PageContainer2 that loads a file named PageContainer1, held elsewhere, ends up as
        // PageContainer2 again.
        openWindowNames().remove(oldName);
        if (openWindowNames().contains(m_doc->name())) m_doc->setName(FreshWindowName());
        openWindowNames().insert(m_doc->name());
    }
    // Clearing the file name makes the document untitled, so save() will ask for a path; such a
    // file is also not recorded as opened.
    if (asNew) m_doc->setFileName(QString());
    // An opened document shows its style sheets as glyphs.
    for (TControlBase* c : m_doc->components())
        if (auto* sheet = dynamic_cast<TplStyleSheet*>(c)) sheet->setExpanded(false);
    m_designer->restoreByNames(selected);
    // The loaded state becomes the history's base, so the session is not modified.
    resetHistory();
    // Read problems are only warnings: the load still succeeds.
    if (errors.lineCount() > 0)
        m_host->showWarnings(errorBlock(msg("READERRORCOUNT", {QString::number(errors.lineCount()), path}),
                                        errors.lines()));
    if (!asNew) AppSettings().fileOpened(m_doc->fileName());
    m_host->sessionReloaded(*this);
    changed();
    return true;
}

bool TDocumentSession::save() {
    if (untitled()) return saveAs();
    return saveTo(m_doc->fileName(), true);
}

bool TDocumentSession::saveAs(const QString& chosen) {
    // An empty chosen path means asking the host, offering the current file name; an empty answer
    // cancels.
    const QString path = chosen.isEmpty() ? m_host->askSaveFileName(m_doc->fileName()) : chosen;
    if (path.isEmpty()) return false;
    // The absolute path is compared so relative and absolute spellings of the same file match.
    if (m_host->isOpenElsewhere(QFileInfo(path).absoluteFilePath(), *this)) {
        m_host->showError(msg("SAVEASOPENED"));
        return false;
    }
    return saveTo(path, true);
}

// With ownName the path becomes the document's file name and the session becomes unmodified;
// without it a copy is written and the old name put back. A pending edit is committed first so the
// file holds it; if the host refuses, nothing is written.
bool TDocumentSession::saveTo(const QString& path, bool ownName) {
    if (!m_host->commitPendingEdit()) return false;
    const QString oldName = m_doc->fileName();
    try {
        TUnscrolled unscrolled(*m_doc);
        m_doc->saveToFile(path);
    } catch (const PlError& e) {
        // Putting the old name back means a failed write never changes where the document saves.
        m_doc->setFileName(oldName);
        m_host->showError(e.text());
        return false;
    }
    if (ownName) {
        resetHistory();
        changed();
    } else {
        m_doc->setFileName(oldName);
    }
    return true;
}

QString TDocumentSession::myTemplatesFolder() {
    // The program's folder is not the user's to write: templates of one's own live in the data folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Templates/My Templates");
}

// Writes base.png and then base.dfm into folder; if the PNG fails no .dfm is written. The history
// is untouched and the document keeps its own file name, so the template is a copy.
bool TDocumentSession::saveAsTemplate(const QString& name, const QString& folder) {
    TplPage* page = m_doc->mainPage();
    if (name.isEmpty() || !page || !m_host->commitPendingEdit()) return false;
    // A name is a file name here, never a path.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        m_host->showError(msg("QUOTEINVALIDVALUE", {name}));
        return false;
    }
    // A folder that cannot be made shows up as the PNG write failing below.
    QDir().mkpath(folder);
    const QString base = QDir(folder).filePath(name);
    // The preview shows the page as the browser would: no design decorations.
    // The cached looks carry them, so they are drawn anew both ways.
    const bool live = TplCustomPanel::liveMode();
    // Live mode is global to all panels, so the earlier value is restored right after the render.
    TplCustomPanel::setLiveMode(true);
    DropCachedLooks(m_doc->components());
    QImage preview;
    {
        TUnscrolled unscrolled(*m_doc);
        preview = RenderTree(*page);
    }
    TplCustomPanel::setLiveMode(live);
    DropCachedLooks(m_doc->components());
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        // The PNG is built in memory so SaveFileAtomic writes it in one step, with why receiving
        // the failure text.
        preview.save(&buffer, "PNG");
    }
    QString why;
    if (!SaveFileAtomic(base + QStringLiteral(".png"), pngBytes, &why)) {
        m_host->showError(msg("SAVETOERROR", {base + QStringLiteral(".png")}) + QStringLiteral(":\r\n") + why);
        return false;
    }
    const QString fileName = m_doc->fileName();
    try {
        TUnscrolled unscrolled(*m_doc);
        m_doc->saveToFile(base + QStringLiteral(".dfm"));
    } catch (const PlError& e) {
        m_doc->setFileName(fileName);
        m_host->showError(e.text());
        return false;
    }
    m_doc->setFileName(fileName);
    return true;
}

// True means the window may close: No discards changes, while Cancel or a failed save keeps it
// open.
bool TDocumentSession::closeQuery() {
    if (!m_host->commitPendingEdit()) return false;
    if (!modified()) return true;
    const QString question = untitled() ? msg("SAVEUNTITLED") : msg("SAVETO", {m_doc->fileName()});
    switch (m_host->askYesNoCancel(question)) {
    case TSessionHost::Answer::Cancel:
        return false;
    case TSessionHost::Answer::No:
        return true;
    case TSessionHost::Answer::Yes:
        return save();
    }
    // Reached only for an answer outside the three cases, which keeps the window open.
    return false;
}

// ---- Undo and redo

void TDocumentSession::takeSnapshot(QByteArray& header, QByteArray& content) const {
    auto& doc = const_cast<TPageContainer&>(*m_doc);
    TUnscrolled unscrolled(doc);
    const QByteArray bytes = toBytes(doc.toBinary(true));
    // Splits at the first MarkContentBegin: header is everything before it, content runs from the
    // marker on, so header + content rebuilds the bytes. A 100-byte stream with the marker at 40
    // gives 40 and 60 bytes; without a marker all bytes go to header.
    const qsizetype mark = bytes.indexOf("MarkContentBegin");
    if (mark < 0) {
        header = bytes;
        content.clear();
        return;
    }
    header = bytes.left(mark);
    content = bytes.mid(mark);
}

void TDocumentSession::resetHistory() {
    QByteArray header, content;
    takeSnapshot(header, content);
    m_history.reset(header, content);
    // Clearing the live caption too leaves modified() false right after.
    m_liveCaption.clear();
}

void TDocumentSession::recordChange(const QString& caption, TRecordMode mode) {
    // Abandon drops a begun change, Begin marks one, and any other mode commits a snapshot; an
    // Abandon with nothing begun does nothing.
    if (mode == TRecordMode::Abandon) {
        if (m_liveCaption.isEmpty()) return;
        m_liveCaption.clear();
        // A single element keeps its live change for the next step; anything
        // else goes back to the last snapshot.
        if (m_designer->selection().size() != 1) reloadFrom(m_history.header() + m_history.content());
        changed();
        return;
    }
    // A commit or Begin whose caption differs from the begun one is reported as non-critical, then
    // handled as if nothing had been begun.
    if (!m_liveCaption.isEmpty() && m_liveCaption != caption) {
        m_host->showError(msg("NONCRITICALERROR", {m_liveCaption + QStringLiteral(" not equals ") + caption}));
        m_liveCaption.clear();
    }
    // Begin takes no snapshot: the document changes live until the matching commit.
    if (mode == TRecordMode::Begin) {
        m_liveCaption = caption;
        changed();
        return;
    }
    m_liveCaption.clear();
    QByteArray header, content;
    takeSnapshot(header, content);
    m_history.commit(caption, header, content);
    changed();
}

// In test mode both undo and redo are unavailable.
bool TDocumentSession::canUndo() const { return !TestMode() && modified(); }
bool TDocumentSession::canRedo() const { return !TestMode() && m_history.canRedo(); }

void TDocumentSession::undo() {
    // While a change is in progress, undo cancels the host's pending edit instead of stepping the
    // history.
    if (!m_liveCaption.isEmpty()) {
        m_host->cancelPendingEdit();
        return;
    }
    if (!m_history.canUndo()) return;
    m_history.undo();
    // After the step the history's header and content are the state to show, and the whole
    // document is rebuilt from them.
    reloadFrom(m_history.header() + m_history.content());
    changed();
}

void TDocumentSession::redo() {
    if (!m_history.canRedo()) return;
    m_history.redo();
    reloadFrom(m_history.header() + m_history.content());
    changed();
}

// Loading replaces the elements, so selection names and the navigation state are taken first and
// applied afterwards; these steps run even when the load fails.
void TDocumentSession::reloadFrom(const QByteArray& bytes) {
    const QStringList selected = m_designer->selectedNames();
    const THistoryStep where = navigationState();
    m_designer->clearSelection();
    TWarnings errors;
    const QString fileName = m_doc->fileName();
    try {
        m_doc->loadFromBytes(bytes, errors, true);
    } catch (const PlError& e) {
        // Our own snapshot should always read back; say so rather than lose the document silently.
        m_host->showError(msg("NONCRITICALERROR", {e.text()}));
    }
    // Put back so loading a snapshot never changes where the document saves.
    m_doc->setFileName(fileName);
    restoreNavigation(where);
    m_designer->restoreByNames(selected);
    m_host->sessionReloaded(*this);
}

// ---- Navigation

TplPage* TDocumentSession::currentPage() const {
    TplPage* page = m_doc->mainPage();
    if (!page) return nullptr;
    // Follow the shown page of page controls inside the main page, innermost last.
    for (;;) {
        TplPage* inner = nullptr;
        // Depth-first over the page's descendants, taking the last child first; it does not go
        // into page controls or nested pages, which are reached only through a control's active
        // page. For a main page holding a control showing P, whose own control shows Q, the result
        // is Q.
        std::vector<TControlBase*> stack(page->children().begin(), page->children().end());
        while (!stack.empty() && !inner) {
            TControlBase* c = stack.back();
            stack.pop_back();
            if (auto* pc = dynamic_cast<TplPageControl*>(c)) {
                // A page control itself is never visible; its shown page is.
                if (pc->activePage() && pc->activePage()->visible()) inner = pc->activePage();
            } else if (!dynamic_cast<TplPage*>(c)) {
                stack.insert(stack.end(), c->children().begin(), c->children().end());
            }
        }
        if (!inner) return page;
        page = inner;
    }
}

void TDocumentSession::showPage(TplPage* page) {
    // Walks up from the page, making each enclosing page the active one of its control, so the
    // page becomes shown; a null page does nothing.
    for (TControlBase* c = page; c; c = c->parent()) {
        auto* p = dynamic_cast<TplPage*>(c);
        if (!p) continue;
        if (TplPageControl* pc = p->pageControl()) pc->setActivePage(p);
    }
}

THistoryStep TDocumentSession::navigationState() const {
    THistoryStep step;
    if (TplPage* p = currentPage()) step.pageName = p->name();
    // The last element in the selection stands for it.
    if (!m_designer->selection().empty()) step.selectedName = m_designer->selection().back()->name();
    if (TplPage* main = m_doc->mainPage()) {
        step.h = main->scrollState().h;
        step.v = main->scrollState().v;
    }
    return step;
}

void TDocumentSession::restoreNavigation(const THistoryStep& step) {
    if (auto* page = dynamic_cast<TplPage*>(m_doc->findComponent(step.pageName))) showPage(page);
    // Scroll ranges are recomputed before scrolling since the reload may have changed the content;
    // a page name that no longer exists leaves the shown pages as they are.
    if (TplPage* main = m_doc->mainPage(); main && main->isScrolling()) {
        main->RefreshScrollRanges();
        main->ScrollTo(step.h, step.v);
    }
}

// Like a browser, a new place clears the forward list; nothing is recorded without a current page.
void TDocumentSession::pushNavigation() {
    if (!currentPage()) return;
    m_history.back.push_back(navigationState());
    m_history.forward.clear();
    changed();
}

void TDocumentSession::goBack() {
    if (m_history.back.empty()) return;
    // The present place goes onto forward, so goForward can return to it; the selection is
    // restored only if an element of the stored name still exists.
    m_history.forward.push_back(navigationState());
    const THistoryStep step = m_history.back.back();
    m_history.back.pop_back();
    restoreNavigation(step);
    if (auto* e = dynamic_cast<TplCustomPanel*>(m_doc->findComponent(step.selectedName)))
        m_designer->select(e, false, true);
    changed();
}

void TDocumentSession::goForward() {
    if (m_history.forward.empty()) return;
    // The mirror of goBack.
    m_history.back.push_back(navigationState());
    const THistoryStep step = m_history.forward.back();
    m_history.forward.pop_back();
    restoreNavigation(step);
    if (auto* e = dynamic_cast<TplCustomPanel*>(m_doc->findComponent(step.selectedName)))
        m_designer->select(e, false, true);
    changed();
}

// ---- Clipboard

TClipboardData TDocumentSession::copy(bool full) {
    TClipboardData data;
    if (!m_host->commitPendingEdit()) return data;
    std::vector<TplCustomPanel*> set;
    for (TplCustomPanel* e : m_designer->selection()) collectWithDescendants(e, set);
    // Full copies also carry dependencies; cut uses a plain copy.
    if (full) {
        // What the copied elements depend on travels with them, inside its style sheet.
        for (std::size_t i = 0; i < set.size(); ++i) {
            std::vector<TplCustomPanel*> deps;
            set[i]->CollectDependencies(deps);
            for (TplCustomPanel* d : deps) {
                TControlBase* top = d;
                // top ends as the outermost style sheet around d, or d itself: for d inside sheet
                // S inside sheet T, top is T.
                for (TControlBase* p = d->parent(); p; p = p->parent())
                    if (dynamic_cast<TplStyleSheet*>(p)) top = p;
                collectWithDescendants(top, set);
            }
        }
    }
    // Only roots are written: the main page is dropped, as is any element with an ancestor in the
    // set, which is written with it. The main page does not count as an ancestor, so its direct
    // children stay roots.
    std::vector<TplCustomPanel*> kept;
    for (TplCustomPanel* e : set) {
        if (e == m_doc->mainPage()) continue;
        const bool inner = std::any_of(set.begin(), set.end(), [&](TplCustomPanel* o) {
            return o != e && o != m_doc->mainPage() && isInside(e, o);
        });
        if (!inner) kept.push_back(e);
    }
    std::vector<stream::ObjectNode> nodes;
    for (TplCustomPanel* e : kept) nodes.push_back(writeComponent(*e));
    // Nothing to write leaves both forms empty, which cut reads as failure.
    if (nodes.empty()) return data;
    data.binary = toBytes(stream::writeBinaryList(nodes));
    data.text = toBytes(stream::writeTextList(nodes));
    return data;
}

bool TDocumentSession::cut(TClipboardData& data) {
    data = copy(false);
    if (data.isEmpty()) return false;
    // Deletion happens only when something was copied.
    return m_designer->deleteSelection();
}

TplCustomPanel* TDocumentSession::pasteTarget() const { return m_designer->pasteTarget(); }

// The reader redirects a reference to a renamed element only when the rename
// came first in the stream; one read before it still names the element of
// the old name outside the pasted set. A name that the paste renamed always
// meant the pasted element (names are unique where they were copied from).
void TDocumentSession::redirectPastedReferences(const TMyReader& reader, const std::vector<TControlBase*>& before) {
    // Only elements that the paste created are examined; components present before are left as
    // they are.
    const QSet<TControlBase*> old(before.begin(), before.end());
    const std::vector<TControlBase*> all = m_doc->components();
    for (TControlBase* c : all) {
        if (old.contains(c)) continue;
        c->classProps().forEach([&](const PropDesc& d) {
            // Only stored reference properties that can be read and written as names are
            // considered.
            if (d.kind != PropKind::Reference || d.neverStored || !d.getStr || !d.setStr) return;
            const QString name = d.getStr(*c);
            if (name.isEmpty()) return;
            TControlBase* current = m_doc->findComponent(name);
            if (!current || !old.contains(current)) return;
            const QString renamed = reader.redirect(name);
            // A redirect equal to the name, ignoring case, means no rename took place. Example:
            // pasted Button1 was renamed Button2; a new element read earlier still names Button1,
            // an old element, so its property becomes Button2.
            TControlBase* meant = renamed.compare(name, Qt::CaseInsensitive) ? m_doc->findComponent(renamed) : nullptr;
            if (!meant || old.contains(meant)) return;
            try {
                d.setStr(*c, renamed);
            } catch (const PlError&) {
                // The property refuses the pasted element: it keeps what it has.
            }
        });
    }
}

std::vector<TplCustomPanel*> TDocumentSession::pasteObjects(const std::vector<stream::ObjectNode>& objects,
                                                           TControlBase* target, QStringList& errorLines) {
    TWarnings errors;
    std::vector<TplCustomPanel*> pasted;
    // Legacy class replacement works on a copy, leaving the caller's nodes as given.
    std::vector<stream::ObjectNode> nodes = objects;
    for (stream::ObjectNode& n : nodes) replaceLegacyClasses(n);
    try {
        const std::vector<TControlBase*> before = m_doc->components();
        TMyReader reader(*m_doc, errors);
        for (TControlBase* c : reader.readComponents(nodes, target))
            if (auto* e = dynamic_cast<TplCustomPanel*>(c)) pasted.push_back(e);
        redirectPastedReferences(reader, before);
    } catch (const PlError& e) {
        // A read error becomes a warning line; panels read before it stay pasted.
        errors.addLine(e.text());
    }
    errorLines = errors.lines();
    // References to elements that exist again are restored.
    for (TControlBase* c : m_doc->components())
        if (auto* e = dynamic_cast<TplCustomPanel*>(c))
            if (!e->pendingUse().isEmpty()) e->ResolvePendingUse(nullptr);
    return pasted;
}

std::vector<TplCustomPanel*> TDocumentSession::paste(const TClipboardData& data) {
    if (!m_host->commitPendingEdit()) return {};
    TplCustomPanel* target = pasteTarget();
    std::vector<stream::ObjectNode> objects;
    QStringList errors;
    try {
        // The binary form is preferred; text is used only when there is no binary.
        if (!data.binary.isEmpty())
            objects = stream::readBinaryList(std::string_view(data.binary.constData(), std::size_t(data.binary.size())));
        else if (!data.text.isEmpty())
            objects = stream::readTextObjects(std::string_view(data.text.constData(), std::size_t(data.text.size())));
    } catch (const stream::StreamError& e) {
        errors << QString::fromUtf8(e.what());
    }
    std::vector<TplCustomPanel*> pasted;
    // Without a target nothing is pasted, and the empty-clipboard message follows.
    if (target && !objects.empty()) {
        QStringList readErrors;
        pasted = pasteObjects(objects, target, readErrors);
        errors << readErrors;
    }
    if (!errors.isEmpty())
        m_host->showWarnings(errorBlock(msg("PASTEERRORCOUNT", {QString::number(errors.size())}), errors));
    if (pasted.empty()) {
        if (target) m_designer->select(target, false, true);
        m_host->showInformation(msg("EMPTYCLIPBOARD"));
        return {};
    }
    m_designer->clearSelection();
    for (TplCustomPanel* e : pasted) {
        auto* parent = dynamic_cast<TplCustomPanel*>(e->parent());
        if (parent) {
            // Each element with a panel parent is placed within the parent's content rectangle by
            // PlaceInside.
            const QPoint at = PlaceInside(e->boundsRect(), parent->ContentRect(), parent->isScrolling());
            e->setBounds(at.x(), at.y(), e->width(), e->height());
        }
        m_designer->select(e, true, false);
    }
    // The whole paste is one history step.
    recordChange(QStringLiteral("Paste"));
    return pasted;
}

std::vector<TplCustomPanel*> TDocumentSession::pasteTemplate(const QByteArray& text, TplCustomPanel* target) {
    // Unlike paste(), an empty result shows no message.
    if (!target) target = m_doc->mainPage();
    if (!target || !m_host->commitPendingEdit()) return {};
    std::vector<stream::ObjectNode> objects;
    QStringList errors;
    try {
        objects = stream::readTextObjects(std::string_view(text.constData(), std::size_t(text.size())));
    } catch (const stream::StreamError& e) {
        errors << QString::fromUtf8(e.what());
    }
    QStringList readErrors;
    std::vector<TplCustomPanel*> pasted = objects.empty() ? std::vector<TplCustomPanel*>{}
                                                          : pasteObjects(objects, target, readErrors);
    errors << readErrors;
    if (!errors.isEmpty())
        m_host->showWarnings(errorBlock(msg("PASTEERRORCOUNT", {QString::number(errors.size())}), errors));
    if (pasted.empty()) return {};
    m_designer->clearSelection();
    const QRect client = target->ContentRect();
    for (TplCustomPanel* e : pasted) {
        // Style sheets stack their styles: each new one is top-aligned and placed at the sheet's
        // current height, after the existing ones.
        if (dynamic_cast<TplStyleSheet*>(target)) {
            // Style sheets stack their styles: the new one goes to the end.
            e->setAlign(alTop);
            e->setTop(target->height());
        } else {
            // Every pasted element starts 16 pixels right of and below the top-left corner of the
            // target's content.
            e->setBounds(client.left() + 16, client.top() + 16, e->width(), e->height());
        }
        m_designer->select(e, true, false);
    }
    recordChange(QStringLiteral("Paste"));
    return pasted;
}

// ---- Paths

QString TDocumentSession::makeRelative(const QString& path) const {
    // Only for a saved document, outside copying, and an absolute path. With the file at
    // /d/doc.dfm, /d/img/p.png becomes img/p.png.
    if (untitled() || m_copying || !QFileInfo(path).isAbsolute()) return path;
    const QString folder = QFileInfo(m_doc->fileName()).absolutePath() + QLatin1Char('/');
    // Case matters in Linux paths.
    if (!path.startsWith(folder)) return path;
    return path.mid(folder.size());
}

QString TDocumentSession::makeAbsolute(const QString& path) const {
    // Backslashes become slashes both for the check and the join: with the file at /d/doc.dfm,
    // img\p.png becomes /d/img/p.png, while an empty path comes back unchanged.
    if (untitled() || path.isEmpty() || QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).isAbsolute())
        return path;
    return QDir(QFileInfo(m_doc->fileName()).absolutePath()).filePath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

} // namespace pl
