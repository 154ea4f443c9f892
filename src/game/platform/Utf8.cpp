/*
 * Decodes UTF-8 by its lead byte alone: trailingBytes gives the continuation count, utf8Decode
 * sums the bytes six bits apart and subtracts that length's offset, and utf8Length counts
 * characters by decoding each in turn.
 */
#include "platform/Utf8.h"

namespace {

int trailingBytes(unsigned char lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

const unsigned kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

} // namespace

unsigned utf8Decode(const char* text, int& position)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text) + position;
    if (*p == 0)
        return 0;
    int extra = trailingBytes(*p);
    unsigned ch = 0;
    for (int k = 0; k <= extra; ++k) {
        // Position lands on the terminator, so the next call returns 0.
        if (k > 0 && p[k] == 0) {
            position += k;
            return 0xFFFDu;
        }
        ch += p[k];
        if (k < extra)
            ch <<= 6;
    }
    position += extra + 1;
    // For C3 A9: (0xC3 << 6) + 0xA9 = 0x3169, minus 0x3080 gives 0xE9.
    return ch - kOffsets[extra];
}

int utf8Length(const char* text)
{
    int count = 0;
    int position = 0;
    while (text[position] != 0) {
        utf8Decode(text, position);
        ++count;
    }
    return count;
}
