// Writes the stored sheet blocks into a folder, as seeds for the fuzzer.
#include <cstdint>
#include <cstdio>
#include <string>

#include "gfx/sheets.h"
#include "gfx/surface.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (int sheet = SheetUnitPanel; sheet <= SheetSmallGlyphs; ++sheet) {
    uint32_t size = 0;
    const uint8_t* block = CompressedSheetBlock(sheet, &size);
    if (!block) return 1;
    std::string path = std::string(argv[1]) + "/sheet" + std::to_string(sheet) + ".bz3";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(block, 1, size, f) != size || std::fclose(f) != 0) return 1;
  }
  return 0;
}
