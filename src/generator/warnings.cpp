/*
 * Stores each generation warning as one "element message" line, skipping exact repeats.
 */
#include "generator/warnings.h"

namespace pl {

void TWarnings::addWarning(const QString& element, const QString& message) {
    const QString line = element + QLatin1Char(' ') + message;
    if (!m_lines.contains(line)) m_lines.append(line);
}

} // namespace pl
