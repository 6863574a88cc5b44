#pragma once
// What a test run wrote to the log under a fake local application-data folder.

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qv::test {

inline std::filesystem::path log_file_under(const std::filesystem::path& app_data) {
    return app_data / "kestrun" / "Velmora" / "cache" / "logs" / "velmora.log";
}

// The logged messages, without their time stamps, in order.
inline std::vector<std::string> log_messages(const std::filesystem::path& app_data) {
    std::istringstream in(read_file(log_file_under(app_data)));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find("] ") + 2));
    return out;
}

inline bool logged(const std::filesystem::path& app_data, const std::string& message) {
    auto all = log_messages(app_data);
    return std::find(all.begin(), all.end(), message) != all.end();
}

}  // namespace qv::test
