/*
 * Loads a bundled document from :/templates.dfm once, on first use, and indexes the labels in its
 * plStyleSheet1 sheet by lower-case name. FindTemplate and TemplateNames both go through
 * templates(), so the first call to either pays for the load. The document lives for the whole
 * program and owns every element the map points to. A missing resource or sheet leaves the map
 * empty, so look-ups give null and the name list is empty.
 */
#include "elements/templates.h"

#include "documents/pagecontainer.h"
#include "elements/pllabel.h"
#include "generator/warnings.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <memory>

namespace pl {

namespace {

struct TemplateFrame {
    std::unique_ptr<TPageContainer> frame;
    QHash<QString, TplCustomPanel*> byName; // lower-case name
};

const TemplateFrame& templates() {
    static const TemplateFrame t = [] {
        TemplateFrame f;
        f.frame = std::make_unique<TPageContainer>(QStringLiteral("BasicHTMLElements"));
        QFile file(QStringLiteral(":/templates.dfm"));
        if (!file.open(QIODevice::ReadOnly)) return f;
        TWarnings errors;
        // The first look-up usually comes while another document is being
        // finished; this read must not end that document's deferred alignment.
        const bool deferred = TplCustomPanel::alignmentDeferred();
        // Load warnings are collected and then dropped.
        f.frame->loadFromBytes(file.readAll(), errors);
        TplCustomPanel::setAlignmentDeferred(deferred);
        auto* sheet = dynamic_cast<TplCustomPanel*>(f.frame->findComponent(QStringLiteral("plStyleSheet1")));
        if (!sheet) return f;
        for (TControlBase* c : sheet->children()) {
            auto* e = dynamic_cast<TplCustomLabel*>(c);
            // Children that are not labels, and those named plLabel..., are left out.
            if (!e || e->name().startsWith(QLatin1String("plLabel"), Qt::CaseInsensitive)) continue;
            e->setTemplate(true);
            f.byName.insert(e->name().toLower(), e);
        }
        return f;
    }();
    return t;
}

} // namespace

TplCustomPanel* FindTemplate(const QString& name) { return templates().byName.value(name.toLower()); }

QStringList TemplateNames() {
    QStringList keys = templates().byName.keys();
    // Sorting the lower-case keys gives a case-blind order; the names returned keep their letter
    // case.
    std::sort(keys.begin(), keys.end());
    QStringList names;
    for (const QString& key : keys) names << templates().byName.value(key)->name();
    return names;
}

} // namespace pl
