/*
 * Loads key=text pairs once from a resource file into a lookup table, fills each "%" in a text
 * with arguments in order, throws the invalid-value error, and sends diagnostics to a settable
 * function or to stderr.
 */
#include "model/messages.h"

#include <QFile>
#include <QHash>
#include <cstdio>

namespace pl {

// Built on the first call through a function-local static, so the resource is read once; if it
// cannot be opened the table stays empty and every key maps to itself.
static const QHash<QString, QString>& table() {
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        QFile f(QStringLiteral(":/messages.txt"));
        if (f.open(QIODevice::ReadOnly)) {
            const QString all = QString::fromUtf8(f.readAll());
            for (const QString& line : all.split(QLatin1Char('\n'))) {
                if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                // Skips lines with no '=' or with an empty key.
                if (eq <= 0) continue;
                QString text = line.mid(eq + 1);
                if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
                // Turns the two-character escapes "\r\n" into a real line break.
                text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
                h.insert(line.left(eq).trimmed(), text);
            }
        }
        return h;
    }();
    return t;
}

QString messageText(const char* key) {
    const QString k = QString::fromLatin1(key);
    return table().value(k, k);
}

QString formatMessage(const QString& pattern, const QStringList& args) {
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    // Example: "% of %" with {"a"} gives "a of %": unmatched "%" stay as they are and extra
    // arguments are ignored.
    for (QChar c : pattern) {
        if (c == QLatin1Char('%') && next < args.size())
            out += args[next++];
        else
            out += c;
    }
    return out;
}

void raiseInvalidValue(const QString& value) { throw PlError(msg("QUOTEINVALIDVALUE", {value})); }

static DiagnosticSink g_sink = nullptr;

void setDiagnosticSink(DiagnosticSink sink) { g_sink = sink; }

void showDiagnostic(const QString& text) {
    if (g_sink)
        g_sink(text);
    else
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

} // namespace pl
