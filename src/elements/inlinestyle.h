// The style attribute of a tag in label text ("<p style='color:red'>"): the
// generated page hands it to the browser as it stands, so the editor shows
// the declarations it knows the same way.
#pragma once

#include "model/style.h"

#include <QString>
#include <memory>

namespace pl {

// The value of the attribute `name` in a tag's text after its name ("p
// class=x style='a:b'"), entities decoded; nullopt when the tag has none.
std::optional<QString> TagAttribute(const QString& tagText, const QString& name);

// A style of its own holding the declarations of a style attribute that
// the editor can show (colours, fonts, text properties, display); unknown
// properties and invalid values are passed over as the browser does.
// nullptr when none of them is usable.
std::unique_ptr<TStyle> ParseInlineStyle(const QString& declarations);

} // namespace pl
