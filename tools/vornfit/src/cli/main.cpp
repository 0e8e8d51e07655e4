// vornfit: from a ratings spreadsheet to the best model of the family vorn
// fits, with random restarts fitted in parallel, model comparison, export and
// plots. Every fit is a whole run of the vorn engine.
#include "cli/cli.h"

int main(int argc, char** argv) { return vornfit::run_cli(argc, argv); }
