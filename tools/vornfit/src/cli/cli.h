// The command line of vornfit: the subcommands prepare, fit, compare, export
// and plot. Exit status 0 on success, 1 after an error (one line on
// standard error, naming the file and place), 2 for a command line that
// cannot be read.
#pragma once

namespace vornfit {

int run_cli(int argc, char** argv);

}  // namespace vornfit
