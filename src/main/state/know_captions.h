#pragma once
// Caption keys of what the window tells about folders and the target drive
// before a move.

#include <array>
#include <string_view>

#include "core/relocate/checks/check_texts.h"
#include "main/state/window_texts.h"

namespace qv::caption {

inline constexpr std::string_view risk_refused = check_text::risk_refused;
inline constexpr std::string_view risk_warned = check_text::risk_warned;
inline constexpr std::string_view in_use_by = "被 {} 使用";
inline constexpr std::string_view in_use_list = check_text::in_use_list;
inline constexpr std::string_view in_use_advice =
    "迁移前请关闭这些程序；或勾选“自动结束占用进程”，迁移开始时将结束它们（未保存的内容会丢失）。";
inline constexpr std::string_view tick_title = "迁移前请注意";
inline constexpr std::string_view tick_anyway = "仍然勾选";
inline constexpr std::string_view tick_cancel = "不勾选";
inline constexpr std::string_view col_growth = "增长";
inline constexpr std::string_view growth_since = "{} 自 {}前";
inline constexpr std::string_view cannot_write_here = "无法写入此处";
inline constexpr std::string_view one_day = "1 天";
inline constexpr std::string_view days = "{} 天";
inline constexpr std::string_view one_hour = "1 小时";
inline constexpr std::string_view hours = "{} 小时";
inline constexpr std::string_view one_minute = "1 分钟";
inline constexpr std::string_view minutes = "{} 分钟";

inline constexpr std::array know = {
    risk_refused, risk_warned, in_use_by, in_use_list, in_use_advice, tick_title, tick_anyway,
    tick_cancel, col_growth, growth_since, cannot_write_here, one_day, days, one_hour, hours, one_minute, minutes,
};

}  // namespace qv::caption
