/*
 * Builds the classic palette and the table of role names by expanding the role list twice, so both
 * tables keep the order of the ColourRole enum.
 */
#include "base/palette.h"

namespace {

constexpr Palette Classic = {{
#define ZORVANE_ROLE_COLOUR(id, name, r, g, b) ClassicRoleColour(Role##id),
    ZORVANE_COLOUR_ROLES(ZORVANE_ROLE_COLOUR)
#undef ZORVANE_ROLE_COLOUR
}};

const char* const Names[ColourRoleCount] = {
#define ZORVANE_ROLE_NAME(id, name, r, g, b) name,
    ZORVANE_COLOUR_ROLES(ZORVANE_ROLE_NAME)
#undef ZORVANE_ROLE_NAME
};

}  // namespace

const Palette& ClassicPalette() { return Classic; }

const char* ColourRoleName(int role) { return role >= 0 && role < ColourRoleCount ? Names[role] : nullptr; }
