// The generation snapshot: the document written once in generation mode, in
// which elements add what their boxes, states and images resolve to.
#pragma once

#include "stream/objectstream.h"

#include <functional>

namespace pl {

class TControlBase;
class TPageContainer;

// Throws PlError when generation mode is already on; the mode is always
// cleared again.
stream::ObjectNode TakeSnapshot(TPageContainer& doc);

// The same snapshot handed over in parts: `root` takes the document's own
// node (without children), then `child` each object in it in order, each
// written when the one before was handed over, so the whole snapshot is
// never held at once.
void TakeSnapshot(TPageContainer& doc, const std::function<void(stream::ObjectNode&&)>& root,
                  const std::function<void(stream::ObjectNode&&)>& child);

// The same with each object handed over as itself, while the snapshot's
// mode is on: `object` writes it (GenTreeBuilder reads it straight into its tree).
void TakeSnapshotOf(TPageContainer& doc, const std::function<void(stream::ObjectNode&&)>& root,
                    const std::function<void(const TControlBase&)>& object);

} // namespace pl
