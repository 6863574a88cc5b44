#pragma once
// Interrupted moves finished or rolled back before any work, as the window
// does at start.

#include <string>
#include <vector>

namespace qv {

// One text per note, in the current language.
std::vector<std::string> recover_before_work();

}  // namespace qv
