#include "core/folder.h"

#include "core/utf8_text.h"

namespace qv {

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        if (decode_utf8(bytes, pos)) out.append(bytes.substr(start, pos - start));
        else out += "\xEF\xBF\xBD";
    }
    return out;
}

std::string path_text(const std::filesystem::path& p) { return lossy_utf8(p.native()); }

}  // namespace qv
