// The run's options: set by the command line and the stored settings on the
// main thread before any other thread starts; the position again at close.
#pragma once
#include "base/run_options.h"

extern RunOptions Options;
