/*
 * Carries out the element commands of the context menu and the image preview menu on the selection
 * of a TTabs panel, and builds those menus. Each command that changes the document makes its
 * changes inside panel.step under a caption, then invalidates the touched elements, and several
 * refresh the panel's selection afterwards. Commands that move or reorder elements leave out the
 * session's main page. Styles from the clipboard are read into a scratch TPageContainer and merged
 * from there. Preview images are saved, converted or downloaded with the platform codecs and
 * written atomically.
 */
#include "app/elementmenu.h"
#include "platform/savefile.h"
#include "platform/codecs.h"

#include "app/paneltabs_kinds.h"
#include "app/propertypanel.h"
#include "app/styleinfo.h"
#include "app/stylewizards.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/designgeometry.h"
#include "documents/myreader.h"
#include "documents/pagecontainer.h"
#include "documents/session.h"
#include "documents/urlrules.h"
#include "elements/plfile.h"
#include "elements/pllabel.h"
#include "elements/pllink.h"
#include "elements/plmenu.h"
#include "elements/plolecontainer.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"
#include "generator/warnings.h"
#include "model/messages.h"
#include "model/painting.h"
#include "model/resolve.h"
#include "model/style.h"
#include "platform/codecs.h"
#include "stream/objectstream.h"

#include <QBuffer>
#include <QClipboard>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageWriter>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>

namespace pl {

namespace {

const std::vector<TplCustomPanel*>& selection(TTabs& panel) { return panel.model().selection(); }

// Objects the commands may move: the main page stays where it is.
std::vector<TplCustomPanel*> movable(TTabs& panel) {
    std::vector<TplCustomPanel*> out;
    TDocumentSession* s = panel.session();
    for (TplCustomPanel* e : selection(panel))
        if (!s || e != s->document().mainPage()) out.push_back(e);
    return out;
}

// Sets the new bounds and invalidates the element so that its area is drawn again.
void place(TplCustomPanel* e, const QRect& r) {
    e->setBounds(r.left(), r.top(), r.width(), r.height());
    InvalidateElement(*e);
}

// Keeps the selected elements that are a T, in selection order.
template <class T> std::vector<T*> selectedOf(TTabs& panel) {
    std::vector<T*> out;
    for (TplCustomPanel* e : selection(panel))
        if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
    return out;
}

void selectOnly(TTabs& panel, TplCustomPanel* e) {
    // Does nothing without a session or an element; otherwise the designer selects e and the panel
    // shows the new selection.
    if (TDocumentSession* s = panel.session(); s && e) {
        s->designer().select(e, false, true);
        panel.refreshSelection();
    }
}

} // namespace

void AlignEdges(TTabs& panel, TAlignEdge edge) {
    // Indexed by int(edge), so the order must follow TAlignEdge's values: Left, Right, Top,
    // Bottom.
    static const char* const captions[] = {"Align to Left Edges", "Align to Right Edges", "Align to Top Edges",
                                           "Align to Bottom Edges"};
    const auto objects = movable(panel);
    if (objects.empty()) return;
    // bound is the union of all the movable bounds. Take boxes spanning x 10..49 (width 40) and
    // 30..89. Align Right uses bound.right() = 89, so the first box moves to 50..89 and keeps its
    // width.
    QRect bound = objects.front()->boundsRect();
    for (TplCustomPanel* e : objects) bound = bound.united(e->boundsRect());
    panel.step(QString::fromLatin1(captions[int(edge)]), [&] {
        for (TplCustomPanel* e : objects) {
            QRect r = e->boundsRect();
            switch (edge) {
            case TAlignEdge::Left: r.moveLeft(bound.left()); break;
            case TAlignEdge::Right: r.moveRight(bound.right()); break;
            case TAlignEdge::Top: r.moveTop(bound.top()); break;
            case TAlignEdge::Bottom: r.moveBottom(bound.bottom()); break;
            }
            place(e, r);
        }
    });
    panel.setActiveTab(TPanelTab::Pos);
}

void EqualizeDistances(TTabs& panel, bool horizontal) {
    const auto objects = movable(panel);
    if (objects.empty()) return;
    std::vector<int> starts, sizes;
    for (TplCustomPanel* e : objects) {
        starts.push_back(horizontal ? e->left() : e->top());
        sizes.push_back(horizontal ? e->width() : e->height());
    }
    // placed[i] becomes the new start of objects[i] on the chosen axis only; sizes and the other
    // axis stay unchanged.
    const std::vector<int> placed = EqualDistances(starts, sizes);
    panel.step(horizontal ? QStringLiteral("Equal Horizontal Distances") : QStringLiteral("Equal Vertical Distances"),
               [&] {
                   for (std::size_t i = 0; i < objects.size(); ++i) {
                       QRect r = objects[i]->boundsRect();
                       if (horizontal) r.moveLeft(placed[i]);
                       else r.moveTop(placed[i]);
                       place(objects[i], r);
                   }
               });
}

void AlignToGrid(TTabs& panel) {
    const auto objects = movable(panel);
    // Grid sizes are clamped to at least 1, so a zero or negative setting is never passed as a
    // step.
    const int gx = std::max(1, AppSettings().GridX), gy = std::max(1, AppSettings().GridY);
    panel.step(QStringLiteral("Align to Grid"), [&] {
        for (TplCustomPanel* e : objects) {
            const QRect r = e->boundsRect();
            // Each edge snaps on its own. When the right or bottom edge lands on the same line as
            // the left or top, the size becomes one grid step, so no element collapses to zero.
            const int l = SnapCoordinate(r.left(), 0, gx, false), t = SnapCoordinate(r.top(), 0, gy, false);
            const int rr = SnapCoordinate(r.left() + r.width(), 0, gx, false);
            const int b = SnapCoordinate(r.top() + r.height(), 0, gy, false);
            place(e, QRect(l, t, std::max(rr - l, gx), std::max(b - t, gy)));
        }
    });
}

void StyleCommand(TTabs& panel, const QString& command) {
    // The command is chosen by its English caption, so these strings must stay equal to the ones
    // BuildElementMenu passes; an unknown string only invalidates the elements.
    const auto objects = selection(panel);
    panel.step(QStringLiteral("Styles"), [&] {
        for (TplCustomPanel* e : objects) {
            if (command == QLatin1String("Get styles from Use object")) e->AbsorbUse();
            else if (command == QLatin1String("Push styles to Use object")) {
                // Only elements with a Use object push styles; after pushing, their own styles are
                // cleared.
                if (e->use()) {
                    e->PushStylesToUse();
                    e->ClearStyles(false);
                }
            } else if (command == QLatin1String("Clear styles")) {
                // Clears only the style the panel is editing for this element, whereas "Clear all
                // styles" clears them all.
                if (TStyle* st = TPanelModel::editedStyle(e)) st->clear();
            } else if (command == QLatin1String("Clear all styles")) e->ClearStyles(false);
            else if (command == QLatin1String("Exchange Down<->Over Styles")) e->SwapOverDown();
            else if (command == QLatin1String("Copy Over Styles to Down Styles")) e->CopyStateStyle(hsOver, hsDown);
            InvalidateElement(*e);
        }
    });
}

void OrderCommand(TTabs& panel, bool toFront) {
    const auto objects = movable(panel);
    panel.step(toFront ? QStringLiteral("Bring to Front") : QStringLiteral("Send to Back"), [&] {
        for (TplCustomPanel* e : objects) {
            if (toFront) e->bringToFront();
            else e->sendToBack();
            InvalidateElement(*e);
        }
    });
}

void CreateSubmenu(TTabs& panel) {
    // Only links can take a submenu; the command does nothing when no link is selected.
    const auto links = selectedOf<TplLink>(panel);
    if (links.empty()) return;
    panel.step(QStringLiteral("Add Sub Menu"), [&] {
        for (TplLink* link : links) {
            TplMenu* menu = link->subMenu();
            // An existing submenu is reused. A new one is named "Menu1" unless its owner is a
            // TPageContainer, which supplies a unique name starting with "Menu".
            if (!menu) {
                menu = new TplMenu;
                menu->setOwner(link->owner());
                QString name = QStringLiteral("Menu1");
                if (auto* doc = dynamic_cast<TPageContainer*>(link->owner())) name = doc->UniqueName(QStringLiteral("Menu"));
                menu->setName(name);
                // A home until the menu finds its place next to its item.
                menu->setParent(link->parent());
                menu->setParentMenuItem(link);
                menu->AddItem();
            }
            // New or reused, the menu is made visible and placed, and the link recomputes its
            // state.
            menu->setVisible(true);
            menu->Place();
            link->RecomputeState();
            InvalidateElement(*menu);
        }
    });
    panel.refreshSelection();
}

namespace {

// The element data on the system clipboard, read into a scratch document;
// its top-level elements in clipboard order.
std::vector<TplCustomPanel*> readClipboardElements(TPageContainer& scratch) {
    TClipboardData data;
    // The binary element format wins over text; text is read as Latin-1.
    if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData()) {
        if (mime->hasFormat(QString::fromLatin1(ElementsMimeType)))
            data.binary = mime->data(QString::fromLatin1(ElementsMimeType));
        else if (mime->hasText())
            data.text = mime->text().toLatin1();
    }
    std::vector<TplCustomPanel*> out;
    // With nothing on the clipboard, or no main page to read into, the result is empty.
    if (data.isEmpty() || !scratch.mainPage()) return out;
    try {
        std::vector<stream::ObjectNode> objects =
            !data.binary.isEmpty()
                ? stream::readBinaryList(std::string_view(data.binary.constData(), std::size_t(data.binary.size())))
                : stream::readTextObjects(std::string_view(data.text.constData(), std::size_t(data.text.size())));
        // Each node is passed to replaceLegacyClasses before the reader builds elements from it.
        for (stream::ObjectNode& n : objects) replaceLegacyClasses(n);
        TWarnings errors;
        TMyReader reader(scratch, errors);
        // Components are read under the scratch main page, and only TplCustomPanel results are
        // returned; the reader's warnings are collected and dropped.
        for (TControlBase* c : reader.readComponents(objects, scratch.mainPage()))
            if (auto* e = dynamic_cast<TplCustomPanel*>(c)) out.push_back(e);
    } catch (const stream::StreamError&) {
        // Not element data: treated as an empty clipboard.
    } catch (const PlError&) {
    }
    return out;
}

void mergeStylesInto(TplCustomPanel& target, const TplCustomPanel& source) {
    // The four style slots, 0 to 3, are merged pairwise where both elements have that slot; then
    // the image type is copied and all CSS is flagged as changed.
    for (int i = 0; i < 4; ++i) {
        TStyle* mine = target.GetStyle(i);
        const TStyle* theirs = source.GetStyle(i);
        if (mine && theirs) TStyle::Merge(*mine, *theirs, true);
    }
    target.CopyImageTypeFrom(source, true);
    target.NotifyCSSChanged(ChangeAll);
}

void inform(TTabs& panel, const std::function<void(const QString&)>& handler, const QString& text) {
    // When a handler is given, it receives the text and no message box opens.
    if (handler) handler(text);
    else QMessageBox::information(panel.window(), msg("DLG_INFORMATION"), text);
}

} // namespace

void GetStylesFromClipboard(TTabs& panel, const std::function<void(const QString&)>& informHandler) {
    const auto objects = selection(panel);
    if (objects.empty()) return;
    // The elements read here belong to the scratch document, which lives until this function
    // returns.
    TPageContainer scratch;
    const std::vector<TplCustomPanel*> read = readClipboardElements(scratch);
    if (read.empty()) {
        inform(panel, informHandler, msg("EMPTYCLIPBOARD"));
        return;
    }
    panel.step(QStringLiteral("Styles"), [&] {
        std::vector<const TplCustomPanel*> seen;
        // Walks from the first clipboard element along its Use chain and merges each link into
        // every selected element. If A uses B, A is merged first and then B.
        for (const TplCustomPanel* src = read.front(); src; src = src->use()) {
            // A Use cycle ends the chain rather than looping.
            if (std::find(seen.begin(), seen.end(), src) != seen.end()) break;
            seen.push_back(src);
            for (TplCustomPanel* e : objects) mergeStylesInto(*e, *src);
            // At the end of the chain, a Use that exists only as a pending name is given to each
            // selected element as its Use name.
            if (!src->use() && !src->pendingUse().isEmpty()) {
                for (TplCustomPanel* e : objects) {
                    try {
                        e->setUseName(src->pendingUse());
                    } catch (const PlError&) {
                        // This document has no element of that name: the Use stays.
                    }
                }
            }
        }
        for (TplCustomPanel* e : objects) InvalidateElement(*e);
    });
    panel.refreshSelection();
}

QString LeadStyleReport(TTabs& panel) {
    // The report of the lead's edited style, or an empty string when there is none.
    TStyle* st = TPanelModel::editedStyle(panel.model().lead());
    return st ? StyleReport(*st) : QString();
}

void ShowStyleInformation(TTabs& panel, QWidget* parent) {
    if (!panel.model().lead()) return;
    TStyleInfoWindow::showReport(LeadStyleReport(panel), parent ? parent->window() : panel.window());
}

// ---------------------------------------------------------------------------
// Image preview

namespace {

// Entries are description|pattern pairs separated by "|"; qtFilters turns them into Qt's form.
const char* const PictureFilter = "Portable Network Graphics (*.png)|*.png|GIF Image (*.gif)|*.gif|JPEG Image File "
                                  "(*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp";

const TLocationImage* previewSource(TTabs& panel) {
    TplCustomPanel* lead = panel.model().lead();
    const TLocationImage* img = lead ? lead->resolvedBackgroundImage() : nullptr;
    // Only a resolved background image with a non-null picture counts as a preview.
    return img && !img->picture().isNull() ? img : nullptr;
}

// "A (*.a)|*.a|B (*.b)|*.b" as Qt's "A (*.a);;B (*.b)" entries.
QStringList qtFilters(const QString& filter) {
    // Only the even-indexed parts, the descriptions, are kept. "A (*.a)|*.a|B (*.b)|*.b" gives "A
    // (*.a)" and "B (*.b)", and an odd trailing part is dropped by the i + 1 test.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i];
    return out;
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString& error) {
    QString why;
    // On failure the error names the path and adds the reason SaveFileAtomic gave.
    if (SaveFileAtomic(path, bytes, &why)) return true;
    error = msg("SAVETOERROR", {path}) + QStringLiteral(":\n") + why;
    return false;
}

} // namespace

QImage PreviewImage(TTabs& panel) {
    const TLocationImage* img = previewSource(panel);
    return img ? img->picture() : QImage();
}

bool SetBackgroundTransparent(TTabs& panel) {
    TplCustomPanel* lead = panel.model().lead();
    // Converting to ARGB32 lets each scanline be read as QRgb values.
    QImage image = PreviewImage(panel).convertToFormat(QImage::Format_ARGB32);
    // Returns false before changing anything when there is no lead, no picture or no edited style.
    if (!lead || image.isNull() || !TPanelModel::editedStyle(lead)) return false;
    // The key colour is the bottom-left pixel. Every pixel exactly equal to it, alpha included,
    // keeps its colour and gets alpha 0.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key) line[x] = qRgba(qRed(key), qGreen(key), qBlue(key), 0);
    }
    // A GIF: one colour of the palette marks the transparent pixels.
    const QByteArray gif = codecs::EncodeGif({{image, 0}});
    if (gif.isEmpty()) return false;
    static const QByteArray className = QByteArrayLiteral("TGIFImage");
    // The picture data is one length byte, the class name and then the GIF bytes; the name
    // "TGIFImage" gives a length byte of 9.
    const QByteArray data = char(className.size()) + className + gif;
    const auto objects = selection(panel);
    panel.step(QStringLiteral("Change Image Colors"), [&] {
        // Inside the step, the lead's edited style drops its old image and takes the new data.
        TStyle* from = TPanelModel::editedStyle(lead);
        from->backgroundImage()->clear();
        from->backgroundImage()->setPictureData(data);
        // The other selected elements take the lead's image, as the tab does.
        for (TplCustomPanel* e : objects) {
            TStyle* st = TPanelModel::editedStyle(e);
            // Other elements copy the background and image type only if they have an edited style
            // that is not the lead's own.
            if (e != lead && st && st != from) {
                st->copyBackground(*from);
                e->setImageType(lead->imageType());
            }
            InvalidateElement(*e);
        }
    });
    panel.refreshSelection();
    return true;
}

bool SavePreviewImage(TTabs& panel, const QString& path, QString& error) {
    const TLocationImage* img = previewSource(panel);
    if (!img) {
        error = QObject::tr("There is no image to save.");
        return false;
    }
    // Both extensions are lowercased and "jpeg" becomes "jpg"; fileExtension keeps a leading dot,
    // which mid(1) removes, so ".JPEG" becomes "jpg".
    QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpeg")) ext = QStringLiteral("jpg");
    QString own = img->fileExtension().mid(1).toLower();
    if (own == QLatin1String("jpeg")) own = QStringLiteral("jpg");
    // The same format: the file's own bytes, unchanged.
    if (!own.isEmpty() && ext == own) {
        const QByteArray bytes = img->fileBytes();
        // With no stored bytes, the code falls through to conversion.
        if (!bytes.isEmpty()) return writeAtomically(path, bytes, error);
    }
    // Another format: converted from the picture as it is shown.
    QImage picture = img->picture().convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    QString why;
    // BMP goes through RGB32, which drops alpha, and any extension not listed is written as PNG.
    if (ext == QLatin1String("gif"))
        bytes = codecs::EncodeGif({{picture, 0}}, -1, &why);
    else if (ext == QLatin1String("jpg"))
        bytes = codecs::EncodeJpeg(picture, 90, &why);
    else if (ext == QLatin1String("bmp")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP")) why = QObject::tr("the bitmap could not be made");
    } else
        bytes = codecs::EncodePng(picture, true, &why);
    // Empty bytes mean the encoding failed; the codec's reason is appended when it gave one.
    if (bytes.isEmpty()) {
        error = QObject::tr("Could not write %1").arg(path) + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        return false;
    }
    return writeAtomically(path, bytes, error);
}

void LoadImageFromHttp(TTabs& panel, QWidget* parent) {
    // Does nothing with an empty selection or when the pending edit cannot be committed.
    if (panel.model().selection().empty() || !panel.commitPendingEdit()) return;
    bool ok = false;
    const QString url = QInputDialog::getText(parent, msg("INPUTHTTPURL"), QObject::tr("URL:"), QLineEdit::Normal,
                                              QStringLiteral("http://"), &ok)
                            .trimmed();
    if (!ok || url.isEmpty()) return;
    QString folder;
    if (TDocumentSession* s = panel.session()) folder = s->document().documentFolder();
    // The proposed name comes from the URL and sits in the document's folder when the document has
    // one.
    const QString proposed = folder.isEmpty() ? UrlToFileName(url) : QDir(folder).filePath(UrlToFileName(url));
    const QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Save As"), proposed);
    if (path.isEmpty()) return;

    QNetworkAccessManager net;
    QNetworkRequest request{QUrl::fromUserInput(url)};
    // The transfer gives up after 30 seconds without data.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks here until the reply finishes, still handling events other than user input, so the
    // user cannot act on the editor in the meantime.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray bytes = reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QString reason = reply->errorString();
    reply->deleteLater();
    if (failed) {
        panel.showError(reason);
        return;
    }
    QString error;
    if (!writeAtomically(path, bytes, error)) {
        panel.showError(error);
        return;
    }
    // The image is set from the saved path only after the file was written.
    panel.defineImage(path);
}

void BuildImagePreviewMenu(QMenu& menu, TTabs& panel, QWidget* parent) {
    const bool hasImage = !PreviewImage(panel).isNull();
    menu.addAction(QObject::tr("Load from HTTP address"), &menu, [&panel, parent] { LoadImageFromHttp(panel, parent); })
        ->setEnabled(!panel.model().selection().empty());
    menu.addAction(QObject::tr("Save to File"), &menu, [&panel, parent] {
        const TLocationImage* img = previewSource(panel);
        if (!img) return;
        const QString filter = QString::fromLatin1(PictureFilter);
        const QStringList filters = qtFilters(filter);
        const QString ext = img->fileExtension();
        // QList::value gives an empty string for an index out of range, so an index of 0
        // preselects no filter.
        QString chosen = filters.value(FilterIndexFor(filter, ext) - 1);
        // The default name is the lead's name plus the image's own extension, or ".png" when it
        // has none.
        const QString name = panel.model().lead()->name() + (ext.isEmpty() ? QStringLiteral(".png") : ext);
        QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Save to File"), name,
                                                    filters.join(QStringLiteral(";;")), &chosen);
        if (path.isEmpty()) return;
        if (QFileInfo(path).suffix().isEmpty()) {
            // The chosen entry's pattern gives the extension.
            const qsizetype star = chosen.indexOf(QLatin1String("*."));
            // With "GIF Image (*.gif)" chosen, mid(star + 1) gives ".gif)" and chopped(1) leaves
            // ".gif".
            path += star >= 0 ? chosen.mid(star + 1).chopped(1) : QStringLiteral(".png");
        }
        QString error;
        if (!SavePreviewImage(panel, path, error)) panel.showError(error);
    })->setEnabled(hasImage);
    menu.addAction(QObject::tr("Change Colors"), &menu, [&panel] { ChangeImageColors(panel); })->setEnabled(hasImage);
    menu.addAction(QObject::tr("Set background color transparent"), &menu, [&panel] { SetBackgroundTransparent(panel); })
        ->setEnabled(hasImage);
    // These two actions are added without handlers and are never shown.
    for (const char* hidden : {"Copy Image", "Paste Image"}) menu.addAction(QObject::tr(hidden))->setVisible(false);
}

void BuildElementMenu(QMenu& menu, TDocumentSession& session, TTabs& panel, const TElementMenuHooks& hooks) {
    // The panel is bound to this session and refreshed before its model is read, so the lead and
    // the tabs match the current selection.
    panel.setSession(&session);
    panel.refreshIfChanged(&session);
    TPanelModel& model = panel.model();
    TplCustomPanel* lead = model.lead();
    const bool any = lead != nullptr;
    QWidget* parent = menu.parentWidget();

    // Items tied to tabs show for the selections whose tab shows.
    if (model.tabShown(TPanelTab::File))
        menu.addAction(QObject::tr("Load from file"), &menu, [&panel, parent] { panel::LoadFileCommand(panel, parent); });
    // Enabled only when OLE commands are available, with the reason as the tooltip; no handler is
    // attached here.
    if (model.tabShown(TPanelTab::OLE)) {
        QAction* a = menu.addAction(QObject::tr("Edit OLE Content"));
        a->setEnabled(TplOleContainer::ObjectCommandsAvailable());
        a->setToolTip(TplOleContainer::UnavailableReason());
    }
    if (model.tabShown(TPanelTab::Pages))
        menu.addAction(QObject::tr("New Page"), &menu, [&panel, &session] {
            panel.step(QStringLiteral("Page Control"), [&] {
                // The new page is selected when addPage returns one.
                if (TplPage* p = panel.model().addPage()) session.designer().select(p, false, true);
            });
        });
    if (model.tabShown(TPanelTab::Text))
        menu.addAction(QObject::tr("Edit Text"), &menu, [&panel] { panel.editLabelText(); });
    if (model.tabShown(TPanelTab::Menu))
        menu.addAction(QObject::tr("Add menu item"), &menu, [&panel] {
            // Each distinct menu is collected once, so a menu whose items are selected several
            // times still gets only one new item.
            std::vector<TplMenu*> menus;
            for (TplCustomPanel* e : panel.model().selection())
                if (TplMenu* m = MenuOf(e); m && std::find(menus.begin(), menus.end(), m) == menus.end())
                    menus.push_back(m);
            panel.step(QStringLiteral("Add Menu Item"), [&] {
                for (TplMenu* m : menus) m->AddItem();
            });
        });
    // "Create Submenu" is offered only for a single selected link.
    if (model.tabShown(TPanelTab::Link) && model.selection().size() == 1)
        menu.addAction(QObject::tr("Create Submenu"), &menu, [&panel] { CreateSubmenu(panel); });
    // A separator follows only if tab items were added above.
    if (!menu.isEmpty()) menu.addSeparator();

    QMenu* edit = menu.addMenu(QObject::tr("Edit"));
    for (QAction* a : hooks.editActions)
        if (a) edit->addAction(a);

    // The edge and distance commands need at least two movable elements, while "Align to Grid"
    // also works on one.
    const bool several = movable(panel).size() > 1;
    QMenu* align = menu.addMenu(QObject::tr("Align"));
    // "Align" and "Order" are disabled in test mode.
    align->setEnabled(any && !TestMode());
    align->addAction(QObject::tr("Align to Grid"), &menu, [&panel] { AlignToGrid(panel); });
    align->addSeparator();
    const std::pair<const char*, TAlignEdge> edges[] = {{"Align to Left Edges", TAlignEdge::Left},
                                                        {"Align to Right Edges", TAlignEdge::Right},
                                                        {"Align to Top Edges", TAlignEdge::Top},
                                                        {"Align to Bottom Edges", TAlignEdge::Bottom}};
    for (const auto& [caption, edge] : edges)
        align->addAction(QObject::tr(caption), &menu, [&panel, e = edge] { AlignEdges(panel, e); })->setEnabled(several);
    align->addSeparator();
    align->addAction(QObject::tr("Equal Horizontal Distances"), &menu, [&panel] { EqualizeDistances(panel, true); })
        ->setEnabled(several);
    align->addAction(QObject::tr("Equal Vertical Distances"), &menu, [&panel] { EqualizeDistances(panel, false); })
        ->setEnabled(several);

    QMenu* order = menu.addMenu(QObject::tr("Order"));
    order->setEnabled(!movable(panel).empty() && !TestMode());
    // The actions keep their own copy of the hook, so they do not depend on hooks staying alive
    // after this call.
    auto changed = hooks.objectsChanged;
    order->addAction(QObject::tr("Bring to front"), &menu, [&panel, changed] {
        OrderCommand(panel, true);
        if (changed) changed();
    });
    order->addAction(QObject::tr("Send to back"), &menu, [&panel, changed] {
        OrderCommand(panel, false);
        if (changed) changed();
    });

    QMenu* go = menu.addMenu(QObject::tr("Go to"));
    auto* link = dynamic_cast<TplLink*>(lead);
    if (lead && lead->use())
        go->addAction(QObject::tr("Use object"), &menu, [&panel, &session, lead] {
            // The navigation point is pushed before jumping to the Use object.
            session.pushNavigation();
            selectOnly(panel, lead->use());
        });
    if (link && link->linkPage())
        go->addAction(QObject::tr("Linked page"), &menu, [&panel, link] {
            TplPage* page = link->linkPage();
            // The target is read before Activate runs on the link, then selected.
            link->Activate(link);
            selectOnly(panel, page);
        });
    if (link && link->linkAnchor())
        go->addAction(QObject::tr("Linked fragment"), &menu, [&panel, link] {
            TplCustomPanel* anchor = link->linkAnchor();
            link->Activate(link);
            selectOnly(panel, anchor);
        });
    if (link && link->subMenu())
        go->addAction(QObject::tr("Menu"), &menu, [&panel, link] { selectOnly(panel, link->subMenu()); });
    // "Go to" is disabled when none of its targets apply.
    go->setEnabled(!go->isEmpty());

    // lead is captured when the menu is built; the action does nothing if it was null.
    menu.addAction(QObject::tr("Save As Image"), &menu, [&session, lead, parent] {
        if (!lead) return;
        const QString filter = QStringLiteral("Portable Network Graphics (*.png);;GIF Image (*.gif);;JPEG Image File "
                                              "(*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");
        QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Save As Image"), lead->name(), filter);
        if (path.isEmpty()) return;
        // Without a suffix ".png" is appended, and QImage::save picks the format from the suffix.
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
        const QImage image = RenderTree(*lead);
        if (!image.save(path)) session.host().showError(QObject::tr("Could not write %1").arg(path));
    })->setEnabled(any);

    QMenu* styles = menu.addMenu(QObject::tr("Styles"));
    styles->setEnabled(any && !TestMode());
    for (const char* c : {"Get styles from Use object", "Push styles to Use object", "Clear styles",
                          "Clear all styles", "Exchange Down<->Over Styles", "Copy Over Styles to Down Styles"}) {
        const QString command = QString::fromLatin1(c);
        styles->addAction(QObject::tr(c), &menu, [&panel, command] { StyleCommand(panel, command); });
        // "Get styles from object in clipboard" is placed right after "Get styles from Use
        // object".
        if (command == QLatin1String("Get styles from Use object"))
            styles->addAction(QObject::tr("Get styles from object in clipboard"), &menu,
                              [&panel] { GetStylesFromClipboard(panel); });
    }
    styles->addSeparator();
    styles->addAction(QObject::tr("Show style information"), &menu, [&panel, parent] {
        ShowStyleInformation(panel, parent);
    })->setEnabled(any);
}

void ShowElementMenu(QWidget* parent, QPoint global, TDocumentSession& session, TTabs& panel,
                     const TElementMenuHooks& hooks) {
    // The menu lives on the stack and exec blocks until it closes, so the references captured by
    // the actions stay valid while they can run.
    QMenu menu(parent);
    BuildElementMenu(menu, session, panel, hooks);
    menu.exec(global);
}

} // namespace pl
