// Libraries loaded when a feature first needs them rather than with the
// program: each one loaded at start costs every run its mapping and
// relocation, and publishing libraries bring dozens of others.
#pragma once

#include <dlfcn.h>

namespace pl {

class RuntimeLibrary {
public:
    // Loads the library of that file name with the libraries it needs. It
    // stays loaded for the rest of the run: functions taken from it are kept.
    explicit RuntimeLibrary(const char* fileName) : m_handle(dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {}

    // Points `function` at the symbol of that name in the library or in one
    // it brought; a symbol missing leaves the library incomplete.
    template <class F>
    RuntimeLibrary& bind(F*& function, const char* name) {
        function = m_handle ? reinterpret_cast<F*>(dlsym(m_handle, name)) : nullptr;
        if (!function) m_complete = false;
        return *this;
    }
    // Whether the library loaded and had every symbol asked for.
    bool usable() const { return m_handle && m_complete; }

private:
    void* m_handle;
    bool m_complete = true;
};

} // namespace pl
