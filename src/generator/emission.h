// Element emission: the nodes of the object tree as HTML elements with their
// positions, boxes, classes and state CSS.
#pragma once

#include "generator/gentree.h"

#include <QStringList>
#include <array>
#include <unordered_map>
#include <vector>

namespace pl {

class TWarnings;

// What the files of one body share, found once per run: the tab pages of a
// page control each write a file of the same body.
struct EmitMemo {
    struct Body {
        std::vector<const GenNode*> links;   // nodes of a link kind, which may be down
        std::vector<const GenNode*> openers; // the items that open sub menus
    };
    std::unordered_map<const GenNode*, Body> bodies;
    // The length of the last body written: the next is taken to be about as
    // long, so its text is not copied over and over while it grows.
    qsizetype lastBodySize = 0;
};

struct EmitContext {
    bool compact = false;           // no line breaks, indentation or last ";"
    TWarnings* warnings = nullptr;  // size problems are added here
    EmitMemo* memo = nullptr;       // kept over a run's files; none: found for each file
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
