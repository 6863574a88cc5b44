#include "base/message.h"

#include "core/i18n/i18n.h"

namespace qv {

std::string render(const Message& m, Language language) {
    if (m.plain) return m.text;
    return fill_in(text_in(m.text, language), m.args, [language](const Message& a) { return render(a, language); });
}

std::string tr(std::string_view key, std::vector<Message> args) {
    return render(say(key, std::move(args)), current_language());
}

}  // namespace qv
