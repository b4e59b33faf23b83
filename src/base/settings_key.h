// Where the per-user settings live, under HKEY_CURRENT_USER.
#pragma once

inline constexpr char SettingsKeyPath[] = "Software\\Brinmoor\\ZORVANE\\Options";
