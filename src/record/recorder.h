// One running recording as the three threads share it: the tick hands each
// snapshot over (never waiting), the main thread asks for repaints to be
// noted, the writer thread turns the queue into the file.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "record/record_format.h"
#include "record/snapshot_queue.h"

// About 16 s of ticks at 32 ms, 8 s at 16 ms: a writer that falls further
// behind than that ends the recording rather than hold the tick up.
constexpr uint32_t RecordQueueCapacity = 512;
// Sound entries come a few a second; the writer drains them every 50 ms.
constexpr uint32_t SoundQueueCapacity = 256;

// The hand-over from the sound capture's thread to the writer: one
// producer, one consumer, no lock, and the capture never waits.
struct SoundQueue {
  SoundEntry Slots[SoundQueueCapacity];
  std::atomic<uint32_t> Head{0};  // next to read; written by the writer
  std::atomic<uint32_t> Tail{0};  // next to fill; written by the capture
  std::atomic<uint32_t> Dropped{0};
};

struct Recording {
  SnapshotQueue Queue;
  SoundQueue Sound;
  RecordWriter Writer;
  std::atomic<bool> RepaintPending{false};
  std::atomic<bool> Overflowed{false};
  int LastUnits = 0;  // tick side: the unit count the file knows
};

// Sets up the queue and writes the header (and the colours, see
// BeginRecording) through `sink`; false if either fails. `withSound`: the
// recording was asked to capture sound, and may take sound entries.
bool StartRecordingTo(Recording* r, RecordSink sink, void* context, const RecordHeader& header,
                      const Palette* colours = nullptr, bool withSound = false);
void FreeRecording(Recording* r);

// Main thread: the window was repainted; noted before the next tick.
void NoteRepaint(Recording* r);

// Tick: hands the tick (after any pending repaint and unit change) to the
// writer. False when the queue was full: the recording then takes nothing
// more and the writer ends it.
bool RecordingTick(Recording* r, uint32_t tick, uint32_t clock, int units, const WorkSnapshot& s);

// The sound capture's thread: hands an entry to the writer. False (and
// counted in Dropped) when the writer is that far behind.
bool PushSoundEntry(Recording* r, const SoundEntry& e);

enum DrainResult {
  DrainIdle,         // the queue is empty for now
  DrainFinished,     // closed, drained, end entry written
  DrainWriteFailed,  // the file could not be written
  DrainOverflowed,   // the tick found the queue full; written up to there
};
// Writer thread: moves every waiting item and sound entry into the file.
DrainResult DrainRecording(Recording* r);


// "zorvane-YYYYMMDD-HHMMSS.zrec" for the local start time; from the second
// attempt on a suffix keeps it apart from a file of the same second
// ("-2", "-3", ...).
std::string RecordFileName(const RecordHeader& startTime, int attempt);
