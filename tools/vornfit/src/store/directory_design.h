// Whether the files of a prepared directory are of one design. INPUT says
// how many raters and categories there are; the data file (DATA or
// patterns.csv), cases.csv and labels.json each hold them too, and a file
// copied in from another directory would have the fit read its data with
// the wrong shape. Commands that read a directory check it before they fit
// or show anything.
#pragma once

#include <string>

#include "store/control_file.h"

namespace vornfit {

// Throws ToolError naming the first file of DIR that disagrees with `c`:
// DATA whose count of numbers is not that of its form (the full table or
// the pattern list) for c's raters and categories, a patterns.csv or
// cases.csv with another number of rater columns, or a labels.json with
// another number of raters or levels, or one of the latent trait beside an
// INPUT of classes or DATA (trait_directory.h). `data` holds the bytes of the data
// file `data_name`. Files that are absent are not checked.
void check_directory_design(const std::string& dir, const ControlFile& c, const std::string& data_name,
                            const std::string& data);

}  // namespace vornfit
