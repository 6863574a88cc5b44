#include "platform/arguments.h"

namespace qv {

// The bytes are the names already.
std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace qv
