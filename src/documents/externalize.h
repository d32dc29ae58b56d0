// "Externalize Images": pictures stored inside a document become files next
// to it, and (when the user wants) linked pictures elsewhere are copied there.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace pl {

class TPageContainer;
class TplCustomPanel;
class TLocationImage;

struct TExternalizeItem {
    TplCustomPanel* element = nullptr;
    int state = 0;
    TLocationImage* image = nullptr;
    bool embedded = false;
    QString target; // folder + element name + state suffix + extension
};

struct TExternalizePlan {
    std::vector<TExternalizeItem> items;
    bool anyImage() const { return !items.empty(); }
    bool anyEmbedded() const;
    // Linked pictures that lie elsewhere than their target file.
    bool anyLinkedElsewhere() const;
};

// Every background picture of the four state styles of every element.
TExternalizePlan PlanExternalize(TPageContainer& doc, const QString& folder);
// Targets that exist with other content than what would be written there.
QStringList ExternalizeConflicts(const TExternalizePlan& plan, bool copyLinked);
// Writes the files and links the styles to them. Stops at the first failure
// with its reason; what was written before stays linked.
// `storedPath` turns the written file's path into what the style keeps
// (relative to the document when it lies beside it).
bool ExecuteExternalize(const TExternalizePlan& plan, bool copyLinked, QString& error,
                        const std::function<QString(const QString&)>& storedPath = {});

} // namespace pl
