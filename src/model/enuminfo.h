// Names of enumeration members as they are written in documents, so that a
// persisted enumeration, a set of one and its CSS keyword come from one table.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pl {

// Whether two names are the same without regard to ASCII case.
inline bool SameTextNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct EnumInfo {
    std::string_view typeName;
    std::span<const std::string_view> members; // in ordinal order

    int count() const { return int(members.size()); }
    // Ordinal of a member name compared without regard to case; -1 when none.
    int indexOf(std::string_view name) const;
    std::string_view name(int ordinal) const {
        return ordinal >= 0 && ordinal < count() ? members[std::size_t(ordinal)] : std::string_view{};
    }
};

// Specialised next to each enumeration.
template <class E> const EnumInfo& enumInfo();

} // namespace pl
