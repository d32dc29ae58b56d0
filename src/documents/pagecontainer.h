// The document window without widgets: owns one element tree and reads and
// writes it as a ".dfm" component stream.
#pragma once

#include "elements/plpage.h"
#include "platform/control.h"

#include <QString>

namespace pl {

class TWarnings;

class TPageContainer : public TControlBase, public TComponentOwner {
public:
    // A new document: one visible root page named "index" filling the window.
    explicit TPageContainer(const QString& windowName = QStringLiteral("PageContainer1"));
    ~TPageContainer() override;

    std::string_view className() const override { return "TPageContainer"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    // The window's client area: pages aligned to fill it follow its size.
    void setBounds(int left, int top, int width, int height) override;
    void fitClientPages();

    QString caption() const { return m_caption; }
    void setCaption(const QString& c) { m_caption = c; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }
    QString documentFolder() const override;

    // The first child that is a page.
    TplPage* mainPage() const;

    // Base name followed by the smallest positive number that no element of
    // this document has and no element reserves.
    QString UniqueName(const QString& base) const;

    // Reading. Recoverable problems are added to `errors`; a failed read
    // throws PlError with the reason and leaves the document empty.
    // `bareBinary` also accepts the bare "TPF0" object (undo snapshots); files
    // are in the text or the resource form.
    // Bytes passed by value: a caller that hands them over (std::move) has
    // them freed once parsed, before the elements are made.
    void loadFromBytes(QByteArray bytes, TWarnings& errors, bool bareBinary = false);
    void loadFromFile(const QString& path, TWarnings& errors);

    // Writing: the whole document in the text form.
    std::string toText() const;
    // The binary form; `snapshot` leaves out the window's bounds, which belong
    // to the editor window rather than to the document's content.
    std::string toBinary(bool snapshot = false) const;
    stream::ObjectNode toObjectNode(bool snapshot = false) const;
    // The document's own node: its properties without the objects inside.
    stream::ObjectNode rootNode(bool snapshot = false) const;
    // Atomic: a failed save leaves the old file as it was. Throws PlError
    // (SAVETOERROR) on failure.
    void saveToFile(const QString& path);
    // A step run on the document before every save (publishing moves a
    // password out of the page's address there).
    using BeforeSaveHook = void (*)(TPageContainer&);
    static void setBeforeSaveHook(BeforeSaveHook hook);

private:
    void clearContent();
    QString m_caption;
    QString m_fileName;
};

// Scrolled content has moved children; documents, snapshots and generated
// sites take the unscrolled positions, so the main page is at its origin
// while this lives.
class TUnscrolled {
public:
    explicit TUnscrolled(TPageContainer& doc);
    ~TUnscrolled();
    TUnscrolled(const TUnscrolled&) = delete;
    TUnscrolled& operator=(const TUnscrolled&) = delete;

private:
    TplPage* m_page;
    int m_h = 0, m_v = 0;
};

// Streams one element (and its children) as an object.
stream::ObjectNode writeComponent(const TControlBase& c);

} // namespace pl
