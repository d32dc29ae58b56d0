/*
 * Undo and redo are kept as byte-level deltas between serialised snapshots. MakeModifyStep trims
 * the bytes two snapshots share at the start and end and keeps only the older middle.
 * ApplyModifyStep rebuilds the other snapshot and stores the middle it replaced, so one step
 * object flips back and forth between the undo and redo lists. TUndoHistory holds the current
 * header and content; commit builds a step from them and clears redo, and undo and redo pop a
 * step, apply it and push it onto the other list.
 */
#include "documents/undo.h"

#include <algorithm>

namespace pl {

TModifyStep MakeModifyStep(const QString& caption, const QByteArray& older, const QByteArray& newer) {
    TModifyStep step;
    step.caption = caption;
    const qsizetype shorter = std::min(older.size(), newer.size());
    const char* o = older.constData();
    const char* n = newer.constData();
    qsizetype p = 0;
    while (p < shorter && o[p] == n[p]) ++p;
    qsizetype s = 0;
    // The suffix may not reach into the prefix of the shorter snapshot, else shared bytes would be
    // counted twice.
    const qsizetype maxSuffix = shorter - p;
    while (s < maxSuffix && o[older.size() - 1 - s] == n[newer.size() - 1 - s]) ++s;
    step.prefix = p;
    step.suffix = s;
    step.middle = older.mid(p, older.size() - p - s);
    return step;
}

QByteArray ApplyModifyStep(TModifyStep& step, const QByteArray& current) {
    // `current` must be the snapshot the step was made against, so prefix plus suffix never
    // exceeds its size.
    const qsizetype middleLength = current.size() - step.prefix - step.suffix;
    QByteArray result;
    result.reserve(step.prefix + step.middle.size() + step.suffix);
    result.append(current.constData(), step.prefix);
    result.append(step.middle);
    result.append(current.constData() + current.size() - step.suffix, step.suffix);
    // Continuing the example, applying to "abYd" gives "abcXd" and the middle becomes "Y", the
    // step back.
    step.middle = current.mid(step.prefix, middleLength);
    return result;
}

void TUndoHistory::reset(const QByteArray& header, const QByteArray& content) {
    m_undo.clear();
    m_redo.clear();
    // The old content is empty, so this always makes the initial step.
    m_header = header;
    m_content.clear();
    TModifyStep initial = MakeModifyStep(InitialStepCaption, m_content, content);
    m_content = content;
    m_undo.push_back(std::move(initial));
}

bool TUndoHistory::commit(const QString& caption, const QByteArray& header, const QByteArray& content) {
    const bool headerChanged = header != m_header;
    if (!headerChanged && content == m_content) return false;
    m_redo.clear();
    TModifyStep step = MakeModifyStep(caption, m_content, content);
    if (headerChanged) {
        step.hasHeader = true;
        // The old header is stored only when it changed; move swaps it with the current one, so
        // the step turns round for headers too.
        step.header = m_header;
    }
    m_undo.push_back(std::move(step));
    m_header = header;
    m_content = content;
    return true;
}

void TUndoHistory::move(std::vector<TModifyStep>& from, std::vector<TModifyStep>& to, QByteArray& header,
                        QByteArray& content) {
    // Callers check canUndo or canRedo first, so `from` is never empty here.
    TModifyStep step = std::move(from.back());
    from.pop_back();
    content = ApplyModifyStep(step, content);
    if (step.hasHeader) std::swap(step.header, header);
    to.push_back(std::move(step));
}

void TUndoHistory::undo() {
    if (!canUndo()) return;
    move(m_undo, m_redo, m_header, m_content);
}

void TUndoHistory::redo() {
    if (!canRedo()) return;
    move(m_redo, m_undo, m_header, m_content);
}

qsizetype TUndoHistory::storedBytes() const {
    qsizetype n = 0;
    for (const auto* list : {&m_undo, &m_redo})
        for (const TModifyStep& s : *list) n += s.middle.size() + s.header.size();
    return n;
}

} // namespace pl
