#pragma once
// Text keys of what the checks before a move say, shown alike by the window
// and quorvane-cli (the Chinese forms; `tr` gives the current language).

#include <string_view>

namespace qv::check_text {

// Why a target root cannot take the ticked folders.
inline constexpr std::string_view target_same_fs = "目标与所选文件夹在同一文件系统上，迁移不会释放空间";
inline constexpr std::string_view target_too_small = "目标空间不足: 需要 {}。请释放空间，或另选目标根目录";
inline constexpr std::string_view target_relative = "目标根目录必须是完整路径";
#ifdef _WIN32
// Each moved folder is made private as it is copied: what others see is its name.
inline constexpr std::string_view target_open_to_others =
    "本机其他账户也能打开目标根目录：他们能看到迁移过去的文件夹的名称，但打不开这些文件夹（迁移时设为只有你、SYSTEM 和管理员能访问）";
#else
inline constexpr std::string_view target_open_to_others = "本机其他账户也能打开目标根目录，迁移过去的数据可能被他们读取";
#endif

// What is known of a folder before it is ticked.
inline constexpr std::string_view risk_refused = "不可迁移";
inline constexpr std::string_view risk_warned = "注意";
inline constexpr std::string_view in_use_list = "正在使用此文件夹的程序: {}";

}  // namespace qv::check_text
