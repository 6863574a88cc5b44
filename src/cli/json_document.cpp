/*
 * Builds the parts a command's JSON document is put together from: the leading fields, paths kept
 * exact by a base64 twin, and errors turned into a kind, a message and a path.
 */
#include "cli/json_document.h"

#include "cli/output.h"
#include "core/i18n/i18n.h"
#include "base/message.h"
#include "base/utf8_text.h"

namespace qv {

nlohmann::ordered_json json_document(std::string_view command) {
    return nlohmann::ordered_json{{"schema_version", json_schema_version}, {"command", std::string(command)}};
}

void put_path(nlohmann::ordered_json& out, const std::string& key, const std::filesystem::path& path) {
    out[key] = path_text(path);
    if (!path_utf8(path)) {
        const auto& native = path.native();
        // The length is in bytes, not path units: three units of two bytes each are encoded as six
        // bytes.
        out[key + "_base64"] = base64(std::string_view(reinterpret_cast<const char*>(native.data()),
                                                       native.size() * sizeof(native[0])));
    }
}

std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes give four digits. A lone last byte such as 'M' (0x4D) makes group 0x4D0000, so
    // digits 19 and 16, then padding: "TQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// The order decides: a file in use is told as file_in_use even when its innermost error is an OS
// error.
std::string_view error_kind_word(const Error& e) {
    if (e.is(FailureKind::cancelled)) return "interrupted";
    if (e.is(FailureKind::refused)) return "refused";
    if (e.is(FailureKind::file_in_use)) return "file_in_use";
    if (e.is(FailureKind::verify_failed)) return "verify_failed";
    if (e.innermost().is_os_error()) return "os_error";
    return "failed";
}

nlohmann::ordered_json error_json(const Error& e) {
    nlohmann::ordered_json out{{"kind", std::string(error_kind_word(e))},
                               {"message", cli_wording(render(e.text(), current_language()))}};
    const auto subject = e.subject();
    if (subject.empty()) out["path"] = nullptr;
    else put_path(out, "path", subject);
    return out;
}

}  // namespace qv
