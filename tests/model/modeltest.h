// Helpers shared by the model tests.
#pragma once

#include "model/messages.h"

#include <QStringList>
#include <string>

namespace pl::test {

// Routes diagnostics into a list for the lifetime of the object.
struct DiagnosticCapture {
    QStringList lines;
    DiagnosticCapture() {
        current() = &lines;
        setDiagnosticSink([](const QString& text) {
            if (current()) current()->append(text);
        });
    }
    ~DiagnosticCapture() {
        setDiagnosticSink(nullptr);
        current() = nullptr;
    }
    static QStringList*& current() {
        static QStringList* list = nullptr;
        return list;
    }
};

// The property lines of element `name` in a written document, trimmed.
inline QStringList elementLines(const std::string& text, const QString& name) {
    QStringList out;
    bool inside = false;
    for (const QString& raw : QString::fromStdString(text).split(QStringLiteral("\r\n"))) {
        const QString l = raw.trimmed();
        if (!inside) {
            inside = l.startsWith(QStringLiteral("object ") + name + QLatin1Char(':'));
            continue;
        }
        if (l == QLatin1String("end") || l.startsWith(QLatin1String("object "))) break;
        out << l;
    }
    return out;
}

inline bool hasLineStarting(const QStringList& lines, const QString& prefix) {
    for (const QString& l : lines)
        if (l.startsWith(prefix)) return true;
    return false;
}

} // namespace pl::test
