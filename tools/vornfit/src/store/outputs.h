// The outputs a user names (-o FILE), held against the files that a vornfit
// directory needs, so that an export, a page or a table never replaces the
// data, the control file or the results that the directory's commands read.
#pragma once

#include <string>
#include <vector>

namespace vornfit {

// Throws ToolError when writing `path` would replace a file of a vornfit
// directory (one that holds an INPUT) that its commands read or write
// (directory_files.h), or one of `inputs`, the files the command reads.
void refuse_needed_file(const std::string& path, const std::vector<std::string>& inputs = {});

}  // namespace vornfit
