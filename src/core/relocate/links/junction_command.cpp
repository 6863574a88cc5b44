#include "core/relocate/links/junction_command.h"

#include <fmt/format.h>

#include <cstdint>

#include "core/folder.h"
#include "platform/platform.h"

namespace qv {

namespace {

// `,` `;` `=` separate arguments like a space, unless quoted.
constexpr std::string_view unquoted_specials = "&|<>^,;=";

// A UTF-16 name may hold half a surrogate pair (NTFS allows it); UTF-8 text,
// and so the command line, cannot: the link would name another path.
bool holds_lone_surrogate(const std::filesystem::path& p) {
    if constexpr (sizeof(std::filesystem::path::value_type) != 2) {
        return false;
    } else {
        const auto& w = p.native();
        for (std::size_t i = 0; i < w.size(); ++i) {
            const auto c = static_cast<std::uint32_t>(w[i]);
            if (c >= 0xDC00 && c <= 0xDFFF) return true;
            if (c < 0xD800 || c > 0xDBFF) continue;
            if (i + 1 == w.size() || static_cast<std::uint32_t>(w[i + 1]) < 0xDC00 ||
                static_cast<std::uint32_t>(w[i + 1]) > 0xDFFF)
                return true;
            ++i;
        }
        return false;
    }
}

// Windows trims a trailing dot or space from every name of a path it is
// given as text (`mklink` too): the link would land on another name.
bool ends_in_dot_or_space(const std::filesystem::path& p) {
    for (const auto& part : std::filesystem::path(p).make_preferred().relative_path()) {
        const auto& name = part.native();
        const bool dots = part == std::filesystem::path(".") || part == std::filesystem::path("..");
        if (!name.empty() && !dots && (name.back() == '.' || name.back() == ' ')) return true;
    }
    return false;
}

Status check_path(const std::filesystem::path& p) {
    if (holds_lone_surrogate(p)) return fail(say("mklink 失败: {}", {say("路径含有无法写成文本的字符: {}", {path_text(p)})}));
    if (ends_in_dot_or_space(p))
        return fail(say("mklink 失败: {}",
                        {say("路径中有以点或空格结尾的名称，Windows 会去掉它们而指向另一个文件夹: {}", {path_text(p)})}));
    const std::string text = path_text(std::filesystem::path(p).make_preferred());
    if (cmd_would_alter(text)) return fail(say("mklink 失败: {}", {say("路径含有 cmd 会改写的字符: {}", {text})}));
    return {};
}

}  // namespace

bool cmd_would_alter(std::string_view arg) {
    if (arg.find('%') != std::string_view::npos) return true;
    const bool quoted = arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
    return !quoted && arg.find_first_of(unquoted_specials) != std::string_view::npos;
}

Status check_junction_paths(const std::filesystem::path& link, const std::filesystem::path& target) {
    if (auto ok = check_path(link); !ok) return ok;
    return check_path(target);
}

Result<std::vector<std::string>> junction_command_args(const std::filesystem::path& link,
                                                       const std::filesystem::path& target) {
    QV_TRY(check_junction_paths(link, target));
    // A typed `D:/AppData` is the same folder to Windows, but `mklink` would read `/AppData` as a switch.
    return std::vector<std::string>{"/D", "/C", "mklink", "/J", path_text(std::filesystem::path(link).make_preferred()),
                                    path_text(std::filesystem::path(target).make_preferred())};
}

Status run_junction_command(const std::filesystem::path& link, const std::filesystem::path& target) {
    auto args = junction_command_args(link, target);
    QV_TRY(args);
    auto run = platform().run_captured("cmd", *args);
    QV_TRY(run);
    if (run->exit_code == 0) return {};
    return fail(say("mklink 失败: {}", {lossy_utf8(platform().console_text(run->err))}));
}

}  // namespace qv
