#pragma once
// A command-line program's arguments as UTF-8 text.

#include <string>
#include <vector>

namespace qv {

// argv as UTF-8, the program's name first. On Windows they are read from the
// UTF-16 command line: the narrow argv holds the ANSI code page's reading,
// which turns a Chinese path into question marks.
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace qv
