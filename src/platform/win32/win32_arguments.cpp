/*
 * Splits the process's own wide command line and converts each argument to UTF-8, returning argv
 * as it was passed only if the split fails.
 */
#include "platform/arguments.h"

#include "platform/win32/win32_platform.h"

#include <shellapi.h>

namespace qv {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(win32::narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

}  // namespace qv
