/*
 * Turns the command line into a SimOptions. ParseSimOptions reads the switches from left to right
 * into a local, checks combinations only after the last one, so their order does not matter, and
 * fills the caller's struct only if everything passed. The first fault found ends the parse with
 * its message. JoinReadyPath reads the same arguments again by itself, without judging them, for a
 * start that was refused.
 */
#include "sim/options.h"

#include <cerrno>
#include <cstdlib>

#include "sim/requests.h"

namespace {

// Base 0 lets the prefix choose: 16, 0x10 and 020 are the same number. The sign test is needed
// because strtoull accepts a minus and wraps the value round instead of failing.
bool ParseU32(const std::string& s, uint32_t* out) {
  if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  // *end is the first character not used, so 12x fails here, and so does a bare 0x.
  if (errno || *end || v > 0xFFFFFFFFull) return false;
  *out = uint32_t(v);
  return true;
}

}  // namespace

// 7.9.a gives {7, 9, 97} and 7.9.10 gives {7, 9, 10}. An empty part fails in ParseU32, and out is
// written only once all three parts are good.
bool ParseVersionText(const std::string& text, uint32_t out[3]) {
  size_t a = text.find('.');
  if (a == std::string::npos) return false;
  size_t b = text.find('.', a + 1);
  if (b == std::string::npos) return false;
  uint32_t v[3];
  if (!ParseU32(text.substr(0, a), &v[0]) || !ParseU32(text.substr(a + 1, b - a - 1), &v[1]))
    return false;
  std::string rev = text.substr(b + 1);
  if (rev.size() == 1 && ((rev[0] >= 'a' && rev[0] <= 'z') || (rev[0] >= 'A' && rev[0] <= 'Z')))
    v[2] = uint8_t(rev[0]);
  else if (!ParseU32(rev, &v[2]))
    return false;
  for (int i = 0; i < 3; ++i) out[i] = v[i];
  return true;
}

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions* out, std::string* error) {
  SimOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop's own index on, so the value is not read as a switch next. It is taken even
    // if it starts with dashes; an empty one counts as missing. The reference a still names the
    // switch for messages afterwards.
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = a + " needs a value";
        return false;
      }
      *v = args[++i];
      return true;
    };
    auto number = [&](uint32_t* n) {
      std::string v;
      if (!value(&v)) return false;
      if (!ParseU32(v, n)) {
        *error = a + ": not a number: " + v;
        return false;
      }
      return true;
    };
    if (a == "--log") {
      if (!value(&o.logPath)) return false;
    } else if (a == "--scenario") {
      if (!value(&o.scenarioPath)) return false;
    } else if (a == "--ready-file") {
      if (!value(&o.readyPath)) return false;
    } else if (a == "--scenario-start") {
      if (!value(&o.scenarioStartPath)) return false;
    } else if (a == "--play") {
      if (!value(&o.playPath)) return false;
    } else if (a == "--version") {
      std::string v;
      if (!value(&v)) return false;
      if (!ParseVersionText(v, o.version)) {
        *error = "--version wants MAJOR.MINOR.REV, got " + v;
        return false;
      }
    } else if (a == "--refuse-layout") {
      o.refuseLayout = true;
    } else if (a == "--ack") {
      // 0 is a valid answer, so a separate flag records that the switch was given;
      // --records-offset does the same.
      if (!number(&o.ack)) return false;
      o.ackGiven = true;
    } else if (a == "--no-mapping") {
      o.noMapping = true;
    } else if (a == "--no-mutex") {
      o.noMutex = true;
    } else if (a == "--hold-mutex") {
      o.holdMutex = true;
    } else if (a == "--short-mapping") {
      if (!number(&o.shortMapping)) return false;
      // 0 is how the struct says "not given", so asking for it outright is refused instead of
      // being silently ignored.
      if (o.shortMapping == 0) {
        *error = "--short-mapping needs at least 1 byte";
        return false;
      }
    } else if (a == "--records-offset") {
      if (!number(&o.recordsOffset)) return false;
      o.recordsOffsetGiven = true;
    } else if (a == "--exit-after") {
      if (!number(&o.exitAfterMs)) return false;
    } else if (a == "--log-notes") {
      o.logNotes = true;
    } else if (a == "--sound") {
      o.sound = true;
    } else if (a == "--no-window") {
      o.noWindow = true;
    } else if (a == "--show-window") {
      o.showWindow = true;
    } else if (a == "--stopped") {
      o.stopped = true;
    } else if (a == "--paused") {
      o.paused = true;
    } else if (a == "--reserve-only") {
      o.reserveOnly = true;
    } else if (a == "--hang-on" || a == "--late-reply") {
      std::string name;
      if (!value(&name)) return false;
      // Checked while parsing, so a misspelt name fails at the start instead of quietly never
      // matching a request.
      if (!IsRequestName(name)) {
        *error = a + ": no such request: " + name + " (one of " + RequestNameList() + ")";
        return false;
      }
      if (a == "--hang-on") {
        o.hangOn = name;
      } else {
        o.lateOn = name;
        // --late-reply takes two values, as in --late-reply NAME 250. The name is read and checked
        // first, so a bad name is reported before a bad number.
        if (!number(&o.lateMs)) return false;
      }
    } else if (a == "--mutex-minimal-rights") {
      o.mutexMinimalRights = true;
    } else if (a == "--watch-mutex") {
      o.watchMutex = true;
    } else if (a == "--join") {
      o.join = true;
    } else {
      *error = "unknown switch: " + a;
      return false;
    }
  }
  // From here on the rules concern pairs of switches and need the complete set. Where several are
  // broken, the first in this order is the one reported.
  if (o.join && o.readyPath.empty()) {
    *error = "--join needs --ready-file, where it tells how the start went";
    return false;
  }
  if (o.noWindow && o.showWindow) {
    *error = "--no-window leaves no window to show";
    return false;
  }
  if (o.stopped && o.paused) {
    *error = "--stopped and --paused exclude each other";
    return false;
  }
  if (o.noMutex && o.holdMutex) {
    *error = "--no-mutex and --hold-mutex exclude each other";
    return false;
  }
  if (o.noMapping && (o.shortMapping || o.reserveOnly)) {
    *error = "--no-mapping leaves nothing to shorten or reserve";
    return false;
  }
  if (o.shortMapping && o.reserveOnly) {
    *error = "--short-mapping and --reserve-only exclude each other";
    return false;
  }
  // Both names are empty when neither switch is given, so equality alone would refuse a plain
  // start.
  if (!o.hangOn.empty() && o.hangOn == o.lateOn) {
    *error = "--hang-on and --late-reply name the same request";
    return false;
  }
  if (o.noMutex && (o.mutexMinimalRights || o.watchMutex)) {
    *error = "--no-mutex leaves no mutex to restrict or watch";
    return false;
  }
  if (o.holdMutex && o.watchMutex) {
    *error = "--hold-mutex and --watch-mutex exclude each other";
    return false;
  }
  if (o.logNotes && o.logPath.empty()) {
    *error = "--log-notes needs --log";
    return false;
  }
  if (!o.scenarioStartPath.empty() && o.scenarioPath.empty()) {
    *error = "--scenario-start needs --scenario";
    return false;
  }
  if (!o.scenarioPath.empty() && o.sound) {
    *error = "--scenario and --sound exclude each other: a scenario plays no notes";
    return false;
  }
  if (!o.scenarioPath.empty() && !o.playPath.empty()) {
    *error = "--scenario and --play exclude each other";
    return false;
  }
  *out = o;
  return true;
}

// Works on the raw arguments because ParseSimOptions leaves its output unset on failure. As there,
// the last --ready-file wins; without --join the result is empty even if a path was given.
std::string JoinReadyPath(const std::vector<std::string>& args) {
  bool join = false;
  std::string path;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--join") join = true;
    // Steps over the value so that a file called --join is not taken for the switch. A
    // --ready-file at the very end has no value and is passed over.
    if (args[i] == "--ready-file" && i + 1 < args.size()) path = args[++i];
  }
  return join ? path : std::string();
}
