// Decoding the five built-in sheets (start-up work) and compressing one.
#include <benchmark/benchmark.h>

#include "bz3_encoder.h"
#include "gfx/decoder.h"
#include "gfx/sheets.h"
#include "gfx/surface.h"
#include "sheet_art.h"

static void BM_DecodeAllSheets(benchmark::State& state) {
  const uint8_t* blocks[5];
  uint32_t sizes[5];
  // Sheet numbers index both arrays directly, so the range SheetUnitPanel to SheetSmallGlyphs must
  // stay within 0 to 4. The lookup happens once here, outside the timed loop.
  for (int sheet = SheetUnitPanel; sheet <= SheetSmallGlyphs; ++sheet)
    blocks[sheet] = CompressedSheetBlock(sheet, &sizes[sheet]);
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int sheet = SheetUnitPanel; sheet <= SheetSmallGlyphs; ++sheet) {
      uint32_t decoded = 0;
      int error = 0;
      uint8_t* out = DecodeCompressedImage(blocks[sheet], sizes[sheet], &error, &decoded);
      if (!out) {
        state.SkipWithError("a stored sheet does not decode");
        return;
      }
      // Reading a byte from the middle of the result makes the decoded data count as used; it has
      // to come before the release below.
      benchmark::DoNotOptimize(out[decoded / 2]);
      bytes += decoded;
      ReleaseDecodedImage(out);
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DecodeAllSheets)->Unit(benchmark::kMicrosecond);

static void BM_EncodeSheet(benchmark::State& state) {
  // The sheet is drawn once, untimed. The rate reported counts uncompressed bytes going in, not
  // compressed bytes coming out.
  std::vector<uint8_t> dib = DrawSheetDib(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EncodeCompressedImage(dib).size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dib.size()));
}
BENCHMARK(BM_EncodeSheet)->DenseRange(SheetUnitPanel, SheetSmallGlyphs)->Unit(benchmark::kMillisecond);
