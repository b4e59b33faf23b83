// Optimal-parse LZ77 encoder for the compressed image format.
//
// Matches are found with exact two-byte hash chains inside the 2303-byte
// window, after the distances that served lately; a match is never longer
// than its distance, so the decoder's copies never overlap. Each position
// records the longest match with a near distance (below 256, three control
// bits cheaper) and the longest with any distance; a shortest-path pass over
// exact bit costs then picks the tokens.
#include "bz3_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kWindow = 2303;
constexpr uint32_t kMaxLength = 65820;
constexpr uint32_t kNearLimit = 255;
constexpr int kChainLimit = 1024;
// A match this long is taken at once: parsing inside it gains next to nothing.
constexpr uint32_t kNiceLength = 512;
// Every length up to this is tried at each position; beyond it only the
// longest near and far lengths.
constexpr uint32_t kAllLengths = 64;

class BitWriter {
 public:
  void Bit(int b) {
    if (used_ == 32) Flush();
    word_ |= uint32_t(b & 1) << used_;
    ++used_;
  }
  void BitsMsbFirst(uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) Bit(int(v >> i) & 1);
  }
  void Finish() {
    if (used_ > 0) Flush();
  }
  const std::vector<uint8_t>& Bytes() const { return out_; }

 private:
  void Flush() {
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(word_ >> (8 * i)));
    word_ = 0;
    used_ = 0;
  }
  std::vector<uint8_t> out_;
  uint32_t word_ = 0;
  int used_ = 0;
};

// Control bits a match of `length` spends on its length (including the
// token prefix), and byte-stream bits for its length extension.
uint32_t LengthCost(uint32_t length) {
  if (length <= 4) return length;          // 01, 001, 0001
  if (length <= 12) return 5 + 3;          // 00001 vvv
  if (length <= 28) return 6 + 4;          // 000000 vvvv
  if (length <= 284) return 7 + 8;         // 0000010, byte
  return 8 + 16;                           // 00000110, word
}
uint32_t DistanceCost(uint32_t distance) { return distance <= kNearLimit ? 9 : 12; }

struct MatchInfo {
  uint32_t nearLength = 0, nearDistance = 0;
  uint32_t farLength = 0, farDistance = 0;  // longest with any distance
};

// How far p and q agree from `from` on, up to `cap`; eight bytes a step.
uint32_t ExtendMatch(const uint8_t* p, const uint8_t* q, uint32_t from, uint32_t cap) {
  uint32_t len = from;
  while (len + 8 <= cap) {
    uint64_t a, b;
    std::memcpy(&a, p + len, 8);
    std::memcpy(&b, q + len, 8);
    if (a != b) break;
    len += 8;
  }
  while (len < cap && p[len] == q[len]) ++len;
  return len;
}

// Distances that served recent positions, tried before the chain: pictures
// repeat at a few distances (the rows above).
constexpr int kRecent = 16;

// `run[i]` is the number of equal bytes starting at i: two runs of unequal
// length match exactly as far as the shorter one, so black areas cost one
// step per candidate instead of a byte-by-byte compare.
// Plain pointers keep unoptimised test builds quick.
MatchInfo FindMatches(const uint8_t* data, uint32_t n, const uint32_t* run, const int32_t* chain,
                      const int32_t* head, uint32_t pos, uint32_t recent[kRecent]) {
  MatchInfo m;
  if (pos + 2 > n) return m;
  const uint8_t* p = data + pos;
  uint32_t limit = std::min(n - pos, kMaxLength);
  auto consider = [&](uint32_t distance) {
    // A match can never be longer than its distance.
    uint32_t cap = std::min(limit, distance);
    bool near = distance <= kNearLimit;
    uint32_t need = near ? m.nearLength : m.farLength;
    if (cap <= need) return;
    const uint8_t* q = p - distance;
    // Only a match longer than `need` is of use.
    if (p[need] != q[need] || p[0] != q[0]) return;
    uint32_t rp = run[pos], rq = run[pos - distance];
    uint32_t len = std::min(std::min(rp, rq), cap);
    if (rp == rq && len < cap) {
      if (need > len) {
        if (std::memcmp(p + len, q + len, need - len) != 0) return;
        len = need + 1;  // p[need] == q[need] is known
      }
      len = ExtendMatch(p, q, len, cap);
    }
    if (len < 2) return;
    if (near && len > m.nearLength) m.nearLength = len, m.nearDistance = distance;
    if (len > m.farLength) m.farLength = len, m.farDistance = distance;
  };
  for (int k = 0; k < kRecent; ++k)
    if (recent[k] && recent[k] <= pos && recent[k] <= kWindow) consider(recent[k]);
  uint32_t key = uint32_t(p[0]) | uint32_t(p[1]) << 8;
  int32_t cand = head[key];
  for (int steps = 0; cand >= 0 && steps < kChainLimit && m.farLength < kNiceLength;
       ++steps, cand = chain[cand]) {
    uint32_t distance = pos - uint32_t(cand);
    if (distance > kWindow) break;
    consider(distance);
  }
  for (uint32_t d : {m.nearDistance, m.farDistance}) {
    if (!d) continue;
    int k = 0;
    while (k < kRecent - 1 && recent[k] != d) ++k;
    for (; k > 0; --k) recent[k] = recent[k - 1];
    recent[0] = d;
  }
  return m;
}

void Insert(const uint8_t* data, uint32_t n, int32_t* chain, int32_t* head, uint32_t pos) {
  if (pos + 2 > n) return;
  uint32_t key = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8;
  chain[pos] = head[key];
  head[key] = int32_t(pos);
}

struct Step {
  uint32_t length;    // 1 = literal
  uint32_t distance;
};

void WriteMatch(BitWriter& bits, std::vector<uint8_t>& bytes, uint32_t length,
                uint32_t distance) {
  // Token prefix and in-control length bits.
  if (length == 2) {
    bits.Bit(0), bits.Bit(1);
  } else if (length == 3) {
    bits.Bit(0), bits.Bit(0), bits.Bit(1);
  } else if (length == 4) {
    for (int b : {0, 0, 0, 1}) bits.Bit(b);
  } else if (length <= 12) {
    for (int b : {0, 0, 0, 0, 1}) bits.Bit(b);
    bits.BitsMsbFirst(length - 5, 3);
  } else if (length <= 28) {
    for (int b : {0, 0, 0, 0, 0, 0}) bits.Bit(b);
    bits.BitsMsbFirst(length - 13, 4);
  } else if (length <= 284) {
    for (int b : {0, 0, 0, 0, 0, 1, 0}) bits.Bit(b);
  } else {
    for (int b : {0, 0, 0, 0, 0, 1, 1, 0}) bits.Bit(b);
  }
  // Distance: a byte, then a near bit or three far bits.
  if (distance <= kNearLimit) {
    bytes.push_back(uint8_t(distance));
    bits.Bit(1);
  } else {
    uint32_t rest = distance - 256;
    bytes.push_back(uint8_t(rest & 0xFF));
    uint32_t f = rest >> 8;
    bits.Bit(0);
    bits.Bit(int(f & 1)), bits.Bit(int(f >> 1 & 1)), bits.Bit(int(f >> 2 & 1));
  }
  if (length >= 285) {
    uint32_t v = length - 285;
    bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8));
  } else if (length >= 29) {
    bytes.push_back(uint8_t(length - 29));
  }
}

}  // namespace

std::vector<uint8_t> EncodeCompressedImage(const std::vector<uint8_t>& data, bool magicD) {
  const uint32_t n = uint32_t(data.size());
  std::vector<int32_t> chain(n, -1), head(65536, -1);
  std::vector<uint32_t> run(n);
  for (uint32_t i = n; i-- > 0;) run[i] = i + 1 < n && data[i] == data[i + 1] ? run[i + 1] + 1 : 1;

  // Shortest path over bit costs; price[i] is the cheapest cost of the
  // first i bytes, from[i] the token that ends there.
  const uint64_t kInf = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t> price(size_t(n) + 1, kInf);
  std::vector<Step> from(size_t(n) + 1, Step{0, 0});
  price[0] = 0;
  uint32_t inserted = 0;
  uint32_t recent[kRecent] = {};
  uint64_t* pr = price.data();
  Step* fr = from.data();
  auto relax = [pr, fr](uint32_t at, uint32_t length, uint32_t distance, uint64_t cost) {
    uint64_t c = pr[at] + cost;
    if (c < pr[at + length]) {
      pr[at + length] = c;
      fr[at + length] = Step{length, distance};
    }
  };
  for (uint32_t i = 0; i < n; ++i) {
    for (; inserted < i; ++inserted) Insert(data.data(), n, chain.data(), head.data(), inserted);
    relax(i, 1, 0, 9);
    const MatchInfo m = FindMatches(data.data(), n, run.data(), chain.data(), head.data(), i, recent);
    if (m.farLength >= kNiceLength) {
      relax(i, m.farLength, m.farDistance, LengthCost(m.farLength) + DistanceCost(m.farDistance));
      // Nothing inside the long match is expanded: jump to its end.
      i += m.farLength - 1;
      continue;
    }
    auto tryLength = [&](uint32_t len) {
      if (len < 2) return;
      if (len <= m.nearLength) relax(i, len, m.nearDistance, LengthCost(len) + 9);
      else if (len <= m.farLength) relax(i, len, m.farDistance, LengthCost(len) + 12);
    };
    uint32_t top = std::min(m.farLength, kAllLengths);
    for (uint32_t len = 2; len <= top; ++len) tryLength(len);
    if (m.nearLength > kAllLengths) tryLength(m.nearLength);
    if (m.farLength > kAllLengths) tryLength(m.farLength);
  }

  std::vector<Step> steps;
  for (uint32_t at = n; at > 0; at -= from[at].length) steps.push_back(from[at]);
  std::reverse(steps.begin(), steps.end());

  BitWriter bits;
  std::vector<uint8_t> bytes;
  uint32_t pos = 0;
  for (const Step& s : steps) {
    if (s.length == 1) {
      bits.Bit(1);
      bytes.push_back(data[pos]);
    } else {
      WriteMatch(bits, bytes, s.length, s.distance);
    }
    pos += s.length;
  }
  for (int b : {0, 0, 0, 0, 0, 1, 1, 1}) bits.Bit(b);
  bits.Finish();

  const std::vector<uint8_t>& control = bits.Bytes();
  std::vector<uint8_t> block(16 + control.size() + bytes.size());
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + i] = uint8_t(v >> (8 * i));
  };
  put32(0, magicD ? 0x44335A42u : 0x42335A42u);  // "BZ3D" / "BZ3B"
  put32(4, 0xFFFF8300u);                           // format word, reserved
  put32(8, n);
  put32(12, uint32_t(control.size()));
  if (!control.empty()) std::memcpy(&block[16], control.data(), control.size());
  if (!bytes.empty()) std::memcpy(&block[16 + control.size()], bytes.data(), bytes.size());
  return block;
}
