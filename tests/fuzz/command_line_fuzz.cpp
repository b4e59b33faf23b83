// Fuzz target for the command-line tokenizer. Any text, at the program's own
// limits and at smaller ones taken from the input, must split into at most
// `capacity` non-empty zero-ended tokens lying one after another at the start
// of the buffer, never writing past the buffer or the list nor reading past
// the text's zero. The tokens must come from the text in order without
// quotes, a smaller list or buffer must give a prefix of the same split, and
// the tokens, quoted and joined, must split back into themselves.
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

  // The options read from the same text are always within their ranges.
  const StartOptions options = ReadStartOptions(text.c_str());
  Require(options.Units == 0 || options.Units == 3 || options.Units == 4);
  return 0;
}
