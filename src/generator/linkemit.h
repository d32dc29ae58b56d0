// Links and form buttons in generated pages: their tag, their target as href
// or onclick, and the attributes the script library reads.
#pragma once

#include "generator/gentree.h"

namespace pl {

bool IsLinkKind(const GenNode& n);
// a, button, input or div, from the layout, the button type and rastering.
QString LinkTag(const GenNode& n);
// The node whose Options apply: the link itself, or along its Use chain the
// farthest link, stopping at one that sets loNoAuto.
const GenNode& OptionsSource(const GenNode& n);
bool PreferDownStylesOf(const GenNode& n);
// Down in the file showing `currentPages` (the shown page and its enclosing pages).
bool LinkIsDown(const GenNode& n, const QStringList& currentPages);
// Whether the page loads the link's down image in advance: it goes down on a
// mouse press, or on opening the sub menu it opens.
bool PreloadsDownImage(const GenNode& n, bool opensMenu);
// Target, script and state attributes, each with a leading blank (class,
// cbase and down are added by the element writer).
QString LinkAttributes(const GenNode& n, const QString& tag, const QStringList& currentPages);

} // namespace pl
