/*
 * Turns 32-bit pixels into an 8-bit RGB PNG in memory, and WritePng puts that into a file. A build
 * macro picks the encoder: libpng, or chunks assembled by hand around zlib's compression. Both
 * start from the bytes FilteredRows lays out and use the "up" filter at compression level 6. An
 * empty vector from EncodePng means failure.
 */
#include "png_writer.h"

#include <cstdio>

#ifdef ZORVANE_HAVE_LIBPNG
#include <png.h>
#else
#include <zlib.h>
#endif

namespace {

// Rows of RGB bytes, each after its filter byte. The frames are pixel art:
// "up" (2) turns rows that repeat the one above into zeros.
std::vector<uint8_t> FilteredRows(int width, int height, const uint32_t* pixels, bool withFilterByte) {
  // Only lays out the bytes; the filtering itself comes later, in FilterUp or libpng. Red is the
  // lowest byte of a pixel, so 0x332211 becomes 11 22 33, and the top byte is dropped.
  const size_t stride = 3 * size_t(width);
  std::vector<uint8_t> raw(size_t(height) * (stride + (withFilterByte ? 1 : 0)));
  uint8_t* out = raw.data();
  for (int y = 0; y < height; ++y) {
    // 0 means no filter. It stays on the first row, while FilterUp overwrites it on the others.
    if (withFilterByte) *out++ = 0;
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixels[size_t(y) * size_t(width) + x];
      *out++ = uint8_t(c), *out++ = uint8_t(c >> 8), *out++ = uint8_t(c >> 16);
    }
  }
  return raw;
}

#ifdef ZORVANE_HAVE_LIBPNG

void AppendToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

#else

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// The length field counts the body alone, while the checksum covers type and body, which is why
// `start` is taken after the length is written.
void Chunk(std::vector<uint8_t>& out, const char type[5], const uint8_t* body, size_t size) {
  PutBe32(out, uint32_t(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body, body + size);
  PutBe32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// Filter "up" on every row but the first (which has no row above).
void FilterUp(std::vector<uint8_t>& raw, size_t stride) {
  // Goes from the bottom up so that the row above still holds its raw bytes: a column of 10, 12,
  // 15 becomes 10, 2, 3. Differences wrap modulo 256, as the format expects.
  for (size_t row = raw.size() / (stride + 1); row-- > 1;) {
    uint8_t* line = raw.data() + row * (stride + 1);
    const uint8_t* above = line - (stride + 1);
    line[0] = 2;
    for (size_t i = 1; i <= stride; ++i) line[i] = uint8_t(line[i] - above[i]);
  }
}

#endif

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const uint32_t* pixels) {
  if (width <= 0 || height <= 0) return {};
#ifdef ZORVANE_HAVE_LIBPNG
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  std::vector<uint8_t> raw = FilteredRows(width, height, pixels, false);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[size_t(y)] = raw.data() + size_t(y) * 3 * size_t(width);
  // libpng reports fatal errors by jumping back here. `raw` and `rows` are built before this
  // point, so the jump doesn't skip their construction.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_set_compression_level(png, 6);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
#else
  const size_t stride = 3 * size_t(width);
  std::vector<uint8_t> raw = FilteredRows(width, height, pixels, true);
  FilterUp(raw, stride);
  // This is the worst-case size; compress2 replaces it with the real one, so the IDAT chunk takes
  // `packedSize` and not packed.size().
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, uint32_t(width));
  PutBe32(ihdr, uint32_t(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  Chunk(png, "IHDR", ihdr.data(), ihdr.size());
  Chunk(png, "IDAT", packed.data(), packedSize);
  Chunk(png, "IEND", nullptr, 0);
  return png;
#endif
}

bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels) {
  // Encoding comes before the file is opened, so a failure here leaves an existing file untouched.
  const std::vector<uint8_t> png = EncodePng(width, height, pixels);
  if (png.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose stands first so that the file is closed even after a short write; it can also report a
  // failure to write out buffered data.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}
