#include "app/command_line.h"

#include "gfx/zoom_surface.h"

namespace {
bool IsSeparator(unsigned char c) { return c == ' ' || c == '\t'; }

// The decimal number right after an option's letter. What follows the digits
// is ignored, as the other options ignore what follows their letter; no
// digits or a number above `high` make the option count for nothing.
bool OptionNumber(const char* p, int32_t high, int32_t* out) {
  if (*p < '0' || *p > '9') return false;
  int32_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > high) return false;
  }
  *out = v;
  return true;
}
// Letters in either case; other bytes as they are (| 0x20 alone would make
// control bytes into digits and dashes).
unsigned char LowerAscii(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u | 0x20) : u;
}
bool IsLongHelp(const char* t) {
  const char* want = "--help";
  for (; *want; ++t, ++want)
    if (LowerAscii(*t) != static_cast<unsigned char>(*want)) return false;
  return *t == 0;
}
}  // namespace

int TokenizeCommandLine(const char* text, char** tokens, int capacity, char* buffer, int bufferSize) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int count = 0;
  int used = 0;
  while (count < capacity && bufferSize - used >= 2) {
    char* token = buffer + used;
    int length = 0;
    bool quoting = false;
    bool cut = false;
    for (;;) {
      const unsigned char c = *p;
      if (c == 0) break;  // left in place: every later read ends here too
      if (c == '"') {
        ++p;
        if (quoting) break;  // a closing quote ends the token whatever follows
        quoting = true;
        continue;
      }
      if (!quoting && IsSeparator(c)) {
        ++p;
        if (length == 0) continue;
        break;
      }
      if (used + length + 2 > bufferSize) {  // no room for it and the terminator
        cut = true;
        break;
      }
      token[length++] = static_cast<char>(c);
      ++p;
    }
    token[length] = 0;
    if (length == 0) break;
    tokens[count++] = token;
    used += length + 1;
    if (cut) break;
  }
  return count;
}

StartOptions ReadStartOptions(const char* commandLine) {
  char* tokens[CommandLineTokenCapacity];
  char buffer[CommandLineBufferSize];
  const int count = TokenizeCommandLine(commandLine, tokens, CommandLineTokenCapacity, buffer,
                                        CommandLineBufferSize);
  StartOptions options{0, false, false, 0, -1, false, {}, false};
  int32_t n = 0;
  // Token 0 is the program's own path.
  for (int i = 1; i < count; ++i) {
    const char* t = tokens[i];
    if (t[0] != '/' && t[0] != '-') continue;
    // Taken from options that select nothing otherwise; /help stays /h.
    if (t[1] == '?' || IsLongHelp(t)) {
      options.Help = true;
      continue;
    }
    switch (LowerAscii(t[1])) {
      case '3': options.Units = 3; break;
      case '4': options.Units = 4; break;
      case 'c': options.Alternate = true; break;
      case 'h': options.HighSpeed = true; break;
      case 'z':
        if (OptionNumber(t + 2, MaxZoom, &n) && n >= MinZoom) options.Zoom = n;
        break;
      case 'd':
        if (OptionNumber(t + 2, MaxDisplayDelayMs, &n)) options.DelayMs = n;
        break;
      case 'r': options.Record = true; break;
      case 't':
        if (t[2] != 0) options.Theme = t + 2;  // as given: a name or a path
        break;
      default: break;
    }
  }
  return options;
}

void ParseCommandLine(const char* commandLine, RunOptions* out) {
  const StartOptions options = ReadStartOptions(commandLine);
  if (options.Units != 0) out->Units = options.Units;
  if (options.Alternate) out->Alternate = true;
  if (options.HighSpeed) out->HighSpeed = true;
  if (options.Zoom != 0) {
    out->Zoom = options.Zoom;
    out->ZoomGiven = true;
  }
  if (options.DelayMs >= 0) {
    out->DelayMs = options.DelayMs;
    out->DelayGiven = true;
  }
  if (options.Record) out->RecordAtStart = true;
  if (!options.Theme.empty()) {
    out->Theme = options.Theme;
    out->ThemeGiven = true;
  }
}
