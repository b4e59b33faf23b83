/*
 * Moves the run's options to and from a store reached through function pointers, so the same code
 * serves the registry and a store in memory. Loading settles the unit count first, because the
 * names of the position values are built from it. A value that is absent, of the wrong size or out
 * of range leaves the option as the caller set it, so defaults belong in the RunOptions before the
 * load.
 */
#include "app/settings.h"

#include <cstdio>

#include "gfx/zoom_surface.h"

const char KeyboardUnitsName[] = "KeyboardUnits";
const char PositionXStem[] = "DisplayPositionX";
const char PositionYStem[] = "DisplayPositionY";
const char ZoomName[] = "Zoom";
const char DisplayDelayName[] = "DisplayDelay";
const char LanguageName[] = "Language";
const char ThemeName[] = "Theme";
const char RecordSoundName[] = "RecordSound";

namespace {

// Holds a 16-character stem, up to 11 characters of a 32-bit number and the terminator, 28 in all.
constexpr int NameSize = 40;

}  // namespace

void PositionValueName(const char* stem, int32_t units, char* out, int outSize) {
  std::snprintf(out, static_cast<size_t>(outSize), "%s%d", stem, static_cast<int>(units));
}

// Trailing zero bytes are dropped first, so 'E', 'N', 0 shrinks to two bytes and matches; an empty
// value or "eng" gives Japanese.
Language LanguageFromValue(const uint8_t* data, uint32_t size) {
  while (size > 0 && data[size - 1] == 0) --size;  // REG_SZ keeps its terminator
  auto lower = [](uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  return size == 2 && lower(data[0]) == 'e' && lower(data[1]) == 'n' ? Language::English : Language::Japanese;
}

SoundSource SoundSourceFromText(const std::string& value) {
  std::string word;
  // Only ASCII letters are lowered, and blanks are not trimmed: "Input" matches, " off" falls
  // through to loopback.
  for (char c : value) word += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (word == "input") return SoundSource::Input;
  if (word == "off") return SoundSource::Off;
  return SoundSource::Loopback;
}

bool ReadSettingDword(const SettingsStore& store, const char* name, int32_t* value) {
  uint8_t data[4] = {0, 0, 0, 0};
  uint32_t size = sizeof data;
  // On failure *value stays untouched. The bytes 02 01 00 00 give 258.
  if (!store.ReadValue(store.context, name, data, &size) || size != 4) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
  return true;
}

bool WriteSettingDword(const SettingsStore& store, const char* name, int32_t value) {
  return store.WriteDword(store.context, name, static_cast<uint32_t>(value));
}

void LoadSettingsFrom(const SettingsStore& store, RunOptions* options) {
  int32_t value;
  // Must come before the names below are built: with 2 units accepted, the position is read from
  // DisplayPositionX2 and DisplayPositionY2.
  if (ReadSettingDword(store, KeyboardUnitsName, &value) && value >= 1 && value <= MaxUnits) options->Units = value;
  char name[NameSize];
  PositionValueName(PositionXStem, options->Units, name, NameSize);
  // Each coordinate is taken by itself and without a range check; negative ones are valid on a
  // monitor left of or above the primary.
  if (ReadSettingDword(store, name, &value)) options->Position.x = value;
  PositionValueName(PositionYStem, options->Units, name, NameSize);
  if (ReadSettingDword(store, name, &value)) options->Position.y = value;
  if (!options->ZoomGiven && ReadSettingDword(store, ZoomName, &value) && value >= MinZoom && value <= MaxZoom)
    options->Zoom = value;
  if (!options->DelayGiven && ReadSettingDword(store, DisplayDelayName, &value) && value >= 0 &&
      value <= MaxDisplayDelayMs)
    options->DelayMs = value;
  uint8_t text[16] = {};
  uint32_t size = sizeof text;
  // A value longer than the 16 bytes does not fit, so the read fails and the language stays as it
  // was.
  if (store.ReadValue(store.context, LanguageName, text, &size)) options->TextLanguage = LanguageFromValue(text, size);
  std::string theme;
  if (!options->ThemeGiven && store.ReadText && store.ReadText(store.context, ThemeName, &theme)) options->Theme = theme;
}

// The position is filed under the `units` passed in, not options.Units, so positions stored for
// other counts are left alone.
void SaveSettingsTo(const SettingsStore& store, const RunOptions& options, int32_t units) {
  WriteSettingDword(store, KeyboardUnitsName, units);
  char name[NameSize];
  PositionValueName(PositionXStem, units, name, NameSize);
  WriteSettingDword(store, name, options.Position.x);
  PositionValueName(PositionYStem, units, name, NameSize);
  WriteSettingDword(store, name, options.Position.y);
  if (options.ZoomGiven) WriteSettingDword(store, ZoomName, options.Zoom);
  if (options.DelayGiven) WriteSettingDword(store, DisplayDelayName, options.DelayMs);
  if (options.ThemeGiven && store.WriteText) store.WriteText(store.context, ThemeName, options.Theme);
}

SoundSource LoadRecordSoundFrom(const SettingsStore& store) {
  std::string value;
  if (store.ReadText && store.ReadText(store.context, RecordSoundName, &value)) return SoundSourceFromText(value);
  return SoundSource::Loopback;
}
