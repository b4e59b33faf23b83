/*
 * Decides what a request asks for and formats replies and log lines, working on plain values
 * without touching a window or another process. PlanCopyData turns the three numbers and bytes of
 * a message into a RequestPlan, which the caller carries out and RequestName can label.
 * PlayFilePath and Utf16ToUtf8 handle the path once its buffer has been read. The functions share
 * no changing state, so their order matters only through the values passed along.
 */
#include "sim/requests.h"

#include <cstdio>

#include "sim/work_image.h"

RequestPlan PlanCopyData(uint32_t dwData, uint32_t cbData, const uint8_t* data) {
  RequestPlan p;
  p.code = dwData;
  // Decoded before any check, so a refused request still carries the sizes, process id and address
  // it was sent with.
  if (cbData >= RequestFrameSize && data) {
    p.frame.bufferSize = GetU32(data);
    p.frame.processId = GetU32(data + 4);
    p.frame.bufferAddress = GetU32(data + 8);
  }
  // No payload means a short command packed into dwData: 0x00080005 is command 5 with argument 8.
  // The command number is not checked here.
  if (cbData == 0) {
    p.action = RequestAction::Short;
    p.command = uint16_t(dwData & 0xFFFF);
    p.argument = uint16_t(dwData >> 16);
    return p;
  }
  // The action set here is provisional; the frame checks below can still turn it into Malformed.
  switch (dwData) {
    case ReqGetVersion: p.expectedSize = 12; p.action = RequestAction::Reply; break;
    case ReqGetWorkLayout: p.expectedSize = 8; p.action = RequestAction::Reply; break;
    case ReqPlayFile: p.expectedSize = PlayFileBufferSize; p.action = RequestAction::Read; break;
    case ReqSetChannelMasks: p.expectedSize = MaskBufferSize; p.action = RequestAction::Read; break;
    default:
      p.action = RequestAction::Malformed;
      p.problem = "unknown request";
      return p;
  }
  const char* problem = nullptr;
  // The first failing check gives the message. Length comes first because the frame fields mean
  // nothing until 12 bytes have arrived. The end of the buffer is summed in 64 bits so it cannot
  // wrap: 512 bytes at 0xFFFFFE00 just fit, at 0xFFFFFF00 they do not.
  if (cbData != RequestFrameSize || !data) problem = "frame is not 12 bytes";
  else if (p.frame.bufferSize != p.expectedSize) problem = "buffer size does not match the request";
  else if (p.frame.processId == 0) problem = "no process id";
  else if (p.frame.bufferAddress == 0) problem = "no buffer address";
  else if (uint64_t(p.frame.bufferAddress) + p.frame.bufferSize > 0x100000000ull)
    problem = "buffer runs past the address space";
  if (problem) {
    p.action = RequestAction::Malformed;
    p.problem = problem;
  }
  return p;
}

namespace {
// RequestName picks from this by position, so the order matters: four framed requests, then
// commands 2 to 5.
const char* const RequestNames[] = {"version", "layout", "playfile", "masks", "play", "stop", "pause", "fade"};
}  // namespace

std::string RequestName(const RequestPlan& plan) {
  if (plan.action == RequestAction::Short) {
    // Command 4 gives index 6, "pause".
    if (plan.command >= 2 && plan.command <= 5) return RequestNames[4 + plan.command - 2];
    return "";
  }
  // A bad frame has no name even when its code is known, so it matches no request named in a
  // switch.
  if (plan.action == RequestAction::Malformed) return "";
  switch (plan.code) {
    case ReqGetVersion: return RequestNames[0];
    case ReqGetWorkLayout: return RequestNames[1];
    case ReqPlayFile: return RequestNames[2];
    case ReqSetChannelMasks: return RequestNames[3];
  }
  return "";
}

bool IsRequestName(const std::string& name) {
  for (const char* n : RequestNames)
    if (name == n) return true;
  return false;
}

std::string RequestNameList() {
  std::string s;
  for (const char* n : RequestNames) s += (s.empty() ? "" : "|") + std::string(n);
  return s;
}

void BuildVersionReply(const uint32_t version[3], uint8_t out[12]) {
  for (int i = 0; i < 3; ++i) PutU32(out + 4 * i, version[i]);
}

void BuildLayoutReply(uint32_t recordsOffset, uint32_t recordCount, uint8_t out[8]) {
  PutU32(out, recordsOffset);
  PutU32(out + 4, recordCount);
}

// On failure path is left untouched and reason is set. The terminator must lie within the buffer,
// so the longest path is 255 units.
bool PlayFilePath(const uint8_t buffer[PlayFileBufferSize], std::u16string* path, std::string* reason) {
  std::u16string s;
  for (uint32_t i = 0; i < PlayFileBufferSize / 2; ++i) {
    char16_t u = char16_t(buffer[2 * i] | (buffer[2 * i + 1] << 8));
    if (u == 0) {
      if (s.empty()) {
        *reason = "empty path";
        return false;
      }
      *path = s;
      return true;
    }
    s.push_back(u);
  }
  *reason = "path has no terminator within 256 units";
  return false;
}

std::string Utf16ToUtf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // Joins a surrogate pair: D83D DE00 becomes 0x1F600, written below as F0 9F 98 80. The extra
    // ++i skips the second half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // U+FFFD takes its place, since UTF-8 has no valid form for a surrogate.
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string RequestLogLine(uint32_t code, uint32_t size, uint32_t pid, uint32_t result) {
  // Four ten-digit numbers and the fixed text need 73 bytes with the terminator, so nothing is cut
  // off.
  char buf[96];
  std::snprintf(buf, sizeof buf, "REQUEST code=%u size=%u pid=%u result=%u", unsigned(code),
                unsigned(size), unsigned(pid), unsigned(result));
  return buf;
}

// Two lowercase digits a byte, high half first: 0x0A is written "0a". With n at 0 just the prefix
// remains.
std::string DataLogLine(const uint8_t* bytes, uint32_t n) {
  static const char hex[] = "0123456789abcdef";
  std::string s = "DATA ";
  for (uint32_t i = 0; i < n; ++i) {
    s.push_back(hex[bytes[i] >> 4]);
    s.push_back(hex[bytes[i] & 15]);
  }
  return s;
}

std::string ShortLogLine(uint16_t command, uint16_t argument, uint32_t result) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "SHORT cmd=%u arg=%u result=%u", unsigned(command), unsigned(argument),
                unsigned(result));
  return buf;
}

namespace {
// Swaps each line-break character for a space, so a CR LF pair leaves two and the length is
// unchanged.
std::string OneLine(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}
}  // namespace

std::string PlayFileLogLine(const std::string& utf8Path) { return "PLAYFILE path=" + OneLine(utf8Path); }

std::string PlayFileFailedLogLine(const std::string& reason) {
  return "PLAYFILE-FAILED reason=" + OneLine(reason);
}

std::string HangLogLine(const std::string& name) { return "HANG request=" + name; }

std::string LateLogLine(const std::string& name, uint32_t ms) {
  return "LATE request=" + name + " ms=" + std::to_string(ms);
}

// ok is 1 when the transfer succeeded after the wait, otherwise 0.
std::string LateDoneLogLine(const std::string& name, bool transferred) {
  return "LATE-DONE request=" + name + " ok=" + (transferred ? "1" : "0");
}

std::string MutexTakenLogLine() { return "MUTEX-TAKEN"; }
