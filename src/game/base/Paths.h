#pragma once
#include <string>
#include <vector>

// The non-empty pieces of a "/"-separated path, in order.
void splitPath(const std::string& path, std::vector<std::string>& out);

// The non-empty pieces of a text between separators, in order.
std::vector<std::string> splitNonEmpty(const std::string& text, char separator);
