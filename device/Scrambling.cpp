/*
 * Scrambles and unscrambles 8-byte blocks in place. To encrypt, it swaps byte pairs, XORs bytes
 * 1..6 with the secrecy code, rotates the whole block left by 3 bits and adds a nibble-swapped key
 * byte to each position; to decipher, it undoes these steps in reverse order.
 */
#include "Scrambling.h"
#include <utility>

namespace {
constexpr uint8_t key[8] = {'K', 'a', 'P', 'w', 'o', 'D', 'i', 'v'};

constexpr uint8_t nibbleSwap(uint8_t x) { return uint8_t((x << 4) | (x >> 4)); }

void exchangePairs(uint8_t *b)
{
    std::swap(b[0], b[5]);
    std::swap(b[1], b[4]);
    std::swap(b[2], b[7]);
    std::swap(b[3], b[6]);
}

void mixCode(uint8_t *b, const uint8_t *s)
{
    for (int i = 1; i <= 6; ++i)
        b[i] ^= s[i];
}
}

uint8_t scrambling::checksum(const uint8_t *block)
{
    unsigned sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += block[i];
    return uint8_t(0xFF - (sum & 0xFF));
}

void scrambling::encrypt(uint8_t *b, const uint8_t *s)
{
    exchangePairs(b);
    mixCode(b, s);
    const uint8_t first = b[0];
    // The rotation crosses byte boundaries: each byte keeps its low five bits, shifted up, and
    // takes the top three bits of the next byte; byte 7 wraps round to the saved byte 0.
    for (int i = 0; i < 7; ++i)
        b[i] = uint8_t((b[i] << 3) | (b[i + 1] >> 5));
    b[7] = uint8_t((b[7] << 3) | (first >> 5));
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(b[i] + nibbleSwap(key[i]));
}

void scrambling::decipher(uint8_t *b, const uint8_t *s)
{
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(b[i] - nibbleSwap(key[i]));
    const uint8_t last = b[7];
    for (int i = 7; i > 0; --i)
        b[i] = uint8_t((b[i] >> 3) | ((b[i - 1] & 7) << 5));
    b[0] = uint8_t((b[0] >> 3) | ((last & 7) << 5));
    mixCode(b, s);
    exchangePairs(b);
}

bool scrambling::loadSecrecyCode(uint8_t *secrecyCode, const char *code, int length)
{
    if (length != 6)
        return false;
    for (int k = 0; k < 6; ++k)
        secrecyCode[k + 1] = uint8_t(code[k]);
    return true;
}
