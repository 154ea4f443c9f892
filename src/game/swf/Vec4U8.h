#pragma once
#include <cstdint>

// A colour of four bytes: red, green, blue, alpha.
struct Vec4U8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Vec4U8&, const Vec4U8&) = default;
};
