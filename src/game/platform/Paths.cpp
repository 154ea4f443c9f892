/*
 * Splits a path at each "/" and drops empty pieces; for example, "/a//b/" gives "a" and "b".
 */
#include "platform/Paths.h"

void splitPath(const std::string& path, std::vector<std::string>& out)
{
    out.clear();
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (i > start)
                out.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
}
