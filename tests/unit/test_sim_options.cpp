/*
 * Passes argument lists to ParseSimOptions and checks the fields it fills, then tests two helpers,
 * one that reads a version text and one that finds the ready file of a join. Accepted lists each
 * go into a SimOptions of their own, so one parse cannot colour the next. Refused lists sit in a
 * table and must give both a false result and a message.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/options.h"

namespace {

TEST(SimOptions, SwitchesAndTheirValues) {
  SimOptions o;
  std::string error;
  // 4294967000 lies above the signed 32-bit range, so the offset has to be read as unsigned. The
  // 0x prefix is honoured: 0x200 comes out as 512.
  ASSERT_TRUE(ParseSimOptions({"--log", "a.log", "--version", "7.10.b", "--ack", "1", "--records-offset",
                               "4294967000", "--short-mapping", "0x200", "--exit-after", "1500", "--paused",
                               "--hold-mutex", "--no-window", "--refuse-layout", "--ready-file", "r"},
                              &o, &error))
      << error;
  EXPECT_EQ(o.logPath, "a.log");
  EXPECT_EQ(o.version[0], 7u);
  EXPECT_EQ(o.version[1], 10u);
  EXPECT_EQ(o.version[2], uint32_t('b'));
  EXPECT_TRUE(o.ackGiven);
  EXPECT_EQ(o.ack, 1u);
  EXPECT_TRUE(o.recordsOffsetGiven);
  EXPECT_EQ(o.recordsOffset, 4294967000u);
  EXPECT_EQ(o.shortMapping, 512u);
  EXPECT_EQ(o.exitAfterMs, 1500u);
  EXPECT_TRUE(o.paused && o.holdMutex && o.noWindow && o.refuseLayout);
  EXPECT_EQ(o.readyPath, "r");

  // An empty list is valid and leaves the defaults. Later checks use d to show that sound,
  // showWindow and join stay off unless asked for, so d must not be parsed again.
  SimOptions d;
  ASSERT_TRUE(ParseSimOptions({}, &d, &error));
  EXPECT_EQ(d.version[0], 7u);
  EXPECT_NE(d.version[1], 0u);
  EXPECT_FALSE(d.ackGiven);
  EXPECT_TRUE(d.hangOn.empty() && d.lateOn.empty());
  EXPECT_FALSE(d.mutexMinimalRights || d.watchMutex);

  SimOptions m;
  // --late-reply takes two values, a name and then milliseconds. It can stand beside --hang-on
  // here because the two name different things; masks given to both is refused further down.
  ASSERT_TRUE(ParseSimOptions({"--hang-on", "play", "--late-reply", "version", "15000", "--mutex-minimal-rights",
                               "--watch-mutex"},
                              &m, &error))
      << error;
  EXPECT_EQ(m.hangOn, "play");
  EXPECT_EQ(m.lateOn, "version");
  EXPECT_EQ(m.lateMs, 15000u);
  EXPECT_TRUE(m.mutexMinimalRights && m.watchMutex);
  EXPECT_FALSE(m.logNotes);

  SimOptions n;
  ASSERT_TRUE(ParseSimOptions({"--log", "sim.log", "--log-notes", "--sound"}, &n, &error)) << error;
  EXPECT_TRUE(n.logNotes && n.sound && !d.sound);

  SimOptions w;
  ASSERT_TRUE(ParseSimOptions({"--show-window"}, &w, &error)) << error;
  EXPECT_TRUE(w.showWindow && !d.showWindow);

  SimOptions j;
  ASSERT_TRUE(ParseSimOptions({"--join", "--ready-file", "r"}, &j, &error)) << error;
  EXPECT_TRUE(j.join && !d.join);
}

TEST(SimOptions, VersionRevisionIsALetterOrANumber) {
  uint32_t v[3];
  ASSERT_TRUE(ParseVersionText("7.9.a", v));
  // A single letter is stored as its character code, 97 for a, and digits as their number, so both
  // forms share one field.
  EXPECT_EQ(v[2], 97u);
  ASSERT_TRUE(ParseVersionText("6.0.83", v));
  EXPECT_EQ(v[0], 6u);
  EXPECT_EQ(v[1], 0u);
  EXPECT_EQ(v[2], 83u);
  for (const char* bad : {"7.9", "7..a", "x.9.a", "7.9.ab", "7.-1.a", "7.9.a.b"})
    EXPECT_FALSE(ParseVersionText(bad, v)) << bad;
}

TEST(SimOptions, RefusesWhatItCannotMeanOrHonour) {
  // 4294967296 is 2^32, one more than an unsigned 32-bit offset can hold.
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--log"},
      {"--ack", "-1"},
      {"--ack", "one"},
      {"--records-offset", "4294967296"},
      {"--short-mapping", "0"},
      {"--exit-after", ""},
      {"--stopped", "--paused"},
      {"--no-mutex", "--hold-mutex"},
      {"--no-mapping", "--reserve-only"},
      {"--no-window", "--show-window"},
      {"--short-mapping", "100", "--reserve-only"},
      {"--scenario", "a", "--play", "b"},
      {"--hang-on"},
      {"--hang-on", "playback"},
      {"--late-reply", "version"},
      {"--late-reply", "version", "soon"},
      {"--late-reply", "short", "100"},
      {"--hang-on", "masks", "--late-reply", "masks", "100"},
      {"--no-mutex", "--mutex-minimal-rights"},
      {"--no-mutex", "--watch-mutex"},
      {"--hold-mutex", "--watch-mutex"},
      {"--scenario-start", "go"},  // nothing to start
      {"--log-notes"},             // nowhere to log them
      {"--join"},                  // nowhere to tell how it went
      {"--scenario", "a", "--sound"},  // a scenario has no notes to sound
  };
  for (const auto& args : bad) {
    // Fresh for each row, so the message checked below can only come from this row's parse.
    SimOptions o;
    std::string error;
    EXPECT_FALSE(ParseSimOptions(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

// Switches refused with --join still leave the launcher a ready file to
// read the fault from.
TEST(SimOptions, TheReadyFileOfAJoinWhateverTheFault) {
  // The switches may come in either order. The path is empty when --join is absent or when
  // --ready-file ends the list without a value.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--join", "--ready-file", "r.txt", "--bogus"}, "r.txt"},
      {{"--bogus", "--ready-file", "r.txt", "--join"}, "r.txt"},
      {{"--ready-file", "r.txt", "--join", "--play"}, "r.txt"},
      {{"--ready-file", "r.txt", "--bogus"}, ""},  // no launcher waits
      {{"--join", "--ready-file"}, ""},
      {{"--join"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinReadyPath(c.first), c.second) << c.first.back();
}

}  // namespace
