// Helpers shared by the model tests.
#pragma once

#include "model/messages.h"

#include <QStringList>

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

} // namespace pl::test
