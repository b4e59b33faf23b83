// The --replay mode of the reference renderer.
#pragma once

// Runs `refrender --replay FILE ...`; returns the exit code.
int RunReplay(int argc, char** argv);
// The text of --help for the replay's other modes.
const char* ReplayUsage();
