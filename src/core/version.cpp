#include "core/version.h"

namespace qv {

const char* app_version() { return QV_VERSION; }

}  // namespace qv
