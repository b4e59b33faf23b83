// What zorvane.exe's exit code tells a script or a launcher: 0 for a normal
// end, and one code for each way start-up can fail.
#pragma once

enum ExitCode : int {
  ExitNormal = 0,           // closed by the user, or a second copy that left the first alone
  ExitPlayerMissing = 1,    // warning 1: no player, no answer or a version not accepted
  ExitPlayerInfo = 2,       // warning 2: the player did not tell where its channel data lies
  ExitSharedMemory = 3,     // warning 3: the player's shared memory cannot be opened
  ExitNoWindowClass = 4,    // the window class cannot be registered (nothing shown)
  ExitNoWindow = 5,         // the main window cannot be created (nothing shown)
  ExitNoDisplayThread = 6,  // the display thread cannot be started
};
