// pageloom render: the root page of a document as the editor shows it, as PNG.
#pragma once

#include <QStringList>

// args: DOC -o OUT.png [--state normal|over|down|overdown] [--test-mode]
// Returns 0, 1 (the document or the picture could not be read or written) or
// 2 (bad arguments); messages go to stderr.
int cmdRender(const QStringList& args);
