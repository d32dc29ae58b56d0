// The message table: every text shown to the user is looked up by an
// upper-case key; each "%" is filled, in order, with the arguments.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace pl {

// The English text of a key; the key itself when the table has no entry.
QString messageText(const char* key);
// Fills each "%" in order with the arguments ("%%" is not special: the table has none).
QString formatMessage(const QString& pattern, const QStringList& args);
inline QString msg(const char* key, const QStringList& args = {}) {
    return formatMessage(messageText(key), args);
}

// An invalid value or a failed operation: carries the text shown to the user.
class PlError : public std::runtime_error {
public:
    explicit PlError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// QUOTEINVALIDVALUE: "\"%\" is not a valid value".
[[noreturn]] void raiseInvalidValue(const QString& value);

// Diagnostics (reentrancy texts and the like) go through one sink so that the
// editor can show them and tests can read them.
using DiagnosticSink = void (*)(const QString&);
void setDiagnosticSink(DiagnosticSink sink); // nullptr: write to stderr
void showDiagnostic(const QString& text);

} // namespace pl
