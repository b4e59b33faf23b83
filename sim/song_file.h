// Turning a song file's bytes into a Sequence the player can take.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sequence.h"

// Files larger than this are refused before they are read.
constexpr uint32_t MaxSongFileBytes = 8u << 20;

// False with a reason when the bytes are not a song the sim can play.
bool SequenceFromFile(const std::vector<uint8_t>& bytes, Sequence* out, std::string* reason);
