#include "core/NameBit.h"

#include <map>

uint32_t nameBit(const std::string& name)
{
    static std::map<std::string, uint32_t> bits;
    static uint64_t nextBit = 1;
    auto it = bits.find(name);
    if (it != bits.end())
        return it->second;
    uint32_t bit = uint32_t(nextBit);
    bits.emplace(name, bit);
    // Past bit 31 the counter runs out of the word and every later name gets 0.
    nextBit = nextBit < (uint64_t(1) << 32) ? nextBit << 1 : nextBit;
    return bit;
}
