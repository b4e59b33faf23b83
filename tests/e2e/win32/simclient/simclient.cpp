// simclient: a small console client of the simulated player, to drive and
// look at it from inside a Wine prefix. One command per run, output on stdout:
//   version                      -> "result=R major=M minor=N revision=V"
//   layout                       -> "result=R offset=O second=S"
//   masks HEX                    SetChannelMasks with 128 bytes (HEX, short input padded with 0)
//   play PATH                    PlayFile with PATH
//   short CMD ARG                a short command -> "result=R"
//   raw CODE CBDATA SIZE         a request with a chosen envelope size and BufferSize
//   header                       the WorkHeader words, one "name=value" each
//   rec SLOT                     kind, number, mask and the record fields of SLOT
//   view                         the size VirtualQuery reports for a view of the area
// Exit code 1 when the window or the mapping is missing.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND Player() { return FindWindowA("KELTRA", nullptr); }

LRESULT Send(uint32_t code, uint32_t cbData, void* buffer, uint32_t size) {
  HWND w = Player();
  if (!w) {
    printf("no window\n");
    exit(1);
  }
  uint32_t frame[3] = {size, GetCurrentProcessId(), uint32_t(reinterpret_cast<uintptr_t>(buffer))};
  COPYDATASTRUCT cds = {code, cbData, cbData ? frame : nullptr};
  return SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Area {
  HANDLE mapping = nullptr;
  const uint8_t* view = nullptr;
  SIZE_T size = 0;
};

Area OpenArea() {
  Area a;
  a.mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "KELTRA_PUBLIC_WORK");
  if (!a.mapping) {
    printf("no mapping\n");
    exit(1);
  }
  a.view = static_cast<const uint8_t*>(MapViewOfFile(a.mapping, FILE_MAP_READ, 0, 0, 0));
  MEMORY_BASIC_INFORMATION mbi = {};
  if (a.view && VirtualQuery(a.view, &mbi, sizeof mbi)) a.size = mbi.RegionSize;
  return a;
}

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Copies `n` bytes at `at` under the player's mutex; false beyond the view.
bool Copy(const Area& a, uint32_t at, void* out, uint32_t n) {
  if (!a.view || uint64_t(at) + n > a.size) return false;
  HANDLE m = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "KELTRA_PUBLIC_WORK_MUTEX");
  DWORD w = m ? WaitForSingleObject(m, 1000) : WAIT_FAILED;
  memcpy(out, a.view + at, n);
  if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) ReleaseMutex(m);
  if (m) CloseHandle(m);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "version") {
    uint32_t r[3] = {};
    LRESULT res = Send(0x100, 12, r, 12);
    printf("result=%ld major=%u minor=%u revision=%u\n", long(res), r[0], r[1], r[2]);
  } else if (cmd == "layout") {
    uint32_t r[2] = {};
    LRESULT res = Send(0x101, 12, r, 8);
    printf("result=%ld offset=%u second=%u\n", long(res), r[0], r[1]);
  } else if (cmd == "masks" && argc >= 3) {
    uint8_t m[128] = {};
    for (size_t i = 0; argv[2][2 * i] && argv[2][2 * i + 1] && i < 128; ++i)
      m[i] = uint8_t(Hex(argv[2][2 * i]) * 16 + Hex(argv[2][2 * i + 1]));
    printf("result=%ld\n", long(Send(0x10010, 12, m, 128)));
  } else if (cmd == "play" && argc >= 3) {
    // The wide command line keeps names the ANSI code page cannot hold.
    wchar_t path[256] = {};
    int wargc = 0;
    LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    if (wargv && wargc >= 3) lstrcpynW(path, wargv[2], 256);
    if (wargv) LocalFree(wargv);
    printf("result=%ld\n", long(Send(0x10001, 12, path, 512)));
  } else if (cmd == "short" && argc >= 4) {
    uint32_t word = uint32_t(strtoul(argv[2], nullptr, 0)) + uint32_t(strtoul(argv[3], nullptr, 0)) * 65536;
    printf("result=%ld\n", long(Send(word, 0, nullptr, 0)));
  } else if (cmd == "raw" && argc >= 5) {
    static uint8_t buffer[1024];
    printf("result=%ld\n", long(Send(uint32_t(strtoul(argv[2], nullptr, 0)), uint32_t(strtoul(argv[3], nullptr, 0)),
                                     buffer, uint32_t(strtoul(argv[4], nullptr, 0)))));
  } else if (cmd == "header") {
    Area a = OpenArea();
    uint8_t h[32];
    if (!Copy(a, 0, h, 32)) return 1;
    const char* names[8] = {"StatusFlags", "ElapsedTime", "Word2", "Word3",
                            "TotalClockCount", "ClockCount", "Tempo", "LoopCount"};
    for (int i = 0; i < 8; ++i) printf("%s=%d\n", names[i], int(U32(h + 4 * i)));
  } else if (cmd == "rec" && argc >= 3) {
    Area a = OpenArea();
    int slot = atoi(argv[2]);
    uint32_t layout[2] = {};
    if (Send(0x101, 12, layout, 8) != 0 || slot < 0 || slot > 63) return 1;
    uint8_t kind, no, mask, r[48];
    if (!Copy(a, 32 + slot, &kind, 1) || !Copy(a, 160 + slot, &no, 1) || !Copy(a, 288 + slot, &mask, 1) ||
        !Copy(a, layout[0] + 48 * slot, r, 48)) {
      printf("out of view\n");
      return 1;
    }
    printf("kind=%u chno=%u mask=%u flags=%u pitch=%d detune=%d bar=%u keyon=%u note=%u tone=%u volume=%u "
           "pan=%u effects=%u,%u,%u,%u\n",
           kind, no, mask, U32(r), int(int16_t(U16(r + 8))), int(int16_t(U16(r + 10))), U16(r + 18), r[20],
           r[21], r[22], r[23], r[24], U16(r + 32), U16(r + 34), U16(r + 36), U16(r + 38));
  } else if (cmd == "view") {
    Area a = OpenArea();
    printf("size=%lu\n", (unsigned long)a.size);
  } else {
    return 2;
  }
  fflush(stdout);
  return 0;
}
