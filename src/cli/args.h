// The verbs' arguments as Linux tools take them: options before or after the
// operands, "--name VALUE", "--name=VALUE", "-o VALUE", "-oVALUE", "--" ending
// the options, "-h"/"--help" anywhere asking for the verb's usage.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace cli {

struct OptionSpec {
    const char* name;                // long name without "--"
    char shortName = 0;              // 0: none
    const char* valueName = nullptr; // nullptr: a flag without a value
};

struct VerbSpec {
    const char* name;
    std::vector<const char*> operands; // every one required, in order
    std::vector<OptionSpec> options;
    const char* synopsis; // what follows "pageloom VERB" in the usage
    const char* summary;  // one or more lines, each indented by the usage
};

struct ParsedArgs {
    QStringList operands;
    QHash<QString, QString> options; // long name -> value ("" for a flag); the last one given wins
    bool has(const char* name) const { return options.contains(QLatin1String(name)); }
    QString value(const char* name) const { return options.value(QLatin1String(name)); }
};

enum class ParseResult { Ok, Help, Error };

// ParseArguments: on Error `error` names the argument at fault in one line.
// VerbUsage: "Usage: pageloom VERB SYNOPSIS" and the summary.
// UsageErrorLine: the one line a bad command line gets on stderr: what is
// wrong and where to look.
// (Inline: the render verb is also compiled into the painting tests.)
namespace detail {

inline const OptionSpec* findLong(const VerbSpec& v, QStringView name) {
    for (const OptionSpec& o : v.options)
        if (name == QLatin1String(o.name)) return &o;
    return nullptr;
}

inline const OptionSpec* findShort(const VerbSpec& v, QChar c) {
    for (const OptionSpec& o : v.options)
        if (o.shortName && c == QLatin1Char(o.shortName)) return &o;
    return nullptr;
}

} // namespace detail

inline ParseResult ParseArguments(const VerbSpec& verb, const QStringList& args, ParsedArgs& out, QString& error) {
    // Help wins over anything else on the line, as with other tools.
    for (const QString& a : args) {
        if (a == QLatin1String("--")) break;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) return ParseResult::Help;
    }
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (optionsEnded || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            out.operands << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* o = nullptr;
        QString shown; // the option as the user wrote it
        std::optional<QString> inlineValue;
        if (a.startsWith(QLatin1String("--"))) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            shown = eq < 0 ? a : a.left(eq);
            if (eq >= 0) inlineValue = a.mid(eq + 1);
            o = detail::findLong(verb, QStringView(shown).mid(2));
        } else {
            shown = a.left(2);
            if (a.size() > 2) inlineValue = a.mid(2);
            o = detail::findShort(verb, a[1]);
        }
        if (!o) {
            error = QStringLiteral("unknown option '%1'").arg(shown);
            return ParseResult::Error;
        }
        if (!o->valueName) {
            if (inlineValue) {
                error = QStringLiteral("option '%1' takes no value").arg(shown);
                return ParseResult::Error;
            }
            out.options.insert(QLatin1String(o->name), QString());
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option '%1' needs a value (%2)").arg(shown, QLatin1String(o->valueName));
                return ParseResult::Error;
            }
            inlineValue = args[++i];
        }
        out.options.insert(QLatin1String(o->name), *inlineValue);
    }
    if (out.operands.size() < qsizetype(verb.operands.size())) {
        error = QStringLiteral("missing %1").arg(QLatin1String(verb.operands[std::size_t(out.operands.size())]));
        return ParseResult::Error;
    }
    if (out.operands.size() > qsizetype(verb.operands.size())) {
        error = QStringLiteral("unexpected argument '%1'").arg(out.operands[qsizetype(verb.operands.size())]);
        return ParseResult::Error;
    }
    return ParseResult::Ok;
}

inline QString VerbUsage(const VerbSpec& verb) {
    QString text = QStringLiteral("Usage: pageloom %1 %2\n").arg(QLatin1String(verb.name), QLatin1String(verb.synopsis));
    for (const QString& line : QString::fromLatin1(verb.summary).split(QLatin1Char('\n')))
        text += QStringLiteral("  ") + line + QLatin1Char('\n');
    return text;
}

inline QString UsageErrorLine(const char* verb, const QString& error) {
    if (!verb) return QStringLiteral("pageloom: %1 (see 'pageloom --help')").arg(error);
    return QStringLiteral("pageloom %1: %2 (see 'pageloom %1 --help')").arg(QLatin1String(verb), error);
}

} // namespace cli
