// The built-in song the sim plays when it is given nothing else: eight bars
// of melody, bass, chords, arpeggios and drums over four units, looping.
#pragma once
#include "sim/sequence.h"

Sequence BuildDemoSong();
