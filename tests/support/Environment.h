#pragma once

#include <cstdlib>

namespace zu::test {

// Sets a variable of this process's environment, where the link reads its settings.
inline void setEnv(const char* name, const char* value) {
#if defined(_WIN32)
    // An empty value removes the variable on Windows; the link takes an empty value as unset too.
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void unsetEnv(const char* name) {
#if defined(_WIN32)
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

}  // namespace zu::test
