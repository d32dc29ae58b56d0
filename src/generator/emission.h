// Element emission: the nodes of the object tree as HTML elements with their
// positions, boxes, classes and state CSS.
#pragma once

#include "generator/gentree.h"

#include <QStringList>
#include <array>

namespace pl {

class TWarnings;

struct EmitContext {
    bool compact = false;           // no line breaks, indentation or last ";"
    TWarnings* warnings = nullptr;  // size problems are added here
};

struct EmittedPage {
    QString body;  // the body element with everything inside; "%BODYSTART%" marks where its scripts go
    std::array<QStringList, 4> rules; // the style rules of the elements written, by state, one rule an entry
    QStringList preloads; // state images the page loads in advance, each once
};

// The four state CSS texts of every element node, and whether it has styles of its own.
void ComputeStateCSS(GenNode& root);

// The body of the file of own-document `page` that shows `shown` (the page
// itself or one of its tab pages).
EmittedPage EmitPage(const EmitContext& context, GenNode& page, const GenNode& shown);

} // namespace pl
