// Readable failure messages for Qt values in this area's tests.
#pragma once

#include <QChar>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QChar& c, std::ostream* os) {
    *os << "U+" << std::hex << unsigned(c.unicode()) << std::dec << " '" << QString(c).toStdString() << "'";
}
