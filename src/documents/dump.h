// Text views of a document for looking at it and for golden tests.
#pragma once

#include <QString>

namespace pl {

class TPageContainer;

// The element tree, one line per element: class, name, margin box in the
// parent, content rectangle, align, anchors and auto-size.
QString LayoutDump(const TPageContainer& doc);

} // namespace pl
