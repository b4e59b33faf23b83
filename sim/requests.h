// Checking what a requester sends the sim's window, the replies it writes back
// and the lines it logs. The Win32 layer does the reading and writing.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t ReqGetVersion = 0x100;
constexpr uint32_t ReqGetWorkLayout = 0x101;
constexpr uint32_t ReqPlayFile = 0x10001;
constexpr uint32_t ReqSetChannelMasks = 0x10010;
constexpr uint32_t RequestFrameSize = 12;
constexpr uint32_t PlayFileBufferSize = 512;
constexpr uint32_t MaskBufferSize = 128;
// The usual non-zero answer; requesters count anything but 0 as a refusal.
constexpr uint32_t ResultRefused = 1;

struct RequestFrame {
  uint32_t bufferSize = 0;
  uint32_t processId = 0;
  uint32_t bufferAddress = 0;
};

enum class RequestAction {
  Short,      // a short command: command/argument
  Reply,      // write `expectedSize` reply bytes into the requester's buffer
  Read,       // read `expectedSize` bytes from the requester's buffer
  Malformed,  // answer ResultRefused, touch nothing
};

struct RequestPlan {
  RequestAction action = RequestAction::Malformed;
  uint32_t code = 0;
  uint16_t command = 0, argument = 0;
  RequestFrame frame;  // as sent, when at least 12 bytes came
  uint32_t expectedSize = 0;
  std::string problem;
};

// `data` holds `cbData` bytes (may be null when cbData is 0).
RequestPlan PlanCopyData(uint32_t dwData, uint32_t cbData, const uint8_t* data);

// The name a test switch uses for a well-formed request or short command:
// version, layout, playfile, masks, play, stop, pause, fade; "" for others.
std::string RequestName(const RequestPlan& plan);
bool IsRequestName(const std::string& name);
std::string RequestNameList();  // "version|layout|..."

void BuildVersionReply(const uint32_t version[3], uint8_t out[12]);
void BuildLayoutReply(uint32_t recordsOffset, uint32_t recordCount, uint8_t out[8]);

// The path of a PlayFile buffer: UTF-16LE up to the first 0 unit within its
// 256 units. False (with a reason) when there is no terminator or no path.
bool PlayFilePath(const uint8_t buffer[PlayFileBufferSize], std::u16string* path, std::string* reason);
std::string Utf16ToUtf8(const std::u16string& s);

std::string RequestLogLine(uint32_t code, uint32_t size, uint32_t pid, uint32_t result);
std::string DataLogLine(const uint8_t* bytes, uint32_t n);
std::string ShortLogLine(uint16_t command, uint16_t argument, uint32_t result);
std::string PlayFileLogLine(const std::string& utf8Path);
// The window thread stops answering at this request.
std::string HangLogLine(const std::string& name);
// Handling of this request starts `ms` late; LateDoneLogLine follows once the
// reply was written (or the buffer read, or the command done) after the wait.
std::string LateLogLine(const std::string& name, uint32_t ms);
std::string LateDoneLogLine(const std::string& name, bool transferred);
// Another process took the mutex in a moment the sim let go of it.
std::string MutexTakenLogLine();
// Newlines in a reason would break the one-line-per-entry log.
std::string PlayFileFailedLogLine(const std::string& reason);
