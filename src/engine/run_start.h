// One call that puts everything the ticks and frames read or write to its
// program-start values for a run: the program's own start-up, the reference
// renderer, the benchmarks and the tests all begin a run through it.
#pragma once
#include <cstdint>

struct DisplayRunStart {
  int32_t Units;   // keyboard units laid out, 1..4
  bool HighSpeed;  // the speed mode's timing values
  bool Alternate;  // the alternate keyboard colouring
};

// The display's caches and running values, the snapshot, the button bar,
// the timing values and the keyboard colouring as a new process has them,
// then `Units` units laid out.
void StartDisplayRun(const DisplayRunStart& start);
