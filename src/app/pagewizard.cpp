/*
 * The page properties dialog and its helpers: a modal four-tab dialog is filled from one page and
 * written back into a list of pages. EditPageProperties collects the selected pages, commits the
 * panel's pending edit, gets the shared dialog from instance, and calls ask, which fills from the
 * first page and runs the dialog. On OK, apply runs inside the panel's step. The full FTP address
 * lives in m_ftpAddress while the read-only field shows it through FtpDisplayAddress. fill sets
 * m_rootShown and m_imagePrefix, which apply and updateArrows read, so fill must come before
 * either.
 */
#include "app/pagewizard.h"

#include "app/propertypanel.h"
#include "app/publishlog.h"
#include "elements/htmlrout.h"
#include "elements/plpage.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace pl {

namespace {

// The publisher speaks these schemes; each may carry a user and a password.
constexpr const char* FtpSchemes[] = {"ftp://", "ftps://", "sftp://"};

// A hint row under a field, grey because the palette's WindowText colour is what QLabel draws its
// text with.
QLabel* greyNote(const QString& text) {
    auto* l = new QLabel(text);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::gray);
    l->setPalette(p);
    return l;
}

// autoDefault is off, so a focused "..." button never takes over Enter from the dialog's default
// OK button.
QPushButton* ellipsisButton(const char* name) {
    auto* b = new QPushButton(QStringLiteral("..."));
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    return b;
}

// The field takes all spare width (stretch 1) and the button keeps its fixed width. Zero margins
// keep the row flush with plain fields in the same form.
QWidget* withButton(QLineEdit* field, QPushButton* button) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    h->addWidget(field, 1);
    h->addWidget(button);
    return row;
}

// Only one leading "./" goes: "./img/" gives "img/", while "././img" gives "./img" and "../img" is
// unchanged.
QString withoutDotSlash(QString folder) {
    if (folder.startsWith(QLatin1String("./"))) folder.remove(0, 2);
    return folder;
}

// The image folders of the pages around `page`, the outermost first.
QString enclosingImageFolders(const TplPage& page) {
    // Each enclosing page found while walking up is prepended, so the outermost ends first. If the
    // parent page derives "b/" and the grandparent "a/", the result is "a/b/". Parents that are
    // not pages add nothing.
    QString folders;
    for (const TControlBase* p = page.parent(); p; p = p->parent())
        if (auto* enclosing = dynamic_cast<const TplPage*>(p))
            folders.prepend(withoutDotSlash(DerivedImageFolder(enclosing->generatedImageFolder())));
    return folders;
}

} // namespace

// A null page answers false without touching the page.
bool HasPageProperties(const TplPage* page) {
    return page && page->ownDocumentPage();
}

QString FtpDisplayAddress(const QString& address) {
    for (const char* scheme : FtpSchemes) {
        const QLatin1String prefix(scheme);
        if (!address.startsWith(prefix, Qt::CaseInsensitive)) continue;
        // The user part ends at the last "@" before the path, so that a
        // password holding an "@" is not shown either; an "@" in the path
        // is no user part.
        const qsizetype hostStart = prefix.size();
        qsizetype pathStart = address.indexOf(QLatin1Char('/'), hostStart);
        if (pathStart < 0) pathStart = address.size();
        const qsizetype at = address.lastIndexOf(QLatin1Char('@'), pathStart - 1);
        // The prefix holds no "@", so a result of -1 means the authority has no user part and the
        // address is shown unchanged.
        if (at < hostStart) return address;
        return prefix + address.mid(at + 1);
    }
    return address;
}

QString EffectiveImageFolder(const TplPage& page, const QString& setting) {
    return enclosingImageFolders(page) + DerivedImageFolder(setting);
}

// ---------------------------------------------------------------------------

TPageWizard::TPageWizard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PageWizard"));
    setWindowTitle(tr("Page Properties"));
    setModal(true);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PageWizardTabs"));

    // General
    auto* general = new QWidget;
    auto* gv = new QVBoxLayout(general);
    auto* titleForm = new QFormLayout;
    m_title = line("Title");
    titleForm->addRow(tr("Title:"), m_title);
    gv->addLayout(titleForm);
    m_rootPanel = new QWidget;
    m_rootPanel->setObjectName(QStringLiteral("RootPagePanel"));
    auto* rootForm = new QFormLayout(m_rootPanel);
    rootForm->setContentsMargins(0, 0, 0, 0);
    m_localDir = line("LocalDirectory");
    QPushButton* browseLocal = ellipsisButton("BrowseLocalDirectory");
    rootForm->addRow(tr("Local Directory:"), withButton(m_localDir, browseLocal));
    rootForm->addRow(QString(), greyNote(tr("(lokal output directory for preview)")));
    m_ftp = line("FtpDirectory");
    // Read-only so the shortened text can never be typed back. apply writes m_ftpAddress, which
    // changes only through editFtpAddress or fill.
    m_ftp->setReadOnly(true);
    QPushButton* editFtp = ellipsisButton("EditFtpDirectory");
    rootForm->addRow(tr("FTP Directory:"), withButton(m_ftp, editFtp));
    rootForm->addRow(QString(), greyNote(tr("(remote directory for publishing)")));
    m_http = line("HttpUrl");
    rootForm->addRow(tr("HTTP URL:"), m_http);
    rootForm->addRow(QString(), greyNote(tr("(can be opened by Publish | Browse Remote)")));
    gv->addWidget(m_rootPanel);
    gv->addStretch(1);
    // The title and the root-page rows share one caption column.
    int captionWidth = 0;
    for (QFormLayout* form : {titleForm, rootForm})
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
                captionWidth = std::max(captionWidth, item->widget()->sizeHint().width());
    for (QFormLayout* form : {titleForm, rootForm})
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
                item->widget()->setMinimumWidth(captionWidth);
    m_tabs->addTab(general, tr("General"));
    connect(browseLocal, &QPushButton::clicked, this, &TPageWizard::browseLocalDirectory);
    connect(editFtp, &QPushButton::clicked, this, &TPageWizard::editFtpAddress);

    // Meta Tags
    auto* meta = new QWidget;
    auto* mv = new QVBoxLayout(meta);
    auto* metaForm = new QFormLayout;
    m_author = line("MetaAuthor");
    m_keywords = line("MetaKeywords");
    m_description = line("MetaDescription");
    metaForm->addRow(tr("Author:"), m_author);
    metaForm->addRow(tr("Keywords:"), m_keywords);
    metaForm->addRow(tr("Description:"), m_description);
    mv->addLayout(metaForm);
    auto* redirect = new QGroupBox(tr("Redirection"));
    auto* redirectForm = new QFormLayout(redirect);
    m_forwardUrl = line("ForwardingUrl");
    m_forwardDelay = new QSpinBox;
    m_forwardDelay->setObjectName(QStringLiteral("ForwardingDelay"));
    // Seconds or whatever unit the page uses, clamped here to 0–99999. fill's setValue clamps
    // larger stored values silently.
    m_forwardDelay->setRange(0, 99999);
    m_forwardDelay->setMaximumWidth(90);
    redirectForm->addRow(tr("URL:"), m_forwardUrl);
    redirectForm->addRow(tr("Delay:"), m_forwardDelay);
    mv->addWidget(redirect);
    mv->addStretch(1);
    m_tabs->addTab(meta, tr("Meta Tags"));

    // Insert HTML
    auto* html = new QTabWidget;
    html->setObjectName(QStringLiteral("InsertHtmlTabs"));
    m_head = htmlText("HtmlHead");
    m_body = htmlText("HtmlBody");
    m_top = htmlText("HtmlTop");
    html->addTab(m_head, tr("Before </HEAD>"));
    html->addTab(m_body, tr("After <BODY>"));
    html->addTab(m_top, tr("At the very top"));
    m_tabs->addTab(html, tr("Insert HTML"));

    // Paths
    auto* paths = new QWidget;
    auto* pv = new QVBoxLayout(paths);
    pv->addWidget(new QLabel(tr("You can define the names of generated files/folders:")));
    auto* pathForm = new QFormLayout;
    m_imageFolder = line("ImageFolder");
    m_imageArrow = arrowLabel("ImageFolderResult");
    m_scriptFile = line("JavaScriptFile");
    m_scriptArrow = arrowLabel("JavaScriptFileResult");
    m_cssFile = line("CssFile");
    m_cssArrow = arrowLabel("CssFileResult");
    pathForm->addRow(tr("Image folder:"), m_imageFolder);
    pathForm->addRow(QString(), m_imageArrow);
    pathForm->addRow(tr("JavaScript file:"), m_scriptFile);
    pathForm->addRow(QString(), m_scriptArrow);
    pathForm->addRow(tr("CSS file:"), m_cssFile);
    pathForm->addRow(QString(), m_cssArrow);
    pv->addLayout(pathForm);
    pv->addStretch(1);
    m_tabs->addTab(paths, tr("Paths"));
    // The arrow labels follow every keystroke, not only when the dialog opens.
    for (QLineEdit* e : {m_imageFolder, m_scriptFile, m_cssFile})
        connect(e, &QLineEdit::textChanged, this, &TPageWizard::updateArrows);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* v = new QVBoxLayout(this);
    v->addWidget(m_tabs, 1);
    v->addWidget(buttons);
    resize(460, 360);
}

// After the first call, `parent` is ignored. If the dialog is destroyed (for example, with its
// parent), the QPointer turns null and the next call builds a new one under the parent given then.
TPageWizard* TPageWizard::instance(QWidget* parent) {
    static QPointer<TPageWizard> wizard;
    if (!wizard) wizard = new TPageWizard(parent);
    return wizard;
}

QLineEdit* TPageWizard::line(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(260);
    return e;
}

QLabel* TPageWizard::arrowLabel(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    // Plain text so a folder name holding "<" or "&" is shown literally rather than as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPlainTextEdit* TPageWizard::htmlText(const char* name) {
    auto* e = new QPlainTextEdit;
    e->setObjectName(QString::fromLatin1(name));
    // No wrapping keeps each inserted HTML line on one screen line as it will be written.
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    return e;
}

// Root fields are loaded only for a root page. Otherwise they keep whatever the previous opening
// left, and apply skips them because m_rootShown is false.
void TPageWizard::fill(const TplPage& page) {
    m_title->setText(page.title());
    m_rootShown = page.isRootPage();
    m_rootPanel->setVisible(m_rootShown);
    if (m_rootShown) {
        m_localDir->setText(page.outputDirectory());
        setFtpAddress(page.ftpURL());
        m_http->setText(page.httpURL());
    }
    m_author->setText(page.metaAuthor());
    m_keywords->setText(page.metaKeywords());
    m_description->setText(page.metaDescription());
    m_forwardUrl->setText(page.forwardingURL());
    m_forwardDelay->setValue(page.forwardingDelay());
    m_head->setPlainText(page.htmlHead());
    m_body->setPlainText(page.htmlBody());
    m_top->setPlainText(page.htmlTop());
    // Computed once per fill because updateArrows, called on each keystroke, reuses it instead of
    // walking the page tree again.
    m_imagePrefix = enclosingImageFolders(page);
    m_imageFolder->setText(page.generatedImageFolder());
    m_scriptFile->setText(page.generatedJavaScriptFile());
    m_cssFile->setText(page.generatedCSSFile());
    updateArrows();
}

// Every page receives the same values, including the title. With several pages selected, each one
// ends up with the first page's values for any field the user did not change.
void TPageWizard::apply(const std::vector<TplPage*>& pages) const {
    for (TplPage* page : pages) {
        page->setTitle(m_title->text());
        // Both checks are needed: m_rootShown comes from the first page, and other pages in the
        // list may not be roots.
        if (m_rootShown && page->isRootPage()) {
            page->setOutputDirectory(m_localDir->text());
            page->setFtpURL(m_ftpAddress);
            page->setHttpURL(m_http->text());
        }
        page->setMetaAuthor(m_author->text());
        page->setMetaDescription(m_description->text());
        page->setMetaKeywords(m_keywords->text());
        page->setHtmlHead(m_head->toPlainText());
        page->setHtmlBody(m_body->toPlainText());
        page->setHtmlTop(m_top->toPlainText());
        page->setForwardingDelay(m_forwardDelay->value());
        page->setForwardingURL(m_forwardUrl->text());
        page->setGeneratedImageFolder(m_imageFolder->text());
        page->setGeneratedJavaScriptFile(m_scriptFile->text());
        page->setGeneratedCSSFile(m_cssFile->text());
    }
}

// An empty list returns false without showing anything. Only the first page is read.
bool TPageWizard::ask(const std::vector<TplPage*>& pages) {
    if (pages.empty()) return false;
    fill(*pages.front());
    return exec() == QDialog::Accepted;
}

// Writes happen outside any undo step; EditPageProperties calls ask and apply itself so the write
// can be wrapped in one.
bool TPageWizard::execute(const std::vector<TplPage*>& pages) {
    if (!ask(pages)) return false;
    apply(pages);
    return true;
}

void TPageWizard::setFtpAddress(const QString& address) {
    m_ftpAddress = address;
    m_ftp->setText(FtpDisplayAddress(address));
}

// Works on a copy, so a cancelled edit leaves both the stored address and the shown text as they
// were.
void TPageWizard::editFtpAddress() {
    QString address = m_ftpAddress;
    if (TPublishFTP::edit(this, address)) setFtpAddress(address);
}

void TPageWizard::browseLocalDirectory() {
    // A relative field value starts the browser under the application's folder; an absolute one is
    // used as it is.
    const QString start =
        QDir(QCoreApplication::applicationDirPath()).filePath(NativePath(m_localDir->text()));
    QString folder = QFileDialog::getExistingDirectory(this, tr("Local Directory:"), start);
    if (folder.isEmpty()) return;
    // The chosen folder is stored with backslashes and a closing backslash, e.g. "C:/site" becomes
    // "C:\site\". A cancelled dialog returns empty and changes nothing.
    if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
    m_localDir->setText(folder.replace(QLatin1Char('/'), QLatin1Char('\\')));
}

void TPageWizard::updateArrows() {
    const QString arrow = QStringLiteral("=> ");
    // Only the image arrow carries the enclosing pages' folders, matching EffectiveImageFolder for
    // the page that was filled.
    m_imageArrow->setText(arrow + m_imagePrefix + DerivedImageFolder(m_imageFolder->text()));
    m_scriptArrow->setText(arrow + DerivedScriptLibraryName(m_scriptFile->text()));
    m_cssArrow->setText(arrow + DerivedStyleSheetName(m_cssFile->text()));
}

// ---------------------------------------------------------------------------

void EditPageProperties(TTabs& panel) {
    std::vector<TplPage*> pages;
    // Selected items that are not pages are ignored. With no pages selected, nothing happens at
    // all.
    for (TplCustomPanel* e : panel.model().selection())
        if (auto* page = dynamic_cast<TplPage*>(e)) pages.push_back(page);
    if (pages.empty()) return;
    // A pending panel edit that cannot be committed stops here. The panel is refilled from the
    // model so it shows the stored values again.
    if (!panel.commitPendingEdit()) {
        panel.refill();
        return;
    }
    TPageWizard* wizard = TPageWizard::instance(panel.window());
    if (!wizard->ask(pages)) return;
    // Cancelling leaves the undo history untouched. Only the OK path records the step.
    panel.step(QStringLiteral("Edit Page Properties"), [&] { wizard->apply(pages); });
}

} // namespace pl
