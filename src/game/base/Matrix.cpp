/*
 * Stream output for Vec2 and Vec4, printing components in index order; Vec2's is labelled.
 */
#include "base/Matrix.h"

#include <ostream>

std::ostream& operator<<(std::ostream& os, const Vec2& v)
{
    return os << "Vec2(" << v.m[0] << ", " << v.m[1] << ")";
}

std::ostream& operator<<(std::ostream& os, const Vec4& v)
{
    return os << "(" << v.m[0] << ", " << v.m[1] << ", " << v.m[2] << ", " << v.m[3] << ")";
}
