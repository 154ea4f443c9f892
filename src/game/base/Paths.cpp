/*
 * Splits text into its non-empty pieces between separators; paths split on slashes.
 */
#include "base/Paths.h"

void splitPath(const std::string& path, std::vector<std::string>& out)
{
    out = splitNonEmpty(path, '/');
}

std::vector<std::string> splitNonEmpty(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Running up to size inclusive also checks the piece after the last separator: "a//b/" yields
    // "a" and "b", and "" yields nothing.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
