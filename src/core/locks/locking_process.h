#pragma once
// A process that keeps a folder busy, as a value the events can carry.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// A process that keeps a folder busy, with its program's name when readable.
struct LockingProcess {
    std::uint32_t pid = 0;
    std::string name;
    bool operator==(const LockingProcess&) const = default;
};
using ProcessList = std::vector<LockingProcess>;

}  // namespace qv
