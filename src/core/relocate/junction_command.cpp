#include "core/relocate/junction_command.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "platform/platform.h"

namespace qv {

bool cmd_would_alter(std::string_view arg) {
    if (arg.find('%') != std::string_view::npos) return true;
    const bool quoted = arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
    return !quoted && arg.find_first_of("&|<>^") != std::string_view::npos;
}

Result<std::vector<std::string>> junction_command_args(const std::filesystem::path& link,
                                                       const std::filesystem::path& target) {
    std::vector<std::string> args = {"/C", "mklink", "/J", path_text(link), path_text(target)};
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (cmd_would_alter(args[i]))
            return fail(fmt::format("mklink 失败: 路径含有 cmd 会改写的字符: {}", args[i]));
    }
    return args;
}

Status run_junction_command(const std::filesystem::path& link, const std::filesystem::path& target) {
    auto args = junction_command_args(link, target);
    if (!args) return fail(args.error());
    auto run = platform().run_captured("cmd", *args);
    if (!run) return fail(run.error());
    if (run->exit_code == 0) return {};
    return fail(fmt::format("mklink 失败: {}", lossy_utf8(run->err)));
}

}  // namespace qv
