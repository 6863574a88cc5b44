// Prints the private temporary folder the program would use, or why it
// uses none (exit 1). The second-user test runs it as that user.

#include <fmt/format.h>

#include <cstdio>

#include "platform/platform.h"

int main() {
    auto temp = qv::platform().temp_folder();
    if (!temp) {
        fmt::print("refused: {}\n", temp.error().message());
        return 1;
    }
    fmt::print("{}\n", temp->string());
    return 0;
}
