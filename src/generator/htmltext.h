// Texts written into generated pages: attribute values and script string
// literals. The generation tree holds string values as HTML text (character
// references for "&", '"', "<", ">" and characters above 127); markup
// properties hold markup. Writers turn a value back into plain text first and
// escape it once for where it goes, so nothing is escaped twice or not at all.
#pragma once

#include <QByteArray>
#include <QString>

namespace pl {

// The plain text of a tree value: character references decoded. Server code
// ("<?" ... "?>") is left as it is, it is not text of the page.
QString PlainText(const QString& htmlText);
// Plain text as the value of a double-quoted attribute: "&", '"', "<", ">"
// as references, characters above 127 as "&#x..;" (upper-case hex). Server
// code stays as it is.
QString AttributeValue(const QString& plain);
// Plain text for the inside of a single-quoted script string: backslash,
// apostrophe and line ends escaped. Server code stays as it is.
QString ScriptString(const QString& plain);

// Plain text as a double-quoted CSS string: it cannot end its rule, and no
// "</style>" shows in a style block.
QString CssString(const QString& plain);
// A plain address as "url('...')".
QString CssUrl(const QString& plain);

// A plain font family list for CSS: a name that is not plain words is quoted
// (a quoted one keeps its quotes when nothing inside can end them), so no
// name can end the rule it stands in; `quoteBlanks` quotes names of several
// words too.
QString CssFontFamilies(const QString& list, bool quoteBlanks);

// A page's or style sheet's text as its file holds it: the quotes held back as
// U+0001 restored, lines ended with CR LF, in UTF-8.
QByteArray PageFileBytes(const QString& text);

} // namespace pl
