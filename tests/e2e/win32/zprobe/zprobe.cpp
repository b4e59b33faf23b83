// zprobe: a small Win32 console program the end-to-end tests run inside the
// test's Wine prefix to look at and poke the running programs from the Windows
// side (windows, message boxes, registry, messages, menu resources).
// One command per run (or a file of them, with batch); output is UTF-8 lines on
// stdout; exit 1 means "not found".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const OptionsKey = "Software\\Brinmoor\\ZORVANE\\Options";

void Out(const std::string& s) {
  std::string line = s + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), (DWORD)line.size(), &written, nullptr);
}

std::string Utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string s(n - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

std::wstring Wide(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(n - 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, &w[0], n);
  return w;
}

long long Num(const char* s) { return strtoll(s, nullptr, 0); }

HWND FindByClass(const char* cls) { return FindWindowA(cls, nullptr); }

int CmdFind(const char* cls) {
  HWND w = FindByClass(cls);
  if (!w) return 1;
  RECT r;
  GetWindowRect(w, &r);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char buf[160];
  snprintf(buf, sizeof buf, "%lu %ld %ld %ld %ld %lu %d", (unsigned long)(UINT_PTR)w, r.left, r.top,
           r.right - r.left, r.bottom - r.top, (unsigned long)pid, IsWindowVisible(w) ? 1 : 0);
  Out(buf);
  return 0;
}

HWND FindDialog(const char* title) { return FindWindowW(L"#32770", Wide(title).c_str()); }

int CmdMsgBox(const char* title, bool pressOk) {
  HWND box = FindDialog(title);
  if (!box) return 1;
  if (pressOk) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
  }
  // The message text is the static control the dialog creates for it; print
  // every static's text so the caller can match it.
  HWND child = nullptr;
  while ((child = FindWindowExW(box, child, L"Static", nullptr)) != nullptr) {
    // As long as the text is: the help box holds a few thousand characters.
    std::vector<wchar_t> text(size_t(GetWindowTextLengthW(child)) + 1);
    if (GetWindowTextW(child, text.data(), int(text.size())) > 0) Out(Utf8(text.data()));
  }
  return 0;
}

int CmdMessage(bool post, const char* cls, const char* msg, const char* wp, const char* lp) {
  HWND w = FindByClass(cls);
  if (!w) return 1;
  UINT m = (UINT)Num(msg);
  WPARAM wParam = (WPARAM)Num(wp);
  LPARAM lParam = (LPARAM)Num(lp);
  if (post) return PostMessageA(w, m, wParam, lParam) ? 0 : 2;
  char buf[64];
  snprintf(buf, sizeof buf, "%ld", (long)SendMessageA(w, m, wParam, lParam));
  Out(buf);
  return 0;
}

// Opens a named mutex with the given access: "ok" or "error <code>".
int CmdOpenMutex(const char* name, const char* access) {
  HANDLE m = OpenMutexA((DWORD)Num(access), FALSE, name);
  char buf[64];
  if (m) snprintf(buf, sizeof buf, "ok");
  else snprintf(buf, sizeof buf, "error %lu", (unsigned long)GetLastError());
  if (m) CloseHandle(m);
  Out(buf);
  return 0;
}

int CmdPlacement(const char* cls) {
  HWND w = FindByClass(cls);
  if (!w) return 1;
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(w, &wp)) return 2;
  char buf[128];
  snprintf(buf, sizeof buf, "%u %ld %ld %ld %ld", wp.showCmd, wp.rcNormalPosition.left,
           wp.rcNormalPosition.top, wp.rcNormalPosition.right, wp.rcNormalPosition.bottom);
  Out(buf);
  return 0;
}

int CmdRegGet(const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, OptionsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 1;
  BYTE data[256];
  DWORD size = sizeof data, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return 1;
  char buf[64];
  if (type == REG_DWORD && size == 4) {
    snprintf(buf, sizeof buf, "%ld", (long)*(LONG*)data);
    Out(buf);
  } else {
    std::string hex = "bytes";
    for (DWORD i = 0; i < size; ++i) {
      snprintf(buf, sizeof buf, " %02x", data[i]);
      hex += buf;
    }
    Out(hex);
  }
  return 0;
}

int RegSet(const char* name, DWORD type, const BYTE* data, DWORD size) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, OptionsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 2;
  LONG rc = RegSetValueExA(key, name, 0, type, data, size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : 2;
}

// A REG_SZ value, stored as UTF-16 so any path survives.
int CmdRegSetText(const char* name, const char* text) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, OptionsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 2;
  const std::wstring n = Wide(name), v = Wide(text);
  LONG rc = RegSetValueExW(key, n.c_str(), 0, REG_SZ, (const BYTE*)v.c_str(), DWORD((v.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : 2;
}

// The title of the first window of the class.
int CmdTitle(const char* cls) {
  HWND w = FindByClass(cls);
  if (!w) return 1;
  wchar_t text[512] = {};
  GetWindowTextW(w, text, 512);
  Out(Utf8(text));
  return 0;
}

int CmdRegSetBytes(const char* name, const char* hex) {
  std::string bytes;
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    char two[3] = {p[0], p[1], 0};
    bytes.push_back((char)strtoul(two, nullptr, 16));
  }
  return RegSet(name, REG_BINARY, (const BYTE*)bytes.data(), (DWORD)bytes.size());
}

int CmdRegDelKey() {
  LONG rc = RegDeleteKeyA(HKEY_CURRENT_USER, OptionsKey);
  return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? 0 : 2;
}

int CmdRegExists() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, OptionsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    Out("absent");
    return 1;
  }
  RegCloseKey(key);
  Out("present");
  return 0;
}

// Dumps a menu resource of a program file: one line per item,
// "<depth> <id> <flags> <text>", flags MF_* of the item.
void DumpMenu(HMENU menu, int depth) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    wchar_t text[512] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 511;
    if (!GetMenuItemInfoW(menu, i, TRUE, &info)) continue;
    char head[96];
    snprintf(head, sizeof head, "%d %u %s%s%s%s ", depth, info.wID,
             (info.fType & MFT_SEPARATOR) ? "separator" : "item", info.hSubMenu ? ",popup" : "",
             (info.fState & MFS_GRAYED) ? ",grayed" : "", (info.fState & MFS_CHECKED) ? ",checked" : "");
    Out(head + Utf8(text));
    if (info.hSubMenu) DumpMenu(info.hSubMenu, depth + 1);
  }
}

int CmdMenuResource(const char* file, const char* id) {
  HMODULE module = LoadLibraryExW(Wide(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 2;
  HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW((WORD)Num(id)));
  if (!menu) return 1;
  DumpMenu(menu, 0);
  DestroyMenu(menu);
  return 0;
}

// The popup menu window now open, if any: "hwnd x y w h".
int CmdPopup() {
  HWND w = nullptr;
  while ((w = FindWindowExA(nullptr, w, "#32768", nullptr)) != nullptr) {
    if (!IsWindowVisible(w)) continue;
    RECT r;
    GetWindowRect(w, &r);
    char buf[96];
    snprintf(buf, sizeof buf, "%lu %ld %ld %ld %ld", (unsigned long)(UINT_PTR)w, r.left, r.top,
             r.right - r.left, r.bottom - r.top);
    Out(buf);
    return 0;
  }
  return 1;
}

// Shows a popup menu of this process at (x, y) until it is dismissed, to be
// compared with another program's: "|" between items, "-" a separator, a
// leading "~" greys an item, a leading ">" makes it a submenu.
int CmdShowMenu(const char* xs, const char* ys, const char* spec) {
  HWND owner = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "zprobe-menu", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HMENU menu = CreatePopupMenu();
  if (!owner || !menu) return 2;
  const std::string all = spec;
  UINT id = 100;
  for (size_t start = 0;;) {
    size_t end = all.find('|', start);
    if (end == std::string::npos) end = all.size();
    std::string item = all.substr(start, end - start);
    if (item == "-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      UINT flags = MF_STRING;
      if (!item.empty() && item[0] == '~') flags |= MF_GRAYED, item.erase(0, 1);
      if (!item.empty() && item[0] == '>') {
        item.erase(0, 1);
        HMENU sub = CreatePopupMenu();
        AppendMenuW(sub, MF_STRING, 1, L"-");
        AppendMenuW(menu, flags | MF_POPUP, (UINT_PTR)sub, Wide(item.c_str()).c_str());
      } else {
        AppendMenuW(menu, flags, id++, Wide(item.c_str()).c_str());
      }
    }
    if (end == all.size()) break;
    start = end + 1;
  }
  SetForegroundWindow(owner);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, (int)Num(xs), (int)Num(ys), 0, owner, nullptr);
  return 0;
}

// The cursor the user sees now (set by the foreground thread), as a handle:
// only comparable with other readings, not with this process's own loads.
int CmdCursor() {
  CURSORINFO info = {};
  info.cbSize = sizeof info;
  if (!GetCursorInfo(&info)) return 2;
  char buf[64];
  snprintf(buf, sizeof buf, "%#lx", (unsigned long)(UINT_PTR)info.hCursor);
  Out(buf);
  return 0;
}

// Invalidates the whole window, background included, so it gets WM_PAINT.
int CmdRedraw(const char* cls) {
  HWND w = FindByClass(cls);
  if (!w) return 1;
  return RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE) ? 0 : 2;
}

int CmdWorkArea() {
  RECT r;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return 2;
  char buf[96];
  snprintf(buf, sizeof buf, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
  Out(buf);
  return 0;
}

int CmdScreen() {
  char buf[64];
  snprintf(buf, sizeof buf, "%d %d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  Out(buf);
  return 0;
}

// Waits up to ms for a window of the class (or, with "gone", for it to vanish).
int CmdWait(const char* cls, const char* ms, bool gone) {
  DWORD limit = (DWORD)Num(ms), start = GetTickCount();
  for (;;) {
    bool present = FindByClass(cls) != nullptr;
    if (present != gone) return gone ? 0 : CmdFind(cls);
    if (GetTickCount() - start > limit) return 1;
    Sleep(50);
  }
}

// Waits up to ms for the class's window to be `width` pixels wide.
int CmdWaitWidth(const char* cls, const char* width, const char* ms) {
  DWORD limit = (DWORD)Num(ms), start = GetTickCount();
  for (;;) {
    HWND w = FindByClass(cls);
    RECT r;
    if (w && GetWindowRect(w, &r) && r.right - r.left == (LONG)Num(width)) return 0;
    if (GetTickCount() - start > limit) return 1;
    Sleep(5);
  }
}

// Waits until the window is shown with nothing left to paint, invalidates it
// whole, erase included, and waits until its owner has painted it; at most ms.
int CmdRepaint(const char* cls, const char* ms) {
  HWND w = FindByClass(cls);
  if (!w) return 1;
  DWORD limit = (DWORD)Num(ms), start = GetTickCount();
  auto settled = [&] { return IsWindowVisible(w) && !GetUpdateRect(w, nullptr, FALSE); };
  while (!settled()) {
    if (GetTickCount() - start > limit) return 1;
    Sleep(5);
  }
  if (!InvalidateRect(w, nullptr, TRUE)) return 2;
  while (!settled()) {
    if (GetTickCount() - start > limit) return 1;
    Sleep(5);
  }
  return 0;
}

// Entries of the system's handle table that belong to `pid`; -1 if the
// table cannot be read. Wine fills this table, while it answers
// GetProcessHandleCount for another process with 0.
long SystemTableHandles(DWORD pid) {
  struct Entry {
    ULONG OwnerPid;
    BYTE ObjectType, Flags;
    USHORT Value;
    PVOID Object;
    ULONG Access;
  };
  typedef LONG(WINAPI * QueryFn)(ULONG, PVOID, ULONG, PULONG);
  QueryFn query = (QueryFn)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
  if (!query) return -1;
  const ULONG SystemHandleInformation = 16;
  const LONG InfoLengthMismatch = (LONG)0xC0000004;
  std::string table(1 << 16, '\0');
  for (;;) {
    ULONG needed = 0;
    LONG status = query(SystemHandleInformation, &table[0], (ULONG)table.size(), &needed);
    if (status == InfoLengthMismatch) {
      table.resize(std::max<size_t>(table.size() * 2, needed + 4096));
      continue;
    }
    if (status != 0) return -1;
    break;
  }
  const ULONG count = *(const ULONG*)table.data();
  const Entry* entries = (const Entry*)(table.data() + sizeof(ULONG_PTR));
  long mine = 0;
  for (ULONG i = 0; i < count; ++i) mine += entries[i].OwnerPid == pid;
  return mine;
}

// "handles table gdi user" of a process: its own handle count, its entries
// in the system handle table, its GDI and its user objects.
int CmdHandles(const char* pid) {
  const DWORD id = (DWORD)Num(pid);
  HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id);
  if (!p) return 1;
  DWORD handles = 0;
  BOOL counted = GetProcessHandleCount(p, &handles);
  DWORD gdi = GetGuiResources(p, GR_GDIOBJECTS), user = GetGuiResources(p, GR_USEROBJECTS);
  CloseHandle(p);
  if (!counted) return 2;
  char buf[128];
  snprintf(buf, sizeof buf, "%lu %ld %lu %lu", (unsigned long)handles, SystemTableHandles(id), (unsigned long)gdi,
           (unsigned long)user);
  Out(buf);
  return 0;
}

int Run(int n, const char* const* a);

// Runs the commands of a file, one per line (words split at blanks), in one
// process, so hundreds of steps cost one start; stops at the first failure.
int CmdBatch(const char* file) {
  FILE* f = fopen(file, "r");
  if (!f) return 2;
  char line[1024];
  int number = 0;
  while (fgets(line, sizeof line, f)) {
    ++number;
    const char* a[8] = {};
    int n = 0;
    for (char* word = strtok(line, " \t\r\n"); word && n < 8; word = strtok(nullptr, " \t\r\n")) a[n++] = word;
    if (n == 0) continue;
    int rc = Run(n, a);
    if (rc != 0) {
      char buf[64];
      snprintf(buf, sizeof buf, "batch line %d: exit %d", number, rc);
      Out(buf);
      fclose(f);
      return rc;
    }
  }
  fclose(f);
  return 0;
}

int Usage() {
  Out("usage: zprobe find CLASS | wait CLASS MS | wait-gone CLASS MS | msgbox TITLE | msgbox-ok TITLE |"
      " post CLASS MSG W L | send CLASS MSG W L | placement CLASS | reg-get NAME | reg-set NAME VALUE |"
      " reg-set-bytes NAME HEX | reg-set-text NAME TEXT | title CLASS | reg-del-key | reg-exists |"
      " menu-resource FILE ID | popup | show-menu X Y SPEC | screen | cursor | redraw CLASS | workarea | open-mutex NAME ACCESS |"
      " wait-width CLASS WIDTH MS | repaint CLASS MS | handles PID | batch FILE");
  return 64;
}

}  // namespace

int main() {
  // Arguments arrive as UTF-16 so Japanese titles survive any code page.
  int argc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string store[8];
  const char* a[8] = {};
  for (int i = 1; i < argc && i < 9; ++i) {
    store[i - 1] = Utf8(wargv[i]);
    a[i - 1] = store[i - 1].c_str();
  }
  return Run(argc - 1, a);
}

namespace {

int Run(int n, const char* const* a) {
  if (n < 1) return Usage();
  std::string cmd = a[0];
  if (cmd == "find" && n == 2) return CmdFind(a[1]);
  if (cmd == "wait" && n == 3) return CmdWait(a[1], a[2], false);
  if (cmd == "wait-gone" && n == 3) return CmdWait(a[1], a[2], true);
  if (cmd == "msgbox" && n == 2) return CmdMsgBox(a[1], false);
  if (cmd == "msgbox-ok" && n == 2) return CmdMsgBox(a[1], true);
  if (cmd == "post" && n == 5) return CmdMessage(true, a[1], a[2], a[3], a[4]);
  if (cmd == "send" && n == 5) return CmdMessage(false, a[1], a[2], a[3], a[4]);
  if (cmd == "placement" && n == 2) return CmdPlacement(a[1]);
  if (cmd == "reg-get" && n == 2) return CmdRegGet(a[1]);
  if (cmd == "reg-set" && n == 3) {
    DWORD v = (DWORD)Num(a[2]);
    return RegSet(a[1], REG_DWORD, (const BYTE*)&v, 4);
  }
  if (cmd == "reg-set-bytes" && n == 3) return CmdRegSetBytes(a[1], a[2]);
  if (cmd == "reg-set-text" && n == 3) return CmdRegSetText(a[1], a[2]);
  if (cmd == "title" && n == 2) return CmdTitle(a[1]);
  if (cmd == "reg-del-key" && n == 1) return CmdRegDelKey();
  if (cmd == "reg-exists" && n == 1) return CmdRegExists();
  if (cmd == "menu-resource" && n == 3) return CmdMenuResource(a[1], a[2]);
  if (cmd == "popup" && n == 1) return CmdPopup();
  if (cmd == "show-menu" && n == 4) return CmdShowMenu(a[1], a[2], a[3]);
  if (cmd == "screen" && n == 1) return CmdScreen();
  if (cmd == "cursor" && n == 1) return CmdCursor();
  if (cmd == "redraw" && n == 2) return CmdRedraw(a[1]);
  if (cmd == "workarea" && n == 1) return CmdWorkArea();
  if (cmd == "open-mutex" && n == 3) return CmdOpenMutex(a[1], a[2]);
  if (cmd == "wait-width" && n == 4) return CmdWaitWidth(a[1], a[2], a[3]);
  if (cmd == "repaint" && n == 3) return CmdRepaint(a[1], a[2]);
  if (cmd == "handles" && n == 2) return CmdHandles(a[1]);
  if (cmd == "batch" && n == 2) return CmdBatch(a[1]);
  return Usage();
}

}  // namespace
