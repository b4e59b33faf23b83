// Shared state of the sim's Win32 layer (main, window, publisher).
#pragma once
#include <windows.h>

#include <string>

#include "sim/options.h"
#include "sim/player.h"
#include "sim/scenario.h"

struct SimProcess {
  SimOptions opts;
  CRITICAL_SECTION lock;  // guards player, scenario mode and masks
  PlayerState player;
  bool scenarioMode = false;
  Scenario scenario;
  bool masksGiven = false;  // a scenario shows requested masks once some came
  uint8_t masks[64] = {};
  uint32_t publishedOffset = 0;  // where the records really are
  uint32_t replyOffset = 0;      // what GetWorkLayout answers
  HANDLE mapping = nullptr;
  uint8_t* view = nullptr;
  uint32_t writable = 0;  // bytes of the view the sim may write
  HANDLE mutex = nullptr;
  bool mutexTakenLogged = false;  // publisher thread only
  HWND window = nullptr;
  LARGE_INTEGER start = {}, frequency = {};
};

extern SimProcess Sim;

// One line to the --log file, flushed.
void LogLine(const std::string& line);
uint32_t MsSinceStart();

bool CreateSimWindow(HINSTANCE instance);
bool CreateSharedArea(std::string* error);
bool StartPublisher();

// --sound (sound_win32.cpp): opens the device and starts the output thread.
bool StartSound(std::string* error);
bool SoundRunning();
// A channel's sound from `clockUs` on (microseconds since the sim's start).
void QueueSound(int64_t clockUs, uint8_t slot, uint8_t kind, const VoiceSound& sound);
// Now on timeGetTime's timeline, in microseconds.
uint64_t ClockUs();
