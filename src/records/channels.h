// The open channels of a run: 5 INPUT, 1 DATA, 2 OUTPUT, 6 the console, and
// the store through which "START" (channel 3) is opened at each use.
#pragma once

#include "records/file_store.h"
#include "records/input_file.h"
#include "records/line_sink.h"

namespace vorn {

// The channels of a run.
struct Channels {
  FileStore* store = nullptr;
  InputFile input;    // 5: INPUT
  InputFile data;     // 1: DATA
  RecordFile output;  // 2: OUTPUT
  Console console;    // 6
};

}  // namespace vorn
