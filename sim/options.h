// The sim's command line: the switches that fix its state for tests or make it
// misbehave on purpose. main_win32.cpp and README.md list them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SimOptions {
  std::string logPath;       // --log FILE
  std::string scenarioPath;  // --scenario FILE
  std::string readyPath;     // --ready-file FILE
  std::string scenarioStartPath;  // --scenario-start FILE: the scenario's clock waits for FILE
  uint32_t version[3] = {7, 9, 'a'};  // --version MAJOR.MINOR.REV
  bool refuseLayout = false;  // --refuse-layout
  bool ackGiven = false;      // --ack N
  uint32_t ack = 0;
  bool noMapping = false;     // --no-mapping
  bool noMutex = false;       // --no-mutex
  bool holdMutex = false;     // --hold-mutex
  uint32_t shortMapping = 0;  // --short-mapping BYTES (0: not given)
  bool recordsOffsetGiven = false;  // --records-offset N
  uint32_t recordsOffset = 0;
  uint32_t exitAfterMs = 0;   // --exit-after MS (0: not given)
  bool noWindow = false;      // --no-window
  bool showWindow = false;    // --show-window: a minimised window with a taskbar button
  bool stopped = false;       // --stopped
  bool paused = false;        // --paused
  bool reserveOnly = false;   // --reserve-only
  std::string playPath;       // --play FILE: a song to start with instead of the demo
  std::string hangOn;         // --hang-on NAME: stop answering at that request (RequestName)
  std::string lateOn;         // --late-reply NAME MS: answer that request MS ms late
  uint32_t lateMs = 0;
  bool mutexMinimalRights = false;  // --mutex-minimal-rights
  bool watchMutex = false;          // --watch-mutex
  bool logNotes = false;            // --log-notes: a NOTE line for every key-on
  bool sound = false;               // --sound: play the notes aloud
  bool join = false;                // --join: a launcher's start (try-it.cmd), see main_win32.cpp
};

// Parses argv[1..] (UTF-8). False with a message on an unknown switch, a
// missing or malformed value, or switches that contradict each other.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions* out, std::string* error);
// For switches ParseSimOptions refused: the --ready-file of a --join start,
// wherever the fault, so the launcher hears of it; empty when there is none.
std::string JoinReadyPath(const std::vector<std::string>& args);

// Parses MAJOR.MINOR.REV; REV is a letter (its byte) or a number.
bool ParseVersionText(const std::string& text, uint32_t out[3]);
