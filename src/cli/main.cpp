// quorvane-cli: the window's scan, moves, move back and repair for scripts
// and administrators.

#include "cli/cli_app.h"
#include "platform/arguments.h"

int main(int argc, char** argv) { return qv::run_cli(qv::utf8_arguments(argc, argv)); }
