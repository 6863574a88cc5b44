/*
 * Builds errors as chains: the const methods leave their object alone and return a changed copy or
 * a new outer error holding a copy as its cause. Lookups walk from the outermost error inwards.
 */
#include "base/error.h"

#include <fmt/format.h>

namespace qv {

Error Error::os(int code, ErrorClass cls, const std::string& text) {
    // The system's own words, in its language: never translated.
    Error e(Message(fmt::format("{} (os error {})", text, code)));
    e.os_code_ = code;
    e.class_ = cls;
    return e;
}

// The outer error starts without code, class, mark or subject, so `os_code()` on it is empty;
// `is`, `subject` and `innermost` reach through to the cause.
Error Error::wrap(std::string message) const {
    Error outer(std::move(message));
    outer.cause_ = std::make_shared<const Error>(*this);
    return outer;
}

Error Error::wrap(Message text) const {
    Error outer(std::move(text));
    outer.cause_ = std::make_shared<const Error>(*this);
    return outer;
}

Error Error::marked(FailureKind kind) const {
    Error e = *this;
    e.kind_ = kind;
    return e;
}

bool Error::is(FailureKind kind) const {
    for (const Error* e = this; e; e = e->cause_.get())
        if (e->kind_ == kind) return true;
    return false;
}

std::string Error::chain() const {
    std::string text = message_;
    for (const Error* e = cause_.get(); e; e = e->cause_.get()) text += fmt::format(": {}", e->message_);
    return text;
}

Error Error::about(std::filesystem::path p) const {
    Error e = *this;
    e.subject_ = std::move(p);
    return e;
}

// The outermost named file wins over those deeper in the chain.
std::filesystem::path Error::subject() const {
    for (const Error* e = this; e; e = e->cause_.get())
        if (!e->subject_.empty()) return e->subject_;
    return {};
}

// The reference points into this chain, or at this error when it has no cause, so it must not
// outlive them.
const Error& Error::innermost() const {
    const Error* e = this;
    while (e->cause_) e = e->cause_.get();
    return *e;
}

}  // namespace qv
