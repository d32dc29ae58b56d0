/*
 * Turns element background pictures into files in a chosen folder. PlanExternalize makes one item
 * for each set background picture of each element's four state styles, and names the item's target
 * from the element's name, a state suffix and the picture's extension. ExternalizeConflicts and
 * ExecuteExternalize walk the same items with the same skip rule, so a conflict check run first
 * covers exactly the targets the execution writes. Embedded pictures are always written. Linked
 * ones are written only when copyLinked is set and their file is not already the target.
 */
#include "documents/externalize.h"
#include "platform/savefile.h"

#include "documents/pagecontainer.h"
#include "model/messages.h"
#include "model/plpanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pl {

namespace {

// Indexed by state 0 to 3, as the loop in PlanExternalize counts, so state 1 of an element named
// Logo gets a target named Logo_ov followed by the picture's extension.
const char* const StateSuffixes[] = {"_nm", "_ov", "_dn", "_od"};

// A file that cannot be opened gives an empty array, and ok tells that case apart from an empty
// file that did open.
QByteArray readFile(const QString& path, bool* ok = nullptr) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok) *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

// Compares the absolute paths as strings only, so two different spellings that reach the same file
// count as different.
bool samePath(const QString& a, const QString& b) {
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// What the target would hold after the command.
QByteArray newContent(const TExternalizeItem& item) {
    // Embedded pictures give their stored bytes, while linked ones are read from disk at call
    // time. An unreadable linked file therefore yields an empty array.
    return item.embedded ? item.image->fileBytes() : readFile(item.image->absolutePath());
}

// False for embedded pictures and for a linked picture whose file already is its target, which
// then needs no copy and never conflicts.
bool movesLinked(const TExternalizeItem& item) { return !item.embedded && !samePath(item.image->absolutePath(), item.target); }

} // namespace

bool TExternalizePlan::anyEmbedded() const {
    for (const TExternalizeItem& i : items)
        if (i.embedded) return true;
    return false;
}

bool TExternalizePlan::anyLinkedElsewhere() const {
    for (const TExternalizeItem& i : items)
        if (movesLinked(i)) return true;
    return false;
}

TExternalizePlan PlanExternalize(TPageContainer& doc, const QString& folder) {
    TExternalizePlan plan;
    for (TControlBase* c : doc.components()) {
        TplCustomPanel* e = asElementOf(c);
        if (!e) continue;
        for (int s = 0; s < 4; ++s) {
            TStyle* style = e->ExistingStyle(s); // one not made yet is empty
            if (!style || !style->backgroundImage()->isSet()) continue;
            TExternalizeItem item;
            item.element = e;
            item.state = s;
            item.image = style->backgroundImage();
            item.embedded = item.image->path().isEmpty();
            item.target = QDir(folder).filePath(e->name() + QLatin1String(StateSuffixes[s]) + item.image->fileExtension());
            plan.items.push_back(item);
        }
    }
    return plan;
}

QStringList ExternalizeConflicts(const TExternalizePlan& plan, bool copyLinked) {
    QStringList conflicts;
    for (const TExternalizeItem& item : plan.items) {
        // The same skip rule as ExecuteExternalize. A target that already holds identical bytes is
        // not a conflict, since writing it would change nothing.
        if (!item.embedded && (!copyLinked || !movesLinked(item))) continue;
        bool exists = false;
        const QByteArray present = readFile(item.target, &exists);
        if (exists && present != newContent(item)) conflicts << item.target;
    }
    return conflicts;
}

bool ExecuteExternalize(const TExternalizePlan& plan, bool copyLinked, QString& error,
                        const std::function<QString(const QString&)>& storedPath) {
    for (const TExternalizeItem& item : plan.items) {
        if (!item.embedded && (!copyLinked || !movesLinked(item))) continue;
        const QByteArray bytes = newContent(item);
        // Empty bytes mean a linked file could not be read or the picture holds nothing, and the
        // element's name is reported instead of a system reason.
        if (bytes.isEmpty()) {
            error = msg("SAVETOERROR", {item.target}) + QStringLiteral(":\n") + item.element->name();
            return false;
        }
        QString why;
        if (!SaveFileAtomic(item.target, bytes, &why)) {
            error = msg("SAVETOERROR", {item.target}) + QStringLiteral(":\n") + why;
            return false;
        }
        // The style is relinked only after its file is written. A failure therefore leaves earlier
        // items linked to their new files and later ones as they were.
        item.image->setPath(storedPath ? storedPath(item.target) : item.target);
        // The embedded copy is dropped only now that the file holds the same bytes.
        if (item.embedded) item.image->setPictureData(QByteArray());
    }
    return true;
}

} // namespace pl
