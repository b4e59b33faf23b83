// The start-up options: tokenizing the process's command line and applying
// /3, /4, /c, /h, /r, the zoom /z<1..4>, the display delay /d<ms>, the
// theme /t<name> and the request for help.
#pragma once
#include <cstdint>
#include <string>

#include "base/run_options.h"

constexpr int CommandLineTokenCapacity = 16;
constexpr int CommandLineBufferSize = 260;

// Splits `text` into at most `capacity` zero-ended tokens stored one after
// another in `buffer`; `tokens` receives where each starts. Returns the count.
int TokenizeCommandLine(const char* text, char** tokens, int capacity, char* buffer, int bufferSize);

struct StartOptions {
  int32_t Units;      // 0 when no unit option was given
  bool Alternate;     // alternate keyboard colouring
  bool HighSpeed;
  int32_t Zoom;       // 1..4; 0 when not given
  int32_t DelayMs;    // 0..1000; -1 when not given
  bool Record;        // /r: record the whole session
  std::string Theme;  // /t<name>: empty when not given
  bool Help;          // /?, -? or --help: show the help box and start nothing
};
// The options of a whole command line (program path first), in the order given.
StartOptions ReadStartOptions(const char* commandLine);

// ReadStartOptions, then applied to `out`: what was given replaces what it held.
void ParseCommandLine(const char* commandLine, RunOptions* out);
