// refrender --replay FILE --video OUT: a video of a recording in one
// command. The frames are drawn by this program (as --raw, in children of
// its own, one per part) and coded by ffmpeg, run as a child process.
#pragma once

// True when the arguments ask for a video.
bool WantsVideo(int argc, char** argv);
// Runs `refrender --replay FILE --video OUT ...`; returns the exit code.
int RunVideo(int argc, char** argv);
// The text of --help for the video.
extern const char VideoUsage[];
