/*
 * Builds errors as a chain: wrap puts a new message around a copied cause, and innermost walks
 * back to the first.
 */
#include "core/error.h"

#include <fmt/format.h>

namespace qv {

Error Error::os(int code, ErrorClass cls, const std::string& text) {
    Error e(fmt::format("{} (os error {})", text, code));
    e.os_code_ = code;
    e.class_ = cls;
    return e;
}

Error Error::wrap(std::string message) const {
    Error outer(std::move(message));
    // The copy lets outer outlive this error.
    outer.cause_ = std::make_shared<const Error>(*this);
    return outer;
}

const Error& Error::innermost() const {
    const Error* e = this;
    while (e->cause_) e = e->cause_.get();
    return *e;
}

}  // namespace qv
