// Every colour the display shows, by what it is for: the frames fill and
// dot with these, and the sprite sheets are painted with them (a shade of
// the sheets is a role scaled or mixed with another), so one table says how
// the whole display looks. Colours are 0x00BBGGRR.
#pragma once
#include <cstdint>

// The roles: the enum's name, the role's name in theme files, its classic
// colour as (red, green, blue). Recordings keep colours in this order: new
// roles go at the end.
#define ZORVANE_COLOUR_ROLES(X)                                   \
  X(Background, "background", 0, 0, 0)                            \
  X(Idle, "idle", 48, 48, 48)                                     \
  X(KindFm, "fm", 255, 0, 0)                                      \
  X(KindSsg, "ssg", 0, 168, 236)                                  \
  X(KindPcm, "pcm", 239, 156, 0)                                  \
  X(MaskedFm, "fm_masked", 127, 0, 0)                             \
  X(MaskedSsg, "ssg_masked", 0, 84, 118)                          \
  X(MaskedPcm, "pcm_masked", 119, 78, 0)                          \
  X(TagFm, "fm_tag", 247, 0, 37)                                  \
  X(TagSsg, "ssg_tag", 17, 163, 232)                              \
  X(TagPcm, "pcm_tag", 235, 154, 40)                              \
  X(KeyBoxInUse, "key_box", 90, 90, 90)                           \
  X(KeyBoxSounding, "key_box_sounding", 128, 128, 128)            \
  X(LevelFm, "fm_level", 128, 128, 128)                           \
  X(LevelSsg, "ssg_level", 128, 128, 128)                         \
  X(LevelPcm, "pcm_level", 128, 128, 128)                         \
  X(LevelResting, "level_resting", 90, 90, 90)                    \
  X(PanMarker, "pan_marker", 200, 200, 200)                       \
  X(PitchMarker, "pitch_marker", 255, 0, 0)                       \
  X(PitchMarkerAlt, "pitch_marker_alt", 80, 255, 0)               \
  X(MeterLit, "meter", 200, 200, 200)                             \
  X(MeterPeak, "meter_peak", 90, 90, 90)                          \
  X(HistoryKeyOn, "history_key_on", 255, 255, 255)                \
  X(HistoryDot, "history", 128, 128, 128)                         \
  X(ProgressMarker, "progress", 200, 200, 200)                    \
  X(LoopLamp, "loop_lamp", 128, 128, 128)                         \
  X(Text, "text", 229, 229, 229)                                  \
  X(TextEdge, "text_edge", 128, 128, 128)                         \
  X(IdleGlyph, "idle_glyph", 51, 51, 51)                          \
  X(SegmentLit, "segment", 217, 217, 217)                         \
  X(SegmentDim, "segment_dim", 51, 51, 51)                        \
  X(Digits, "digits", 255, 255, 255)                              \
  X(DigitsEdge, "digits_edge", 160, 160, 160)                     \
  X(Guide, "guide", 247, 0, 37)                                   \
  X(GuideAlt, "guide_alt", 17, 163, 232)                          \
  X(Key, "key", 198, 198, 198)                                    \
  X(KeyAlt, "key_alt", 171, 171, 155)                             \
  X(KeyUnused, "key_unused", 114, 114, 114)                       \
  X(LitFm, "fm_lit_key", 229, 79, 147)                            \
  X(LitSsg, "ssg_lit_key", 229, 79, 147)                          \
  X(LitPcm, "pcm_lit_key", 229, 79, 147)                          \
  X(LitAltFm, "fm_lit_key_alt", 128, 255, 95)                     \
  X(LitAltSsg, "ssg_lit_key_alt", 128, 255, 95)                   \
  X(LitAltPcm, "pcm_lit_key_alt", 128, 255, 95)                   \
  X(BlackKey, "black_key", 0, 0, 0)                               \
  X(BlackKeyShine, "black_key_shine", 106, 106, 91)               \
  X(Highlight, "highlight", 255, 255, 255)                        \
  X(Knob, "knob", 204, 204, 204)                                  \
  X(KnobIdle, "knob_idle", 61, 61, 61)                            \
  X(KnobDot, "knob_dot", 235, 235, 235)                           \
  X(UnitFrame, "unit_frame", 62, 62, 64)                          \
  X(StatusFrame, "status_frame", 63, 63, 65)                      \
  X(TitleMark, "title_mark", 247, 0, 37)                          \
  X(Hatch, "hatch", 153, 153, 153)                                \
  X(PanScale, "pan_scale", 179, 179, 179)                         \
  X(PanMark, "pan_mark", 247, 0, 37)                              \
  X(MeterScale, "meter_scale", 166, 166, 166)                     \
  X(Logo, "logo", 218, 218, 218)                                  \
  X(LogoRule, "logo_rule", 154, 154, 154)                         \
  X(Watermark, "watermark", 27, 27, 27)                           \
  X(PanelCaption, "panel_caption", 193, 193, 193)                 \
  X(ProgressCaption, "progress_caption", 129, 129, 129)           \
  X(FieldBar, "field_bar", 218, 218, 218)                         \
  X(FieldLabel, "field_label", 230, 230, 230)                     \
  X(ButtonSlot, "button_slot", 36, 36, 36)                        \
  X(ButtonWell, "button_well", 85, 85, 85)                        \
  X(Ring, "ring", 54, 54, 54)                                     \
  X(RingMark, "ring_mark", 217, 217, 217)                         \
  X(AboutFace, "about_button", 27, 65, 51)                        \
  X(AboutFaceLit, "about_button_lit", 64, 176, 135)               \
  X(AboutFacePressed, "about_button_pressed", 44, 116, 90)        \
  X(WindowFace, "window_button", 16, 46, 67)                      \
  X(WindowFaceLit, "window_button_lit", 38, 117, 183)             \
  X(WindowFacePressed, "window_button_pressed", 29, 79, 120)      \
  X(CloseFace, "close_button", 74, 11, 5)                         \
  X(CloseFaceLit, "close_button_lit", 203, 19, 30)                \
  X(CloseFacePressed, "close_button_pressed", 132, 16, 16)        \
  X(ButtonFace, "transport_button", 18, 18, 18)                   \
  X(ButtonInk, "button_ink", 84, 84, 84)                          \
  X(ButtonInkLit, "button_ink_lit", 229, 229, 229)                \
  X(ButtonText, "button_text", 123, 123, 123)                     \
  X(ButtonTextShade, "button_text_shade", 58, 58, 58)             \
  X(ButtonTextLit, "button_text_lit", 228, 228, 228)              \
  X(ButtonGlow, "button_glow", 170, 170, 178)                     \
  X(ButtonStrip, "button_strip", 216, 0, 50)                      \
  X(ButtonDivider, "button_divider", 208, 0, 59)

// The role list becomes consecutive enumerators from 0: RoleBackground is 0, RoleIdle 1,
// RoleKindFm 2. ColourRoleCount follows the last role without a value of its own, so it equals the
// number of roles, and each array sized by it grows when a row joins the list. The uint8_t base
// holds values up to 255, so the list can have at most 255 rows before ColourRoleCount no longer
// fits.
enum ColourRole : uint8_t {
// Uses just the id of a row, pasted onto the prefix Role, but must still take all five arguments
// because the list passes five. The comma in the expansion also parts the last role from
// ColourRoleCount.
#define ZORVANE_ROLE_ENUM(id, name, r, g, b) Role##id,
  // The list macro calls whatever macro it is handed once per row, in order. Reordering rows
  // therefore renumbers the enum and moves the entries of every table built from the list
  // together, but data saved with the old numbers would then be read as other roles.
  ZORVANE_COLOUR_ROLES(ZORVANE_ROLE_ENUM)
#undef ZORVANE_ROLE_ENUM
  ColourRoleCount
};

// A whole look as a plain table that can be copied by assignment, which is how a theme starts from
// another one. A Palette declared without an initialiser holds indeterminate colours, so it has to
// be filled from a complete palette before single roles are changed or read.
struct Palette {
  // Indexed by ColourRole, with red in the lowest byte. The classic KindPcm, (239, 156, 0), is
  // stored as 0x00009CEF.
  uint32_t Colours[ColourRoleCount];
};

// The classic colour of `role`, known at compile time.
constexpr uint32_t ClassicRoleColour(ColourRole role) {
  // Each row is packed as red | green << 8 | blue << 16; the shifts bind tighter than the ors, so
  // no brackets are needed. KindSsg, (0, 168, 236), gives 0 | 0xA800 | 0xEC0000 = 0x00ECA800. The
  // components are widened to uint32_t first, so the arithmetic is unsigned. The helper macro has
  // to be undefined after the table, because palette.cpp defines the same name with a different
  // expansion.
  constexpr uint32_t colours[ColourRoleCount] = {
#define ZORVANE_ROLE_COLOUR(id, name, r, g, b) uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16,
      ZORVANE_COLOUR_ROLES(ZORVANE_ROLE_COLOUR)
#undef ZORVANE_ROLE_COLOUR
  };
  // There is no range check: role must be below ColourRoleCount. In a constant expression an index
  // past the table stops the build, while at run time it would be undefined behaviour.
  return colours[role];
}

// Reads from the palette it is given, so the result follows the theme in use, where
// ClassicRoleColour gives the classic value whatever the theme. The role is not checked:
// ColourRoleCount is itself a value of the enum but lies one past the table. ColourRoleName, by
// contrast, takes any int and answers null outside the range, so it suits loops and numbers that
// come from elsewhere.
inline uint32_t RoleColour(const Palette& p, ColourRole role) { return p.Colours[role]; }

// The display's own look.
const Palette& ClassicPalette();
// The role's name in theme files ("idle", "fm", ...); null past the last.
const char* ColourRoleName(int role);
