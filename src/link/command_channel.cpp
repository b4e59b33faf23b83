/*
 * Packs and unpacks the bytes exchanged with the player, without sending anything itself. Requests
 * are built from little-endian words, and replies are decoded into a PlayerInfo owned by the
 * caller. A version reply is stored and turned into glyph text before it is judged, so the text is
 * there even for a refused version. ShownVersionText runs the same glyph builder and translates
 * its output, which keeps both forms in step.
 */
#include "link/command_channel.h"

namespace {
constexpr uint8_t GlyphSpace = 10;
constexpr uint8_t GlyphLetterO = 28;  // stands for a zero digit: glyph 0 ends the text
constexpr uint8_t PlayerNameGlyphs[6] = {24, 18, 25, 33, 31, 14};

uint32_t Word(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void PutWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
}  // namespace

// For 7.9.a the codes after the name and the space are 7, 28, 9 and 14: the tens digit 0 becomes
// the letter O, and 'a' is 97 - 83 = 14.
void BuildVersionText(uint32_t major, uint32_t minor, uint32_t revision, uint8_t out[12]) {
  for (int i = 0; i < 6; ++i) out[i] = PlayerNameGlyphs[i];
  out[6] = GlyphSpace;
  out[7] = static_cast<uint8_t>(major);
  const uint32_t m = minor & 0xFF;
  const uint8_t tens = static_cast<uint8_t>(m / 10);
  const uint8_t units = static_cast<uint8_t>(m % 10);
  out[8] = tens != 0 ? tens : GlyphLetterO;
  out[9] = units != 0 ? units : GlyphLetterO;
  out[10] = static_cast<uint8_t>((revision & 0xFF) - 83);  // 'a'..'z' -> glyphs of 'A'..'Z'
  out[11] = 0;
}

std::string ShownVersionText(uint32_t major, uint32_t minor, uint32_t revision) {
  uint8_t text[12];
  BuildVersionText(major, minor, revision, text);
  static const char Signs[] = "0123456789 +-o";  // glyphs 0..13; the capitals follow
  constexpr uint8_t FirstCapital = 14, Capitals = 26;
  std::string out;
  for (int i = 0; i < 12 && text[i] != 0; ++i) {
    const uint8_t g = text[i];
    // Only the two minor digits use the letter O for zero; a revision of 'o' also gives glyph 28
    // and must stay a capital O.
    if ((i == 8 || i == 9) && g == GlyphLetterO) out += '0';
    else if (g < FirstCapital) out += Signs[g];
    else if (g < FirstCapital + Capitals) out += static_cast<char>('A' + (g - FirstCapital));
    else out += '?';
  }
  return out;
}

bool VersionAccepted(uint32_t major, uint32_t minor) { return major == 7 && minor != 0; }

bool BuildRequestFrame(uint32_t size, uint32_t processId, uintptr_t address, uint8_t out[12]) {
  // Narrowing and widening again changes an address above 32 bits, so it is refused before
  // anything is written to `out`.
  if (static_cast<uintptr_t>(static_cast<uint32_t>(address)) != address) return false;
  PutWord(out, size);
  PutWord(out + 4, processId);
  PutWord(out + 8, static_cast<uint32_t>(address));
  return true;
}

uint32_t ShortCommandWord(uint16_t command, uint16_t argument) {
  // Fade (5) with argument 8 gives 0x00080005.
  return static_cast<uint32_t>(command) | static_cast<uint32_t>(argument) << 16;
}

bool AcceptVersionReply(const uint8_t reply[12], PlayerInfo* player) {
  uint32_t* words = player->VersionWords;
  for (int i = 0; i < 3; ++i) words[i] = Word(reply + 4 * i);
  BuildVersionText(words[0], words[1], words[2], player->VersionText);
  return VersionAccepted(words[0], words[1]);
}

void AcceptWorkLayoutReply(const uint8_t reply[8], PlayerInfo* player) {
  player->RecordsOffset = Word(reply);
  player->LayoutSecondWord = Word(reply + 4);
}
