#include "app/elementmenu.h"

#include "app/paneltabs_kinds.h"
#include "app/propertypanel.h"
#include "documents/appsettings.h"
#include "documents/designer.h"
#include "documents/designgeometry.h"
#include "documents/session.h"
#include "elements/plfile.h"
#include "elements/pllabel.h"
#include "elements/pllink.h"
#include "elements/plmenu.h"
#include "elements/plolecontainer.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"
#include "model/painting.h"

#include <QFileDialog>
#include <QMenu>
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

void place(TplCustomPanel* e, const QRect& r) {
    e->setBounds(r.left(), r.top(), r.width(), r.height());
    InvalidateElement(*e);
}

template <class T> std::vector<T*> selectedOf(TTabs& panel) {
    std::vector<T*> out;
    for (TplCustomPanel* e : selection(panel))
        if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
    return out;
}

void selectOnly(TTabs& panel, TplCustomPanel* e) {
    if (TDocumentSession* s = panel.session(); s && e) {
        s->designer().select(e, false, true);
        panel.refreshSelection();
    }
}

} // namespace

void AlignEdges(TTabs& panel, TAlignEdge edge) {
    static const char* const captions[] = {"Align to Left Edges", "Align to Right Edges", "Align to Top Edges",
                                           "Align to Bottom Edges"};
    const auto objects = movable(panel);
    if (objects.empty()) return;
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
    const int gx = std::max(1, AppSettings().GridX), gy = std::max(1, AppSettings().GridY);
    panel.step(QStringLiteral("Align to Grid"), [&] {
        for (TplCustomPanel* e : objects) {
            const QRect r = e->boundsRect();
            const int l = SnapCoordinate(r.left(), 0, gx, false), t = SnapCoordinate(r.top(), 0, gy, false);
            const int rr = SnapCoordinate(r.left() + r.width(), 0, gx, false);
            const int b = SnapCoordinate(r.top() + r.height(), 0, gy, false);
            place(e, QRect(l, t, std::max(rr - l, gx), std::max(b - t, gy)));
        }
    });
}

void StyleCommand(TTabs& panel, const QString& command) {
    const auto objects = selection(panel);
    panel.step(QStringLiteral("Styles"), [&] {
        for (TplCustomPanel* e : objects) {
            if (command == QLatin1String("Get styles from Use object")) e->AbsorbUse();
            else if (command == QLatin1String("Push styles to Use object")) {
                if (e->use()) {
                    e->PushStylesToUse();
                    e->ClearStyles(false);
                }
            } else if (command == QLatin1String("Clear styles")) {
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

void BuildElementMenu(QMenu& menu, TDocumentSession& session, TTabs& panel, const TElementMenuHooks& hooks) {
    panel.setSession(&session);
    panel.refreshIfChanged(&session);
    TPanelModel& model = panel.model();
    TplCustomPanel* lead = model.lead();
    const bool any = lead != nullptr;
    QWidget* parent = menu.parentWidget();

    // Items tied to tabs show for the selections whose tab shows.
    if (model.tabShown(TPanelTab::File))
        menu.addAction(QObject::tr("Load from file"), &menu, [&panel, parent] { panel::LoadFileCommand(panel, parent); });
    if (model.tabShown(TPanelTab::OLE)) {
        QAction* a = menu.addAction(QObject::tr("Edit OLE Content"));
        a->setEnabled(TplOleContainer::ObjectCommandsAvailable());
        a->setToolTip(TplOleContainer::UnavailableReason());
    }
    if (model.tabShown(TPanelTab::Pages))
        menu.addAction(QObject::tr("New Page"), &menu, [&panel, &session] {
            panel.step(QStringLiteral("Page Control"), [&] {
                if (TplPage* p = panel.model().addPage()) session.designer().select(p, false, true);
            });
        });
    if (model.tabShown(TPanelTab::Text))
        menu.addAction(QObject::tr("Edit Text"), &menu, [&panel] { panel.editLabelText(); });
    if (model.tabShown(TPanelTab::Menu))
        menu.addAction(QObject::tr("Add menu item"), &menu, [&panel] {
            std::vector<TplMenu*> menus;
            for (TplCustomPanel* e : panel.model().selection())
                if (TplMenu* m = MenuOf(e); m && std::find(menus.begin(), menus.end(), m) == menus.end())
                    menus.push_back(m);
            panel.step(QStringLiteral("Add Menu Item"), [&] {
                for (TplMenu* m : menus) m->AddItem();
            });
        });
    if (!menu.isEmpty()) menu.addSeparator();

    QMenu* edit = menu.addMenu(QObject::tr("Edit"));
    for (QAction* a : hooks.editActions)
        if (a) edit->addAction(a);

    const bool several = movable(panel).size() > 1;
    QMenu* align = menu.addMenu(QObject::tr("Align"));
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
            session.pushNavigation();
            selectOnly(panel, lead->use());
        });
    if (link && link->linkPage())
        go->addAction(QObject::tr("Linked page"), &menu, [&panel, link] {
            TplPage* page = link->linkPage();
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
    go->setEnabled(!go->isEmpty());

    menu.addAction(QObject::tr("Save As Image"), &menu, [&session, lead, parent] {
        if (!lead) return;
        const QString filter = QStringLiteral("Portable Network Graphics (*.png);;GIF Image (*.gif);;JPEG Image File "
                                              "(*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");
        QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Save As Image"), lead->name(), filter);
        if (path.isEmpty()) return;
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
    }
}

void ShowElementMenu(QWidget* parent, QPoint global, TDocumentSession& session, TTabs& panel,
                     const TElementMenuHooks& hooks) {
    QMenu menu(parent);
    BuildElementMenu(menu, session, panel, hooks);
    menu.exec(global);
}

} // namespace pl
