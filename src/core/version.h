#pragma once

namespace qv {

// The program's version, as the build set it ("0.9.0").
const char* app_version();

}  // namespace qv
