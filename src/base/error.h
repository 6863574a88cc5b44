#pragma once
// Errors are values: a message, an optional shared cause and, for
// operating-system errors, the code and its class.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/message.h"

namespace qv {

// The classes the engine tests for, whatever the platform's codes.
enum class ErrorClass {
    none,               // not an operating-system error
    access_denied,      // Windows 5; EACCES, EPERM
    not_same_device,    // Windows 17; EXDEV
    sharing_violation,  // Windows 32; EBUSY, ETXTBSY
    lock_violation,     // Windows 33; EAGAIN, EDEADLK from locks
    not_found,          // Windows 2, 3; ENOENT: gone (or never there)
    no_space,           // Windows 39, 112; ENOSPC, EDQUOT: the drive (or the quota) is full
    other,
};

// Failures a caller acts on by what they are, whatever their text says.
enum class FailureKind {
    unmarked,
    verify_failed,  // a finished copy could not be shown to match its original
    cancelled,      // the user's cancel flag ended the work
    refused,        // a move's checks said no before anything was written
    queue_closed,   // a copy's task queue had no worker left: only a consequence of their failure
    file_in_use,    // another program kept a file from being read; the message names it and them
    vanished,       // an entry a listing named was gone when its turn came
};

class Error {
public:
    // The system's own words, or a text of the log alone: shown as they are.
    explicit Error(std::string message) : message_(message), text_(std::move(message)) {}
    explicit Error(const char* message) : Error(std::string(message)) {}
    // A text of the table: each front end renders it in its own language.
    explicit Error(Message text) : message_(chinese_text(text)), text_(std::move(text)) {}

    // An operating-system error; `text` is the system's message for `code`.
    static Error os(int code, ErrorClass cls, const std::string& text);

    // A new error whose own message is `message` and whose cause is this one.
    [[nodiscard]] Error wrap(std::string message) const;
    [[nodiscard]] Error wrap(Message text) const;
    [[nodiscard]] Error wrap(const char* message) const { return wrap(std::string(message)); }

    // This error marked as a failure of `kind`; the mark outlives later wraps.
    [[nodiscard]] Error marked(FailureKind kind) const;
    // Whether this error, or one it wraps, was marked `kind`.
    bool is(FailureKind kind) const;
    // This error as one about the file `p`; the nearest such file of the
    // chain (empty when none was named).
    [[nodiscard]] Error about(std::filesystem::path p) const;
    std::filesystem::path subject() const;

    // Only the outermost message: what every text shows, in Chinese (the
    // log keeps it so).
    const std::string& message() const { return message_; }
    // The same as a value, for a front end to render in its language.
    const Message& text() const { return text_; }
    const Error* cause() const { return cause_.get(); }
    const Error& innermost() const;
    // The whole chain for the log: "outer: cause: ...: innermost".
    std::string chain() const;

    std::optional<int> os_code() const { return os_code_; }
    ErrorClass error_class() const { return class_; }
    bool is_os_error() const { return os_code_.has_value(); }

private:
    std::string message_;
    Message text_;
    std::shared_ptr<const Error> cause_;
    std::optional<int> os_code_;
    ErrorClass class_ = ErrorClass::none;
    FailureKind kind_ = FailureKind::unmarked;
    std::filesystem::path subject_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }
inline std::unexpected<Error> fail(const char* message) { return fail(std::string(message)); }
inline std::unexpected<Error> fail(Message text) { return std::unexpected(Error(std::move(text))); }

}  // namespace qv

// Returns the failure of `result` (a Status or a Result: a call, or the name
// of one already made) from the function it is written in, and goes on when
// it succeeded.
#define QV_TRY(result)                                                                     \
    do {                                                                                   \
        if (auto&& qv_try_ = (result); !qv_try_)                                           \
            return ::qv::fail(std::forward<decltype(qv_try_)>(qv_try_).error());          \
    } while (false)
