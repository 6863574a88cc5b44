#pragma once
// Where a long text breaks when it must wrap: between words and between
// Chinese characters, never inside a Latin word or a path unless the word
// alone is wider than the line, and never before a closing mark or after an
// opening one. The toolkit's own wrapping cuts paths at the line's end.

#include <functional>
#include <string>
#include <string_view>

namespace qv {

// `text` with line breaks put in so that no line is wider than `width` as
// `measure` says (the lines' blanks at a break are dropped).
std::string break_lines(std::string_view text, float width, const std::function<float(std::string_view)>& measure);

}  // namespace qv
