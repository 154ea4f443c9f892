#pragma once
#include <cstdint>
#include <string>

// The layer-bit registry: each layer name gets a bit in order of first use, 1, 2, 4, ...; a 33rd
// distinct name gets 0.
uint32_t nameBit(const std::string& name);
