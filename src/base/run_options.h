// What the command line and the stored settings decided for a run. The shell
// fills one before any thread starts; everything else is handed what it needs.
#pragma once
#include <cstdint>
#include <string>

#include "base/geometry.h"
#include "base/texts.h"

// How far behind the player the display may run, in ms.
constexpr int32_t MaxDisplayDelayMs = 1000;

struct RunOptions {
  int32_t Units = 2;            // keyboard units at start, 1..4
  bool Alternate = false;       // /c: the alternate keyboard colouring
  bool HighSpeed = false;       // /h: a frame every 16 ms
  int32_t Zoom = 1;             // every display pixel a Zoom x Zoom block, 1..4
  bool ZoomGiven = false;       // by the command line, which wins over the store
  int32_t DelayMs = 0;          // display delay, 0..MaxDisplayDelayMs
  bool DelayGiven = false;      // by the command line, which wins over the store
  bool RecordAtStart = false;   // /r: record from the first tick
  Point32 Position = {16, 16};  // the window origin, stored per unit count
  Language TextLanguage = Language::Japanese;  // the stored "Language"
  std::string Theme;            // a built-in theme, a theme file's name or its path (UTF-8); empty: classic
  bool ThemeGiven = false;      // by the command line, which wins over the store
};
