// Writes the picture fixture: the canvas hash after every frame of the
// display runs, drawn by the frame code on the plain pixel surface. Run it
// only when the picture is meant to change, and say why in the commit.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "scripted_run.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: framehash SOURCE_DIR OUT_FILE\n"
                         "  e.g. build/host/framehash . tests/unit/data/frame_hashes.txt\n");
    return 2;
  }
  static PixelSheet sheets[SheetCount];
  if (!LoadPixelSheets(sheets)) {
    std::fprintf(stderr, "framehash: the built-in sheets do not decode\n");
    return 1;
  }
  std::vector<std::pair<std::string, std::vector<uint32_t>>> runs;
  std::string error;
  for (const ScriptedRun& run : FixtureRuns(argv[1])) {
    runs.push_back({run.name, {}});
    std::vector<uint32_t>& hashes = runs.back().second;
    RunHooks hooks;
    hooks.afterFrame = [&](long, const PixelCanvas&, uint64_t hash) { hashes.push_back(uint32_t(hash)); };
    if (!RunDisplay(run, sheets, hooks, &error)) {
      std::fprintf(stderr, "framehash: %s\n", error.c_str());
      return 1;
    }
  }
  if (!WriteFrameHashes(argv[2], runs, &error)) {
    std::fprintf(stderr, "framehash: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
