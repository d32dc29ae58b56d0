// Undo and redo on serialised snapshots: a step keeps only the bytes that
// differ between the content before and after a change. Also the navigation
// history (page, selection and scroll position) that back and forward retrace.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace pl {

struct TModifyStep {
    QString caption;
    qsizetype prefix = 0; // leading bytes shared by the two snapshots
    qsizetype suffix = 0; // trailing bytes shared by the two snapshots
    QByteArray middle;    // the other snapshot's bytes between them
    // The window properties (default font, colour) of the other snapshot when
    // they differ: a change of them is a change of the document too.
    bool hasHeader = false;
    QByteArray header;
};

// The step that leads from `newer` back to `older`.
TModifyStep MakeModifyStep(const QString& caption, const QByteArray& older, const QByteArray& newer);
// Applies `step` to `current` and turns the step round, so that applying it
// again leads back.
QByteArray ApplyModifyStep(TModifyStep& step, const QByteArray& current);

struct THistoryStep {
    QString pageName;
    QString selectedName;
    int h = 0, v = 0;
};

enum class TRecordMode { Commit, Begin, Abandon };

// The lists of one document. Knows nothing of elements: the document session
// takes the snapshots and reloads.
class TUndoHistory {
public:
    // Starts over: both lists empty, then the initial step.
    void reset(const QByteArray& header, const QByteArray& content);

    // A complete change: true when a step was recorded (the snapshot differed).
    bool commit(const QString& caption, const QByteArray& header, const QByteArray& content);

    bool canUndo() const { return m_undo.size() > 1; }
    bool canRedo() const { return !m_redo.empty(); }
    // Moves one step; the new snapshot is in header()/content() afterwards.
    void undo();
    void redo();

    const QByteArray& header() const { return m_header; }
    const QByteArray& content() const { return m_content; }
    const std::vector<TModifyStep>& undoList() const { return m_undo; }
    const std::vector<TModifyStep>& redoList() const { return m_redo; }
    QString undoCaption() const { return canUndo() ? m_undo.back().caption : QString(); }
    QString redoCaption() const { return canRedo() ? m_redo.back().caption : QString(); }
    // Bytes held by the steps (what the history costs in memory).
    qsizetype storedBytes() const;

    // Navigation.
    std::vector<THistoryStep> back, forward;

private:
    static void move(std::vector<TModifyStep>& from, std::vector<TModifyStep>& to, QByteArray& header,
                     QByteArray& content);
    QByteArray m_header, m_content;
    std::vector<TModifyStep> m_undo, m_redo;
};

inline const QString InitialStepCaption = QStringLiteral("INITIALIZATION");

} // namespace pl
