/*
 * Finds an enumeration member's ordinal by a linear, case-insensitive name scan.
 */
#include "model/enuminfo.h"

namespace pl {

int EnumInfo::indexOf(std::string_view n) const {
    for (int i = 0; i < count(); ++i)
        if (SameTextNoCase(members[std::size_t(i)], n)) return i;
    return -1;
}

} // namespace pl
