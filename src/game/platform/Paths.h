#pragma once
#include <string>
#include <vector>

// The non-empty pieces of a "/"-separated path, in order.
void splitPath(const std::string& path, std::vector<std::string>& out);
