// What a recording captures its sound from.
#pragma once

enum class SoundSource {
  Loopback,  // what the default playback device plays (the default)
  Input,     // the default capture device
  Off,       // no sound: the recording is as it was without sound
};
