/*
 * Backs the neutral settings code with the registry. Four functions each open the settings key
 * under HKEY_CURRENT_USER, read or write one value and close the key again, so no handle outlives
 * a call; a constant table hands them to that code. Reading fails when the key is missing, while
 * writing creates it.
 */
#include <windows.h>

#include <string>

#include "app/settings.h"
#include "app/text_win32.h"

namespace {

bool RegistryRead(void*, const char* name, uint8_t* data, uint32_t* size) {
  HKEY key;
  // Reading needs no more than the right to query values.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD length = *size;
  // A value longer than the buffer gives an error status, so a cut value is refused and *size
  // changes only on success.
  const LONG status = RegQueryValueExA(key, name, nullptr, &type, data, &length);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  *size = length;
  return true;
}

bool RegistryWrite(void*, const char* name, uint32_t value) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // Stored in the platform's little-endian order, which is how ReadSettingDword puts the four
  // bytes together.
  const DWORD data = value;
  const LONG status =
      RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// A REG_SZ value read as UTF-16, so any name reads right on every code page.
bool RegistryReadText(void*, const char* name, std::string* value) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  const std::wstring wide = WideFromUtf8(name);
  wchar_t text[MAX_PATH + 1] = {};
  // One wchar_t is held back because stored text may lack its terminator: a full read of 520 bytes
  // puts the zero at index 260, the array's last.
  DWORD type = 0, size = sizeof text - sizeof(wchar_t);
  const LONG status = RegQueryValueExW(key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  text[size / sizeof(wchar_t)] = 0;
  *value = Utf8FromWide(text);
  return true;
}

bool RegistryWriteText(void*, const char* name, const std::string& value) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const std::wstring wide = WideFromUtf8(name), text = WideFromUtf8(value);
  // The length is in bytes and counts the terminator: a four-letter name takes (4 + 1) * 2 = 10.
  const LONG status = RegSetValueExW(key, wide.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                     DWORD((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The entries follow the member order of SettingsStore; the null context is ignored by all four
// functions.
const SettingsStore RegistryStore{nullptr, RegistryRead, RegistryWrite, RegistryReadText, RegistryWriteText};

}  // namespace

void LoadSettings(RunOptions* options) { LoadSettingsFrom(RegistryStore, options); }
void SaveSettings(const RunOptions& options, int32_t units) { SaveSettingsTo(RegistryStore, options, units); }
SoundSource LoadRecordSound() { return LoadRecordSoundFrom(RegistryStore); }
