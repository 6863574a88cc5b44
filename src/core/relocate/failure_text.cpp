#include "core/relocate/failure_text.h"

namespace qv {

namespace {

// Decided on the system's own cause, not on any text: a refusal already
// says what to do, and so do the in-use texts that name the programs.
std::string_view next_step(const Error& e) {
    switch (e.innermost().error_class()) {
        case ErrorClass::no_space: return "{}。请释放目标磁盘的空间，或另选目标根目录";
        case ErrorClass::sharing_violation:
        case ErrorClass::lock_violation: return "{}。请关闭使用它的程序后重试";
        default: return {};
    }
}

}  // namespace

Message failure_text(std::string_view name, const Error& e) {
    Message text = say("{} 失败: {}", {name, e.text()});
    if (const std::string_view step = next_step(e); !step.empty()) return say(step, {std::move(text)});
    return text;
}

}  // namespace qv
