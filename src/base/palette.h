// Every colour the display shows, by what it is for: the frames fill and
// dot with these, and the sprite sheets are painted with them, so one table
// says how the whole display looks. Colours are 0x00BBGGRR.
#pragma once
#include <cstdint>

enum ColourRole : uint8_t {
  // Idle and empty widgets: an unused channel's kind bar, the key-on box
  // off, empty level-bar lines, the pan and pitch tracks, cleared meter
  // lines, the progress track, the loop lamp off.
  RoleIdle,
  RoleKindFm,  // kind bar of an FM, SSG, PCM channel
  RoleKindSsg,
  RoleKindPcm,
  RoleMaskedFm,  // the same, masked
  RoleMaskedSsg,
  RoleMaskedPcm,
  RoleKeyBoxInUse,     // key-on box of a channel in use, silent
  RoleKeyBoxSounding,  // key-on box of a sounding channel
  RoleLevelSounding,   // level-bar lines of a sounding channel
  RoleLevelResting,    // level-bar lines of a resting one
  RolePanMarker,
  RolePitchMarker,     // the pitch marker in the normal keyboard colouring
  RolePitchMarkerAlt,  // and in the alternate one (/c)
  RoleMeterLit,        // attack meter lines
  RoleMeterPeak,       // its held peak line
  RoleHistoryKeyOn,    // pitch-history dot of a key-on
  RoleHistoryDot,      // pitch-history dot of a held note
  RoleHistoryErased,   // where a history dot moved away
  RoleProgressMarker,
  RoleLoopLamp,        // lit while the song loops
  ColourRoleCount
};

struct Palette {
  uint32_t Colours[ColourRoleCount];
};

inline uint32_t RoleColour(const Palette& p, ColourRole role) { return p.Colours[role]; }

// The display's own look.
const Palette& ClassicPalette();
