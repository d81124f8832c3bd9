// A fingerprint of many results, for comparing machines: the same bits in the same
// order give the same number (FNV-1a over 64-bit words), on every architecture.
#pragma once

#include <cstdint>
#include <cstring>

class BitsHash {
 public:
  void Add(uint64_t word) {
    for (int i = 0; i < 8; ++i) {
      hash_ ^= (word >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001B3u;
    }
  }
  void Add(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    Add(bits);
  }
  void Add(int32_t i) { Add(static_cast<uint64_t>(static_cast<uint32_t>(i))); }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325u;
};

// Where long double is the x87 extended format (x86), the machine itself can check the
// software arithmetic; elsewhere the fingerprints taken there must come out.
#if defined(__x86_64__) || defined(__i386__)
#define TAVROLIN_X87_LONG_DOUBLE (__LDBL_MANT_DIG__ == 64)
#else
#define TAVROLIN_X87_LONG_DOUBLE 0
#endif
