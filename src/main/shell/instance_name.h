#pragma once

#include <string>

namespace qv {

// The single-instance claim's name. A test run sets QUORVANE_INSTANCE to a
// name of its own, so it neither blocks nor is blocked by the copy a user
// runs on the same machine.
std::string instance_name();

}  // namespace qv
