// Template elements: one element per supported markup tag, acting as the
// default style sheet of label markup and the default look of links, buttons
// and fields. Read once from the program's resources.
#pragma once

#include "model/plpanel.h"

namespace pl {

// The template of that name (letter case ignored), or none.
TplCustomPanel* FindTemplate(const QString& name);
// Every template name, sorted without regard to case.
QStringList TemplateNames();

} // namespace pl
