#pragma once
// One function per quorvane-bench command; argv[0] is the command's name.
// Each prints one JSON object on standard output and returns the exit status.

int bench_scan(int argc, char** argv);
int bench_copy(int argc, char** argv);
int bench_move(int argc, char** argv);
int bench_users(int argc, char** argv);
