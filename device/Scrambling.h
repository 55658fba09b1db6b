#pragma once
// The reversible scrambling of 8-byte command and reply blocks and the block checksum.
// Plain C++ without Qt: the emulated mouse uses the same code as the device link.
#include <cstdint>

namespace scrambling {

// One's complement of the 8-bit sum of the seven bytes at block.
uint8_t checksum(const uint8_t *block);

// Scramble / unscramble one 8-byte block in place. Only bytes 1..6 of secrecyCode are used.
void encrypt(uint8_t *block, const uint8_t *secrecyCode);
void decipher(uint8_t *block, const uint8_t *secrecyCode);

// Fills bytes 1..6 of an 8-byte secrecy code array from six ASCII characters.
// Returns false (array untouched) unless code is exactly six characters long.
bool loadSecrecyCode(uint8_t *secrecyCode, const char *code, int length);

} // namespace scrambling
