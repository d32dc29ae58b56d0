// The document session: one open document with its file, its undo and
// navigation histories, its selection and its clipboard forms, without
// widgets. The widget layer implements TSessionHost to ask and show.
#pragma once

#include "documents/pagecontainer.h"
#include "documents/undo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace pl {

class TDocumentSession;
class TMyReader;
class TMySiz;

// What the session asks of the user interface. The defaults suit headless use.
class TSessionHost {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~TSessionHost() = default;
    // The property panel's pending edit: false when it refuses to commit.
    virtual bool commitPendingEdit() { return true; }
    virtual void cancelPendingEdit() {}
    virtual Answer askYesNoCancel(const QString& /*text*/) { return Answer::No; }
    virtual bool askYesNo(const QString& /*text*/) { return true; }
    virtual void showError(const QString& /*text*/) {}
    virtual void showInformation(const QString& /*text*/) {}
    // Appends lines to the warnings window and shows it.
    virtual void showWarnings(const QStringList& /*lines*/) {}
    // Asks for a file name to save to; empty: cancelled.
    virtual QString askSaveFileName(const QString& /*current*/) { return {}; }
    // The document, its modified state, its selection or its undo lists changed.
    virtual void sessionChanged(TDocumentSession& /*s*/) {}
    // The element tree was rebuilt (open, undo, redo): views drop what they cached.
    virtual void sessionReloaded(TDocumentSession& /*s*/) {}
    // A file with this name is open in another window (save as refuses it).
    virtual bool isOpenElsewhere(const QString& /*path*/, const TDocumentSession& /*self*/) { return false; }
};

// The element data the clipboard carries.
struct TClipboardData {
    QByteArray binary; // each object signed "TPF0", then one zero byte
    QByteArray text;   // the same objects as text blocks (no trailing zero byte)
    bool isEmpty() const { return binary.isEmpty() && text.isEmpty(); }
};
inline const char* const ElementsMimeType = "application/x-pageloom-elements";

class TDocumentSession {
public:
    // A new untitled document: main page "index", the default font of the settings.
    explicit TDocumentSession(TSessionHost* host = nullptr);
    ~TDocumentSession();
    TDocumentSession(const TDocumentSession&) = delete;
    TDocumentSession& operator=(const TDocumentSession&) = delete;

    TPageContainer& document() { return *m_doc; }
    const TPageContainer& document() const { return *m_doc; }
    TMySiz& designer() { return *m_designer; }
    TSessionHost& host() { return *m_host; }
    void setHost(TSessionHost* host);

    // ---- File
    // Reads `path`; read problems go to the warnings under their count line.
    // False (after showing why) when the file cannot be read.
    bool open(const QString& path, bool asNew = false);
    bool save();                         // untitled: save as
    bool saveAs(const QString& path = {}); // empty: asks
    // Writes the document to `path`; `ownName` makes it the document's file.
    bool saveTo(const QString& path, bool ownName);
    // Saves the document and a preview picture of its main page as the
    // template `name` in `folder` ("<name>.dfm", "<name>.png"); the undo
    // history stays. False (after showing why) when it cannot.
    bool saveAsTemplate(const QString& name, const QString& folder);
    // Where the user's own templates go.
    static QString myTemplatesFolder();
    // May the window close? Asks to save a modified document.
    bool closeQuery();
    QString fileName() const { return m_doc->fileName(); }
    bool untitled() const { return m_doc->fileName().isEmpty(); }
    QString caption() const;
    bool modified() const;
    QString windowName() const { return m_doc->name(); }

    // ---- Undo and redo
    void recordChange(const QString& caption, TRecordMode mode = TRecordMode::Commit);
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    QString pendingCaption() const { return m_liveCaption; }
    const TUndoHistory& history() const { return m_history; }
    // The content snapshot as undo takes it: header (window properties, no
    // window bounds) and content (from the mark on).
    void takeSnapshot(QByteArray& header, QByteArray& content) const;
    // Rebuilds the tree from a snapshot, keeping selection, shown pages and scroll position.
    void reloadFrom(const QByteArray& bytes);

    // ---- Navigation history
    void pushNavigation();
    bool canGoBack() const { return !m_history.back.empty(); }
    bool canGoForward() const { return !m_history.forward.empty(); }
    void goBack();
    void goForward();
    // The innermost page shown inside the main page.
    TplPage* currentPage() const;
    void showPage(TplPage* page);

    // ---- Clipboard
    TClipboardData copy(bool full);
    // Copy then delete; false when nothing was copied or the delete was declined.
    bool cut(TClipboardData& data);
    // Pastes into the nearest container around the single selected element,
    // or the main page. Returns the new top-level elements.
    std::vector<TplCustomPanel*> paste(const TClipboardData& data);
    // Pastes component text (presets, element templates): placed 16 px inside
    // the target, or at the end of a style sheet.
    std::vector<TplCustomPanel*> pasteTemplate(const QByteArray& text, TplCustomPanel* target);

    // ---- Paths
    QString makeRelative(const QString& path) const;
    QString makeAbsolute(const QString& path) const;

    // The warnings block of a read or paste: count line, the lines, an empty line.
    static QStringList errorBlock(const QString& countLine, const QStringList& lines);

private:
    std::vector<TplCustomPanel*> pasteObjects(const std::vector<stream::ObjectNode>& objects,
                                              TControlBase* target, QStringList& errors);
    void redirectPastedReferences(const TMyReader& reader, const std::vector<TControlBase*>& before);
    TplCustomPanel* pasteTarget() const;
    void resetHistory();
    void changed();
    void restoreNavigation(const THistoryStep& step);
    THistoryStep navigationState() const;

    std::unique_ptr<TPageContainer> m_doc;
    std::unique_ptr<TMySiz> m_designer;
    TSessionHost m_defaultHost;
    TSessionHost* m_host;
    TUndoHistory m_history;
    QString m_liveCaption;
    bool m_copying = false;
};

// The smallest "PageContainer<N>" that no open session uses.
QString FreshWindowName();

} // namespace pl
