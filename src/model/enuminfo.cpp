#include "model/enuminfo.h"

namespace pl {

bool SameTextNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

int EnumInfo::indexOf(std::string_view n) const {
    for (int i = 0; i < count(); ++i)
        if (SameTextNoCase(members[std::size_t(i)], n)) return i;
    return -1;
}

} // namespace pl
