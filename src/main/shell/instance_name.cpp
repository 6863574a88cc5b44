#include "main/shell/instance_name.h"

#include <algorithm>
#include <cctype>

#include "platform/platform.h"

namespace qv {

namespace {

constexpr const char* base_name = "Quorvane_SingleInstance_Mutex";

// The name ends up in a file name: letters, digits, '-' and '_' only.
bool plain(const std::string& s) {
    return !s.empty() && s.size() <= 64 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

}  // namespace

std::string instance_name() {
    const auto own = platform().env("QUORVANE_INSTANCE");
    if (own && plain(*own)) return std::string(base_name) + "_" + *own;
    return base_name;
}

}  // namespace qv
