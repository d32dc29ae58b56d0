// The warnings list: problems collected while generating, reading or pasting.
#pragma once

#include <QString>
#include <QStringList>

namespace pl {

class TWarnings {
public:
    // Generation warnings: "element message", each line once.
    void addWarning(const QString& element, const QString& message);
    // Reading and pasting add every line and insert their count line above.
    void addLine(const QString& line) { m_lines.append(line); }
    void insertLine(int position, const QString& line) { m_lines.insert(position, line); }
    int lineCount() const { return int(m_lines.size()); }
    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    QStringList m_lines;
};

} // namespace pl
