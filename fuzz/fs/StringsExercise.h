#pragma once
// What the strings fuzzer does with one input; the regression tests replay saved inputs through it.
#include "platform/Localize.h"
#include "platform/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// Parses the bytes as a strings file, expands every key of it (the table serving as both the
// strings and the variables) and the input itself as a text, and decodes the input as UTF-8.
inline void exerciseStrings(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    StringTable table;
    parseStrings(text, size, table);

    static char buffer[10000];
    int expanded = 0;
    for (const auto& entry : table) {
        if (++expanded > 64)
            break;
        int position = 0;
        expandText(buffer, position, 10000, "$(" + entry.first + ")", expanded % 2 ? &table : nullptr, table);
        if (position < 0 || position > 10000)
            std::abort();
    }
    int position = 0;
    expandText(buffer, position, 10000, std::string(text, size), &table, table);
    if (position < 0 || position > 10000)
        std::abort();

    // Exactly sized, so that any read past the terminator is caught.
    std::vector<char> terminated(text, text + size);
    terminated.push_back('\0');
    int length = utf8Length(terminated.data());
    int count = 0;
    for (int at = 0; terminated[size_t(at)] != 0; ++count) {
        int before = at;
        utf8Decode(terminated.data(), at);
        if (at <= before || at > int(size))
            std::abort();
    }
    if (count != length)
        std::abort();
}

} // namespace fuzz
