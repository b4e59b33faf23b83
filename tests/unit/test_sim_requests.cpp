/*
 * Checks how an incoming copy-data request is judged, answered, named and logged. PlanCopyData
 * turns the code, the size and the 12-byte envelope into a RequestPlan, whose action says whether
 * to reply, read a buffer, run a short command or refuse. RequestName works from that plan, while
 * the reply builders, the path decoder and the log-line functions are tested directly on their own
 * inputs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sim/requests.h"
#include "sim/work_image.h"

namespace {

struct FrameCase {
  const char* what;
  uint32_t code, cbData, bufferSize, pid, address;
  RequestAction action;
};

TEST(SimRequests, ChecksEveryEnvelopeItIsSent) {
  // The envelope is three little-endian words: buffer size, process id and buffer address. The
  // buffer size must be the one that belongs to the code, so 8 is right for 257 and wrong for 256.
  const FrameCase cases[] = {
      {"version", 256, 12, 12, 42, 0x1000, RequestAction::Reply},
      {"layout", 257, 12, 8, 42, 0x1000, RequestAction::Reply},
      {"play file", 65537, 12, 512, 42, 0x1000, RequestAction::Read},
      {"masks", 65552, 12, 128, 42, 0x1000, RequestAction::Read},
      {"version with the layout's size", 256, 12, 8, 42, 0x1000, RequestAction::Malformed},
      {"masks too short", 65552, 12, 64, 42, 0x1000, RequestAction::Malformed},
      {"path buffer too long", 65537, 12, 4096, 42, 0x1000, RequestAction::Malformed},
      {"envelope too long", 256, 16, 12, 42, 0x1000, RequestAction::Malformed},
      {"envelope too short", 256, 8, 12, 42, 0x1000, RequestAction::Malformed},
      {"no process", 256, 12, 12, 0, 0x1000, RequestAction::Malformed},
      {"no buffer", 257, 12, 8, 42, 0, RequestAction::Malformed},
      {"buffer wraps the address space", 65552, 12, 128, 42, 0xFFFFFFC0, RequestAction::Malformed},
      {"unknown request", 258, 12, 12, 42, 0x1000, RequestAction::Malformed},
      {"short command", 2, 0, 0, 0, 0, RequestAction::Short},
  };
  for (const auto& c : cases) {
    // Sixteen bytes, not twelve, so that the case claiming a 16-byte envelope has real memory
    // behind it.
    uint8_t frame[16] = {};
    PutU32(frame, c.bufferSize);
    PutU32(frame + 4, c.pid);
    PutU32(frame + 8, c.address);
    RequestPlan p = PlanCopyData(c.code, c.cbData, c.cbData ? frame : nullptr);
    EXPECT_EQ(p.action, c.action) << c.what;
    // A problem text must be present exactly when the request is malformed.
    EXPECT_EQ(p.problem.empty(), c.action != RequestAction::Malformed) << c.what;
  }
}

TEST(SimRequests, ShortCommandCarriesItsArgumentInTheHighWord) {
  // The low word is the command and the high word its argument: 5 + 8 * 65536 splits into command
  // 5 and argument 8. No envelope comes with it.
  RequestPlan p = PlanCopyData(5 + 8 * 65536, 0, nullptr);
  ASSERT_EQ(p.action, RequestAction::Short);
  EXPECT_EQ(p.command, 5);
  EXPECT_EQ(p.argument, 8);
}

TEST(SimRequests, RepliesAreLittleEndianWords) {
  const uint32_t version[3] = {7, 9, 'a'};
  uint8_t v[12];
  BuildVersionReply(version, v);
  const uint8_t wantVersion[12] = {7, 0, 0, 0, 9, 0, 0, 0, 97, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(v, wantVersion, 12));
  uint8_t l[8];
  BuildLayoutReply(0x01020304, 64, l);
  const uint8_t wantLayout[8] = {4, 3, 2, 1, 64, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(l, wantLayout, 8));
}

std::vector<uint8_t> PathBuffer(const std::u16string& units) {
  std::vector<uint8_t> b(PlayFileBufferSize, 0xEE);  // bytes after the terminator mean nothing
  // A path buffer holds 256 two-byte units, low byte first; the cap keeps longer input from
  // running past the end.
  for (size_t i = 0; i < units.size() && i < 256; ++i) {
    b[2 * i] = uint8_t(units[i]);
    b[2 * i + 1] = uint8_t(units[i] >> 8);
  }
  return b;
}

TEST(SimRequests, PlayFilePathEndsAtTheFirstZeroUnit) {
  std::u16string path;
  std::string reason;
  auto b = PathBuffer(u"C:\\m\\\u66f2.mid" + std::u16string(1, u'\0'));
  ASSERT_TRUE(PlayFilePath(b.data(), &path, &reason));
  EXPECT_EQ(Utf16ToUtf8(path), "C:\\m\\\xe6\x9b\xb2.mid");

  b = PathBuffer(std::u16string(1, u'\0'));
  EXPECT_FALSE(PlayFilePath(b.data(), &path, &reason));
  EXPECT_EQ(reason, "empty path");

  b = PathBuffer(std::u16string(256, u'a'));  // all 256 units used, no terminator
  EXPECT_FALSE(PlayFilePath(b.data(), &path, &reason));
  // The terminator needs one of the 256 units, so 255 is the longest path accepted.
  b = PathBuffer(std::u16string(255, u'a') + std::u16string(1, u'\0'));
  EXPECT_TRUE(PlayFilePath(b.data(), &path, &reason));
  EXPECT_EQ(path.size(), 255u);
}

TEST(SimRequests, Utf8OfSurrogates) {
  // A surrogate pair joins into one four-byte character. A lone high surrogate becomes U+FFFD,
  // bytes ef bf bd, and the x after it is kept.
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F3B5"), "\xf0\x9f\x8e\xb5");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
}

TEST(SimRequests, LogLinesKeepTheirFixedForm) {
  EXPECT_EQ(RequestLogLine(65552, 128, 1234, 0), "REQUEST code=65552 size=128 pid=1234 result=0");
  const uint8_t bytes[3] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(DataLogLine(bytes, 3), "DATA 00ab7f");
  EXPECT_EQ(ShortLogLine(5, 8, 1), "SHORT cmd=5 arg=8 result=1");
  EXPECT_EQ(PlayFileLogLine("Z:\\a b.mid"), "PLAYFILE path=Z:\\a b.mid");
  // Line breaks inside a value become spaces, one for each character, so a log entry stays on a
  // single line; CR LF therefore leaves two spaces.
  EXPECT_EQ(PlayFileLogLine("x\ny"), "PLAYFILE path=x y");
  EXPECT_EQ(PlayFileFailedLogLine("bad\r\nthing"), "PLAYFILE-FAILED reason=bad  thing");
  EXPECT_EQ(HangLogLine("play"), "HANG request=play");
  EXPECT_EQ(LateLogLine("version", 15000), "LATE request=version ms=15000");
  EXPECT_EQ(LateDoneLogLine("masks", true), "LATE-DONE request=masks ok=1");
  EXPECT_EQ(LateDoneLogLine("layout", false), "LATE-DONE request=layout ok=0");
  EXPECT_EQ(MutexTakenLogLine(), "MUTEX-TAKEN");
}

TEST(SimRequests, NamesTheRequestsASwitchCanPick) {
  struct Case {
    uint32_t dwData, cbData, bufferSize;
    const char* name;
  };
  // The name depends on the whole plan, not on the code alone: 256 is "version" with a 12-byte
  // buffer and has no name with an 8-byte one. The fade case shows that an argument in the high
  // word does not hide the command.
  const Case cases[] = {
      {256, 12, 12, "version"}, {257, 12, 8, "layout"}, {65537, 12, 512, "playfile"},
      {65552, 12, 128, "masks"}, {2, 0, 0, "play"}, {3, 0, 0, "stop"},
      {4, 0, 0, "pause"}, {5 + 8 * 65536, 0, 0, "fade"},
      {1, 0, 0, ""},          // an unknown short command
      {6, 0, 0, ""},
      {256, 12, 8, ""},       // a malformed version request is refused, not misbehaved on
      {258, 12, 12, ""},
  };
  for (const auto& c : cases) {
    uint8_t frame[12] = {};
    PutU32(frame, c.bufferSize);
    PutU32(frame + 4, 42);
    PutU32(frame + 8, 0x1000);
    const std::string name = RequestName(PlanCopyData(c.dwData, c.cbData, c.cbData ? frame : nullptr));
    EXPECT_EQ(name, c.name) << c.dwData;
    // Ties the two functions together: a name RequestName gives must also be one IsRequestName
    // accepts.
    if (*c.name) EXPECT_TRUE(IsRequestName(c.name)) << c.name;
  }
  // Matching is exact, so a different case or a shortened name is refused.
  for (const char* other : {"", "Version", "mask", "short"}) EXPECT_FALSE(IsRequestName(other)) << other;
}

}  // namespace
