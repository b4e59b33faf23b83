// The command channel to the player: copy-data requests and short commands.
#pragma once
#include <cstdint>
#include <string>

enum LinkCommand : uint32_t {
  LinkGetVersion = 0x100,
  LinkGetWorkLayout = 0x101,
  LinkPlayFile = 0x10001,
  LinkSetChannelMasks = 0x10010,
};
// The player's own commands, sent with SendShortCommand.
enum class ShortCommand : uint16_t { Play = 2, Stop = 3, Pause = 4, Fade = 5 };
constexpr uint16_t FadeArgument = 8;

// What the player's replies told: written by AcceptVersionReply and
// AcceptWorkLayoutReply at start-up, before any thread but the main one
// runs, then handed to the display run, which keeps it.
struct PlayerInfo {
  // GlyphCodes of the small font, ended by 0: "KELTRA 7" + minor + revision.
  uint8_t VersionText[12];
  uint32_t VersionWords[3];
  uint32_t RecordsOffset;
  uint32_t LayoutSecondWord;
};
void BuildVersionText(uint32_t major, uint32_t minor, uint32_t revision, uint8_t out[12]);
// The same text as the status panel shows it, in letters: "KELTRA 709A" for
// 7.9.a. The letter O that stands for a zero digit reads as 0; a code the
// small font has no letter for reads as '?'.
std::string ShownVersionText(uint32_t major, uint32_t minor, uint32_t revision);
bool VersionAccepted(uint32_t major, uint32_t minor);

constexpr uint32_t RequestFrameSize = 12;
constexpr uint32_t VersionReplySize = 12;
constexpr uint32_t WorkLayoutReplySize = 8;
// The 12-byte RequestFrame {size, process id, buffer address}, little-endian.
// False when the address does not fit the frame's 32 bits.
bool BuildRequestFrame(uint32_t size, uint32_t processId, uintptr_t address, uint8_t out[12]);
// The copy-data word of a short command: command low, argument high.
uint32_t ShortCommandWord(uint16_t command, uint16_t argument);
// Keep the reply's words (and build the VersionText); true when the version is accepted.
bool AcceptVersionReply(const uint8_t reply[12], PlayerInfo* player);
void AcceptWorkLayoutReply(const uint8_t reply[8], PlayerInfo* player);

// How long a send waits for the player: a hung player, or any program that
// took the window class and never answers, must not freeze the display.
constexpr uint32_t SendTimeoutMs = 4000;

// Platform part (command_channel_win32.cpp). Each looks the player's window
// up afresh; true exactly when a window was found and it answered 0 within
// SendTimeoutMs. A request's `buffer` travels through a buffer of its own kind
// (request_buffers.h): its bytes are copied there before the send and copied
// back only from an answer in time, so `buffer` may live on the stack.
bool SendRequest(uint32_t code, void* buffer, uint32_t size);
bool SendShortCommand(uint16_t command, uint16_t argument);
bool QueryVersion(PlayerInfo* player);
bool QueryWorkLayout(PlayerInfo* player);
