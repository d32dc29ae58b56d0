// String routines on the label markup: the small HTML-like markup a label's
// text holds. Its tags carry no attributes. Character references go through
// one entity table, which also gives the letter case of the characters it
// names, so case changes do not depend on the system's locale data.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>

#include <optional>

namespace pl {

// ---------------------------------------------------------------------------
// Tags

struct TTagScan {
    QString before;       // text between the cursor and the tag (or the rest of the text when no tag)
    QString name;         // tag name, lower-cased
    bool closing = false; // "</name>"
    bool empty = false;   // "<name/>" (never for closing tags)
    int namePos = -1;     // 0-based index in the text of the first character of the tag name
};

// Finds the next tag at or after `cursor`; fills `scan`, advances `cursor`
// past the tag's ">". A processing instruction ("<?" ... "?>") is passed over
// as text. A "<" starts a tag only with at least two characters and a ">"
// after it, so "a < b" holds none; the tag ends at the first ">". Everything
// between "<" or "</" and ">" or "/>" is the name ("<a href=x>" is named
// "a href=x"). Returns false when there are no more tags: then scan.before is
// the rest of the text and cursor = text.size().
bool ScanTag(const QString& text, int& cursor, TTagScan& scan);

// Overwrites every comment "<!--" ... "-->" (delimiters included; an
// unterminated comment runs to the end) with `filler`, keeping the length so
// that positions found in the result hold for the text.
QString BlankComments(const QString& text, QChar filler);

// The text with every opening, closing and empty-element tag named
// `oldName` (any letter case, attributes kept) named `newName` instead;
// tags inside comments and other text stay as they are.
QString RenameTags(const QString& text, const QString& oldName, const QString& newName);
// Several renames at once (keys lower-case old names), each tag renamed at
// most once, so renaming a to b and b to c does not turn a into c.
QString RenameTags(const QString& text, const QHash<QString, QString>& renames);

// ---------------------------------------------------------------------------
// Character references

// "&" -> "&amp;", '"' -> "&quot;", "'" -> "&apos;" (unless keepApostrophes),
// "<" -> "&lt;", ">" -> "&gt;".
QString EscapeMarkup(const QString& text, bool keepApostrophes);
// Narrow result: every character of code 128 or more (whole code points,
// surrogate pairs combined) becomes "&#x" + lower-case hex + ";".
QByteArray EncodeNonAscii(const QString& text);
// Decodes "&#65;", "&#x41;" and "&name;" (exact case). A reference has at most
// 10 characters between "&" and ";" and no other "&"; a number that is empty,
// malformed or above 0x10FFFF, or an unknown name, stays literal. A
// processing instruction ("<?" to the next "?>") becomes one "?".
QString DecodeEntities(const QString& text);

// ---------------------------------------------------------------------------
// Entity table

// Number of records in the table.
int EntityCount();
// Entity name for a character code, if the table has one (e.g. 0xC4 -> "Auml", 39 -> "apos").
std::optional<QString> EntityNameOf(char32_t code);
// Code of a named entity, exact case ("Agrave" != "agrave"); nullopt when unknown.
std::optional<char32_t> EntityCode(const QString& name);

// ---------------------------------------------------------------------------
// Letter case through the entity table

// Besides the ASCII letters, a character is a letter when its entity has a
// partner entity with the same name apart from letter case (Agrave/agrave);
// the partner is its other case.
bool IsCaseLetter(QChar c);
// ASCII upper, or its entity name begins with a capital.
bool IsUpperLetter(QChar c);
// The upper-case partner / ASCII upper; other characters unchanged.
QChar ToUpperLetter(QChar c);
// The lower-case partner / ASCII lower; other characters unchanged.
QChar ToLowerLetter(QChar c);

enum class TextTransform { None, Uppercase, Lowercase, Capitalize };

// Uppercase/Lowercase convert the whole piece; Capitalize upper-cases every
// lower-case letter whose preceding character (previousChar for the first
// one; QChar() = start) is neither a letter (IsCaseLetter) nor a digit.
QString TransformText(const QString& piece, TextTransform t, QChar previousChar = QChar());

} // namespace pl
