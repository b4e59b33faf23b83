/*
 * Backs SettingsStore with the current user's registry key. Each read or write opens the key and
 * closes it again, so no handle outlives a call and the context pointer stays unused.
 */
#include <windows.h>

#include "app/settings.h"

namespace {

bool RegistryRead(void*, const char* name, uint8_t* data, uint32_t* size) {
  HKEY key;
  // Reading needs no more than the right to query values.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD length = *size;
  // On entry length is the buffer's capacity, on success the value's size. A value that does not
  // fit returns an error, so the caller sees it as absent.
  const LONG status = RegQueryValueExA(key, name, nullptr, &type, data, &length);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  *size = length;
  return true;
}

bool RegistryWrite(void*, const char* name, uint32_t value) {
  HKEY key;
  // Creates the key when it does not exist yet, so a first save works.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD data = value;
  const LONG status =
      RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

const SettingsStore RegistryStore{nullptr, RegistryRead, RegistryWrite};

}  // namespace

void LoadSettings(RunOptions* options) { LoadSettingsFrom(RegistryStore, options); }
void SaveSettings(const RunOptions& options, int32_t units) { SaveSettingsTo(RegistryStore, options, units); }
