// The generation snapshot: the document written once in generation mode, in
// which elements add what their boxes, states and images resolve to.
#pragma once

#include "stream/objectstream.h"

namespace pl {

class TPageContainer;

// Throws PlError when generation mode is already on; the mode is always
// cleared again.
stream::ObjectNode TakeSnapshot(TPageContainer& doc);

} // namespace pl
