// Forms and form fields in generated pages: their tags, attributes and
// content, the tab order of the fields, and form buttons that submit or reset
// their form by script.
#pragma once

#include "generator/gentree.h"

#include <QStringList>

#include <functional>

namespace pl {

// A form or form field written by the routines below.
bool IsFormKind(const GenNode& n);
// Whether a property of the class is plain text (escaped for HTML) even
// though labels keep markup under that name: the value of a field.
bool HoldsPlainText(const QString& className, const std::string& property);
// Gives every focusable field a "TabOrder" (0, 1, ...) in the order the
// page lists them, which is the reading order of the tree.
void NumberFormFields(GenNode& root);

// The tag of a form kind; empty for other nodes.
QString FormTag(const GenNode& n);
// The kind's attributes, each with a leading blank (empty for other nodes).
QString FormAttributes(const GenNode& n);
// Check boxes and radio buttons: the id belongs to the input inside the label.
bool IdOnInnerInput(const GenNode& n);
// The content of a form kind: a text area's text, a select's options, a
// check box's input and its text (converted by `convertText`).
QString FormContent(const GenNode& n, const std::function<QString(const QString&)>& convertText);
// A form button drawn as a link, as text or as a picture inside a form
// submits or resets it by script; empty when the button is written as a
// plain submit or reset input.
QString FormButtonAttributes(const GenNode& n, const QString& tag);
// Rules for the head of a page whose body is `body`: the fields in it take the
// borders, padding, margins, sizes and fonts of their templates
// wherever their own styles say nothing, instead of what each browser would
// choose. `sp` goes between a selector and its declarations.
QStringList FormControlRules(const QString& body, const QString& sp);

} // namespace pl
