// Fuzz target for the command-line tokenizer. Any text, at the program's own
// limits and at smaller ones taken from the input, must split into at most
// `capacity` non-empty zero-ended tokens lying one after another at the start
// of the buffer, never writing past the buffer or the list nor reading past
// the text's zero. The tokens must come from the text in order without
// quotes, a smaller list or buffer must give a prefix of the same split, and
// the tokens, quoted and joined, must split back into themselves. The
// options read from the text must be what the README promises of each, read
// from those tokens: told apart by the first letter after / or - in any case,
// a zoom or delay the options do not know ignored, the theme the rest of the
// last /t token that names one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

constexpr char Guard = '\x5A';
constexpr int GuardBytes = 16;
char* const GuardToken = reinterpret_cast<char*>(uintptr_t(0x5A5A5A5A));

void Require(bool condition) {
  if (!condition) std::abort();
}

// Splits `text` with exact-size heap buffers (so the sanitizer sees any
// overrun) and checks what the tokenizer promises about its outputs.
std::vector<std::string> Split(const std::string& text, int capacity, int bufferSize) {
  std::vector<char*> tokens(size_t(capacity) + GuardBytes, GuardToken);
  std::vector<char> buffer(size_t(bufferSize) + GuardBytes, Guard);
  // A copy of the text exactly as long as its zero, so reading on is caught.
  std::vector<char> input(text.c_str(), text.c_str() + std::strlen(text.c_str()) + 1);
  const int count = TokenizeCommandLine(input.data(), tokens.data(), capacity, buffer.data(), bufferSize);

  Require(count >= 0 && count <= capacity);
  for (size_t i = size_t(capacity); i < tokens.size(); ++i) Require(tokens[i] == GuardToken);
  for (size_t i = size_t(bufferSize); i < buffer.size(); ++i) Require(buffer[i] == Guard);
  std::vector<std::string> out;
  const char* next = buffer.data();
  for (int i = 0; i < count; ++i) {
    Require(tokens[i] == next);  // one after another from the buffer's start
    const size_t length = strnlen(next, size_t(buffer.data() + bufferSize - next));
    Require(length > 0 && next + length < buffer.data() + bufferSize);  // non-empty, zero inside
    out.emplace_back(next, length);
    next += length + 1;
  }
  Require(next - buffer.data() <= bufferSize);
  return out;
}

// Whether `tokens`, concatenated, can be read out of `text` in order.
bool ComesFrom(const std::vector<std::string>& tokens, const std::string& text) {
  size_t at = 0;
  for (const std::string& t : tokens)
    for (char c : t) {
      at = text.find(c, at);
      if (at == std::string::npos) return false;
      ++at;
    }
  return true;
}

bool IsPrefix(const std::string& a, const std::string& b) { return b.compare(0, a.size(), a) == 0; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The decimal number at the start of `s` if it is at most `high`, else -1.
int32_t Number(const std::string& s, int32_t high) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return -1;
  int64_t v = 0;
  for (size_t i = 0; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if ((v = v * 10 + (s[i] - '0')) > high) return -1;
  return int32_t(v);
}

// The options as the README gives them, from the tokens (the program's path first).
StartOptions Promised(const std::vector<std::string>& tokens) {
  StartOptions o{0, false, false, 0, -1, false, {}, false};
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t.size() < 2 || (t[0] != '/' && t[0] != '-')) continue;
    std::string lower;
    for (char c : t) lower += Lower(c);
    if (t[1] == '?' || lower == "--help") {
      o.Help = true;
      continue;
    }
    const int32_t zoom = Number(t.substr(2), 4), delay = Number(t.substr(2), 1000);
    switch (Lower(t[1])) {
      case '3': o.Units = 3; break;
      case '4': o.Units = 4; break;
      case 'c': o.Alternate = true; break;
      case 'h': o.HighSpeed = true; break;
      case 'r': o.Record = true; break;
      case 'z':
        if (zoom >= 1) o.Zoom = zoom;
        break;
      case 'd':
        if (delay >= 0) o.DelayMs = delay;
        break;
      case 't':
        if (t.size() > 2) o.Theme = t.substr(2);
        break;
      default: break;
    }
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text ends at the first zero byte, as the process's command line does.
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

  const std::vector<std::string> tokens = Split(text, CommandLineTokenCapacity, CommandLineBufferSize);
  Require(ComesFrom(tokens, text));
  for (const std::string& t : tokens) Require(t.find('"') == std::string::npos);

  // Smaller limits read the same tokens and stop sooner; only the last one
  // may be cut short.
  if (size >= 2) {
    const int capacity = 1 + data[0] % CommandLineTokenCapacity;
    const int bufferSize = data[1] % (CommandLineBufferSize + 1);
    const std::vector<std::string> fewer = Split(text, capacity, bufferSize);
    Require(fewer.size() <= tokens.size());
    for (size_t i = 0; i < fewer.size(); ++i)
      Require(i + 1 < fewer.size() ? fewer[i] == tokens[i] : IsPrefix(fewer[i], tokens[i]));
    if (bufferSize == CommandLineBufferSize)
      Require(fewer == std::vector<std::string>(tokens.begin(), tokens.begin() + long(fewer.size())));
  }

  // Each token in quotes, joined by spaces or glued together (a closing quote
  // ends a token whatever follows), splits back into the same tokens.
  std::string spaced, glued;
  for (const std::string& t : tokens) {
    spaced += (spaced.empty() ? "\"" : " \t\"") + t + "\"";
    glued += "\"" + t + "\"";
  }
  Require(Split(spaced, CommandLineTokenCapacity, CommandLineBufferSize) == tokens);
  Require(Split(glued, CommandLineTokenCapacity, CommandLineBufferSize) == tokens);

  // The options read from the same text: within their ranges, and each as promised.
  const StartOptions options = ReadStartOptions(text.c_str());
  Require(options.Units == 0 || options.Units == 3 || options.Units == 4);
  Require(options.Zoom == 0 || (options.Zoom >= 1 && options.Zoom <= 4));
  Require(options.DelayMs >= -1 && options.DelayMs <= 1000);
  const StartOptions promised = Promised(tokens);
  Require(options.Units == promised.Units && options.Alternate == promised.Alternate &&
          options.HighSpeed == promised.HighSpeed && options.Zoom == promised.Zoom &&
          options.DelayMs == promised.DelayMs && options.Record == promised.Record &&
          options.Theme == promised.Theme && options.Help == promised.Help);
  return 0;
}
