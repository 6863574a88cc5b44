#pragma once
// A text as a value: a row of the text table and its arguments, or a plain
// text (a name, a path, the system's own words). Made where the text is
// known, rendered in the reader's language where it is shown; an argument
// is put in once, by position, and never read back out of a finished text.

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct Message {
    // A plain text, shown as it is in every language.
    Message(std::string plain = {}) : text(std::move(plain)), plain(true) {}
    Message(const char* plain) : Message(std::string(plain)) {}
    Message(std::string_view plain) : Message(std::string(plain)) {}

    std::string text;  // the table's key (its Chinese form), or the plain text itself
    std::vector<Message> args;
    bool plain = true;

    bool empty() const { return plain && text.empty(); }
    bool operator==(const Message&) const = default;
};

// The table's text `key` with `args` for its "{}"s, in order.
inline Message say(std::string_view key, std::vector<Message> args = {}) {
    Message m{std::string(key)};
    m.plain = false;
    m.args = std::move(args);
    return m;
}

// `templ` with each "{}" taking the next of `args`, as `one` renders it;
// a "{}" without an argument stays. What an argument holds is never looked at.
template <class RenderOne>
std::string fill_in(std::string_view templ, const std::vector<Message>& args, const RenderOne& one) {
    std::string out;
    std::size_t arg = 0, from = 0;
    for (std::size_t at = templ.find("{}"); at != std::string_view::npos && arg < args.size();
         at = templ.find("{}", from)) {
        out.append(templ, from, at - from);
        out += one(args[arg++]);
        from = at + 2;
    }
    out.append(templ, from);
    return out;
}

// The key is the Chinese text: no table needed for it.
inline std::string chinese_text(const Message& m) {
    if (m.plain) return m.text;
    return fill_in(m.text, m.args, [](const Message& a) { return chinese_text(a); });
}

}  // namespace qv
