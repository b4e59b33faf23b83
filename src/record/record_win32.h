// Recording on Win32: the files, the writer thread, the window title, and
// the hooks the tick, the paint handling and the window procedure call.
#pragma once
#include <windows.h>

#include <cstdint>

#include "base/run_options.h"
#include "link/work_area.h"

// Posted to the window by a writer thread whose recording failed; wParam
// names the recording.
constexpr UINT RecordFailedMessage = WM_APP + 61;

// The refresh tick, right after its snapshot: hands it to the running
// recording, if any. Never waits.
void RecordTick(uint32_t tickNumber, const WorkSnapshot& snapshot, int units);
// Paint handling: the window is being repainted.
void RecordRepaint();

// Main thread. F9: starts a recording, or stops the running one. A new
// recording's header takes the speed mode, the colouring and the display
// delay from `options`, and the `units` shown now.
void ToggleRecording(HWND window, const RunOptions& options, int32_t units);
bool StartRecording(HWND window, const RunOptions& options, int32_t units);
// RecordFailedMessage: ends that recording and says so in the title.
void OnRecordFailed(HWND window, WPARAM which);
// Shutdown, after the refresh timer stopped: the last block reaches the file.
void EndRecordingAtExit();
