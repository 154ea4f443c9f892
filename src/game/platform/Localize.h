#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>

// Player-visible text is written with keys between "$(" and ")", replaced before it is shown by
// the values of the current language's strings file "/assets/text/%sStrings.txt".

using StringTable = std::unordered_map<std::string, std::string>;

// The configured "language"; an empty value means "en".
std::string language();

// The strings table, read from the current language's file on the first call and kept.
const StringTable& loadStrings();

// Parses the bytes of a strings file into the table. Lines end at any "\r" or "\n" and are
// trimmed; every "=" not preceded by a backslash ends a key, "\=" is a "=" in the value; the key
// carries over from line to line, and a key that already has a value gets "\n" and the line's
// value appended.
void parseStrings(const char* data, size_t size, StringTable& table);

// The expanded text, at most 10000 characters. The variables (may be null) are looked up before
// the strings table, at every level of the expansion. A name that neither holds expands to
// nothing; it is logged under "strings" with the strings file's path, once per name in a run,
// and the first one is reported (a strings file cut short loses many names at once).
std::string localize(const std::string& text, const StringTable* variables);

// Appends the expansion of the text to the buffer at the position, never at or beyond the limit.
// A backslash emits the next character as it is; "$(name)" emits the expanded value of the name,
// or nothing when neither map has it. A name that refers back to itself expands to nothing at
// the repeat.
void expandText(char* buffer, int& position, int limit, const std::string& text, const StringTable* variables);
// The same over a given strings table, which tells no missing name.
void expandText(char* buffer, int& position, int limit, const std::string& text, const StringTable* variables,
                const StringTable& strings);
