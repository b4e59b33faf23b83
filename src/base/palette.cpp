#include "base/palette.h"

namespace {

constexpr Palette Classic = {{
    0x303030,  // RoleIdle
    0x0000FF,  // RoleKindFm
    0xECA800,  // RoleKindSsg
    0x009CEF,  // RoleKindPcm
    0x00007F,  // RoleMaskedFm
    0x765400,  // RoleMaskedSsg
    0x004E77,  // RoleMaskedPcm
    0x5A5A5A,  // RoleKeyBoxInUse
    0x808080,  // RoleKeyBoxSounding
    0x808080,  // RoleLevelSounding
    0x5A5A5A,  // RoleLevelResting
    0xC8C8C8,  // RolePanMarker
    0x0000FF,  // RolePitchMarker
    0x00FF50,  // RolePitchMarkerAlt
    0xC8C8C8,  // RoleMeterLit
    0x5A5A5A,  // RoleMeterPeak
    0xFFFFFF,  // RoleHistoryKeyOn
    0x808080,  // RoleHistoryDot
    0x000000,  // RoleHistoryErased
    0xC8C8C8,  // RoleProgressMarker
    0x808080,  // RoleLoopLamp
}};

}  // namespace

const Palette& ClassicPalette() { return Classic; }
