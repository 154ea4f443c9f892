#pragma once
#include "swf/SwfGradientRecord.h"

#include <cstdint>
#include <vector>

// The one texture of SWF art: 1024 x 1024 premultiplied texels, row 0 white for solid fills,
// one row per linear gradient from row 1 on.

// Its GL name, made (all white) when there is none.
uint32_t swfColorTexture();
// Forgets the texture (the GL context that held it is gone) and starts rows at 1 again.
void resetSwfColorTexture();
// The next free gradient row. Past the last row every further gradient shares row 1023.
int takeSwfGradientRow();
// The 1024 premultiplied texels of a gradient row (RGBA bytes).
std::vector<uint8_t> swfGradientTexels(const std::vector<SwfGradientRecord>& records);
// Writes a row of the texture.
void uploadSwfGradientRow(int row, const std::vector<uint8_t>& texels);
