#pragma once

// The colour transform of a placement: multipliers in 8.8 fixed point (256 is 1.0) and add terms
// in colour units, each red, green, blue, alpha.
struct SwfColorTransform {
    int m_mult[4] = {256, 256, 256, 256};
    int m_add[4] = {0, 0, 0, 0};
    // The alpha a placement ends up with at full alpha: multiplier plus add term.
    int alphaValue() const { return m_mult[3] + m_add[3]; }
};
