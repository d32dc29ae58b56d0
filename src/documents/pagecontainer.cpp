/*
 * Implements the document window. A new window holds one visible client-aligned page named index,
 * and a change of size outside loading refits client-aligned children. Writing turns the window
 * into a root node that carries its own properties, a content marker and one node per streamed
 * child. Reading parses text, bare binary or wrapped binary bytes into such a tree and hands it to
 * TMyReader, emptying the document on any failure. Saving runs the optional hook, writes the text
 * form atomically and records the absolute file name, from which documentFolder takes its folder.
 */
#include "documents/pagecontainer.h"

#include "documents/myreader.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "platform/savefile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

namespace pl {

TPageContainer::TPageContainer(const QString& windowName) {
    setName(windowName);
    // Runs before the page exists, so this resize has no page to fit.
    setBounds(200, 100, 800, 600);
    m_caption = msg("UNTITLED");
    auto* page = new TplPage;
    page->setOwner(this);
    page->setName(QStringLiteral("index"));
    page->setAlign(alClient);
    page->setParent(this);
    page->setVisible(true);
}

TPageContainer::~TPageContainer() { destroyChildren(); }

void TPageContainer::setBounds(int left, int top, int width, int height) {
    // Compared before the base call changes the size, so a move alone never refits.
    const bool resized = width != this->width() || height != this->height();
    TControlBase::setBounds(left, top, width, height);
    // Skipped while loading, so sizes read for the window and its pages are not overwritten during
    // a read.
    if (resized && !isLoading()) fitClientPages();
}

void TPageContainer::fitClientPages() {
    // Example: in an 800x600 window every client-aligned child gets the rect (0, 0, 800, 600), and
    // a child already there is not set again.
    for (TControlBase* c : children())
        if (c->align() == alClient && c->boundsRect() != QRect(0, 0, width(), height()))
            c->setBounds(0, 0, width(), height());
}

const ClassProps& TPageContainer::staticProps() {
    using C = TPageContainer;
    static const ClassProps props = [] {
        ClassProps c;
        // Written and read as a color identifier where one matches, defaulting to clBtnFace.
        PropDesc color = intProp<C, TColor>("Color", &C::color, &C::setColor, clBtnFace);
        color.kind = PropKind::IdentInt;
        color.idents = &colorIdents();
        PropDesc caption = strProp<C>("Caption", &C::caption, &C::setCaption, true);
        caption.stored = nullptr;
        c.props = {intProp<C, int>("Left", &C::left, &C::setLeft),
                   intProp<C, int>("Top", &C::top, &C::setTop),
                   intProp<C, int>("Width", &C::width, &C::setWidth),
                   intProp<C, int>("Height", &C::height, &C::setHeight),
                   caption,
                   color,
                   objProp<TControlBase, TFont>("Font", &TControlBase::font)};
        return c;
    }();
    return props;
}

TplPage* TPageContainer::mainPage() const {
    for (TControlBase* c : children())
        if (auto* p = dynamic_cast<TplPage*>(c)) return p;
    return nullptr;
}

// Both checks must pass, and reserved names compare case-insensitively. Example: base Edit with
// Edit1 present and Edit2 reserved gives Edit3.
QString TPageContainer::UniqueName(const QString& base) const {
    QStringList reserved;
    for (TControlBase* c : components())
        if (auto* e = dynamic_cast<TplCustomPanel*>(c)) e->ReservedNames(reserved);
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (findComponent(candidate)) continue;
        if (reserved.contains(candidate, Qt::CaseInsensitive)) continue;
        return candidate;
    }
}

void TPageContainer::clearContent() { destroyChildren(); }

// Recurses through streamedChildren, so each node holds its children's nodes in their order.
stream::ObjectNode writeComponent(const TControlBase& c) {
    stream::ObjectNode node;
    node.className = std::string(c.className());
    node.name = c.name().toStdString();
    writeProperties(c, node.properties);
    for (const TControlBase* child : c.streamedChildren()) node.children.push_back(writeComponent(*child));
    return node;
}

stream::ObjectNode TPageContainer::toObjectNode(bool snapshot) const {
    stream::ObjectNode root = rootNode(snapshot);
    for (const TControlBase* child : streamedChildren()) root.children.push_back(writeComponent(*child));
    return root;
}

stream::ObjectNode TPageContainer::rootNode(bool snapshot) const {
    stream::ObjectNode root;
    // The root is written under the window's own name as class, so that a
    // document names the window it was saved from.
    root.name = name().toStdString();
    // Example: a window named PageContainer1 is written as object PageContainer1 of class
    // TPageContainer1.
    root.className = "T" + root.name;
    writeProperties(*this, root.properties);
    // Snapshots drop the window's bounds so that restoring one keeps the editor window where it
    // is.
    if (snapshot)
        std::erase_if(root.properties, [](const stream::Property& p) {
            return p.name == "Left" || p.name == "Top" || p.name == "Width" || p.name == "Height";
        });
    // The marker is always last, after all of the window's own properties.
    root.properties.push_back({"MarkContentBegin", stream::Value::makeBool(true)});
    return root;
}

std::string TPageContainer::toText() const { return stream::writeText(toObjectNode()); }
std::string TPageContainer::toBinary(bool snapshot) const { return stream::writeBinary(toObjectNode(snapshot)); }

void TPageContainer::loadFromBytes(QByteArray bytes, TWarnings& errors, bool bareBinary) {
    const std::string_view data(bytes.constData(), std::size_t(bytes.size()));
    stream::ObjectNode root;
    try {
        // Text is tried first. The bare "TPF0" object is accepted only when bareBinary is set;
        // other bytes are unwrapped as a resource first.
        if (stream::looksLikeText(data))
            root = stream::readText(data);
        else if (bareBinary && data.substr(0, 4) == "TPF0")
            root = stream::readBinary(data);
        else
            root = stream::readBinary(stream::unwrapResource(data));
    } catch (const stream::StreamError& e) {
        clearContent();
        // Converted so that callers handle a single error type.
        throw PlError(QString::fromUtf8(e.what()));
    }
    // The tree now holds everything, so the bytes are freed before any elements are made.
    bytes = QByteArray();
    // Done on the whole tree before reading, so the reader never meets the old class.
    replaceLegacyClasses(root);
    // The new tree replaces the content rather than adding to it.
    clearContent();
    try {
        TMyReader reader(*this, errors);
        reader.readRoot(std::move(root));
    } catch (...) {
        // A half-read document is not shown.
        clearContent();
        throw;
    }
}

void TPageContainer::loadFromFile(const QString& path, TWarnings& errors) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw PlError(f.errorString());
    QByteArray bytes = f.readAll();
    // A failed read after a successful open also ends with the device's reason.
    if (f.error() != QFileDevice::NoError) throw PlError(f.errorString());
    f.close();
    loadFromBytes(std::move(bytes), errors);
    // Recorded only after a successful load, so a failed load keeps the previous name.
    m_fileName = QFileInfo(path).absoluteFilePath();
}

namespace {
TPageContainer::BeforeSaveHook& beforeSaveHook() {
    // One hook shared by every document; null means no step runs.
    static TPageContainer::BeforeSaveHook hook = nullptr;
    return hook;
}
} // namespace

void TPageContainer::setBeforeSaveHook(BeforeSaveHook hook) { beforeSaveHook() = hook; }

void TPageContainer::saveToFile(const QString& path) {
    // Runs before the text is built, so whatever it changes is saved.
    if (BeforeSaveHook hook = beforeSaveHook()) hook(*this);
    const std::string text = toText();
    QString why;
    if (!SaveFileAtomic(path, QByteArray::fromRawData(text.data(), qsizetype(text.size())), &why))
        throw PlError(msg("SAVETOERROR", {path}) + QLatin1Char('\n') + why);
    // Set only after the write succeeds.
    m_fileName = QFileInfo(path).absoluteFilePath();
}

// Scrolls to the origin only when either offset is nonzero, and the destructor scrolls back.
// Without a main page, both do nothing.
TUnscrolled::TUnscrolled(TPageContainer& doc) : m_page(doc.mainPage()) {
    if (!m_page) return;
    m_h = m_page->scrollState().h;
    m_v = m_page->scrollState().v;
    if (m_h || m_v) m_page->ScrollTo(0, 0);
}

TUnscrolled::~TUnscrolled() {
    if (m_page && (m_h || m_v)) m_page->ScrollTo(m_h, m_v);
}

QString TPageContainer::documentFolder() const {
    // An unsaved document uses the process's current directory.
    return m_fileName.isEmpty() ? QDir::currentPath() : QFileInfo(m_fileName).absolutePath();
}

} // namespace pl
