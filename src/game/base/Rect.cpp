/*
 * Streams a rectangle's four edges as labelled text.
 */
#include "base/Rect.h"

#include <ostream>

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "Rect(left " << r.x0 << ", top " << r.y0 << ", right " << r.x1 << ", bottom " << r.y1 << ")";
}
