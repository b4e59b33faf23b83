// The per-user settings: unit count and window position per unit count.
#pragma once
#include <cstdint>
#include <string>

#include "base/run_options.h"
#include "base/texts.h"
#include "base/settings_key.h"
#include "record/sound_source.h"

extern const char KeyboardUnitsName[];
extern const char PositionXStem[];
extern const char PositionYStem[];
extern const char ZoomName[];
extern const char DisplayDelayName[];
extern const char LanguageName[];  // REG_SZ, only read
extern const char ThemeName[];     // REG_SZ
extern const char RecordSoundName[];  // REG_SZ, only read

// The stored language's bytes: "en" (any case, with or without its
// terminator) is English; anything else is Japanese.
Language LanguageFromValue(const uint8_t* data, uint32_t size);

// "loopback", "input" or "off" in any case; anything else is the default.
SoundSource SoundSourceFromText(const std::string& value);

// Where the values live; the registry on Win32, memory in tests.
struct SettingsStore {
  void* context;
  // Copies the named value into `data` (room for *size bytes). True when the
  // whole value fit; *size then holds its length.
  bool (*ReadValue)(void* context, const char* name, uint8_t* data, uint32_t* size);
  // Stores a 32-bit number under `name`.
  bool (*WriteDword)(void* context, const char* name, uint32_t value);
  // A text value as UTF-8, and storing one; null where the store has none.
  bool (*ReadText)(void* context, const char* name, std::string* value) = nullptr;
  bool (*WriteText)(void* context, const char* name, const std::string& value) = nullptr;
};

// "%s%d" of stem and unit count, e.g. DisplayPositionX2.
void PositionValueName(const char* stem, int32_t units, char* out, int outSize);

// Present only when the store holds exactly 4 bytes, read as little-endian.
bool ReadSettingDword(const SettingsStore& store, const char* name, int32_t* value);
bool WriteSettingDword(const SettingsStore& store, const char* name, int32_t value);

// The unit count (only 1..4 accepted) and the position for the count in
// force; the zoom (1..4), the display delay (0..1000) and the theme unless
// the command line gave them. Save writes those three only when the command
// line gave them, so a run without them leaves the store as it was.
void LoadSettingsFrom(const SettingsStore& store, RunOptions* options);
void SaveSettingsTo(const SettingsStore& store, const RunOptions& options, int32_t units);
// What recordings capture their sound from, read when each one starts.
SoundSource LoadRecordSoundFrom(const SettingsStore& store);

// The registry store (settings_win32.cpp).
void LoadSettings(RunOptions* options);
void SaveSettings(const RunOptions& options, int32_t units);
SoundSource LoadRecordSound();
