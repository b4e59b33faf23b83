// The ButtonImage device bitmap that PlaceButtons puts into every button
// entry: the Win32 build's loaded sheet, null on the host (whose surface
// selects sheets by id).
#pragma once

void* ButtonSheetHandle();
