#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"

#include <memory>
#include <vector>

namespace swftes {

// The closed rings of one fill style of a shape, each a list of points in twips.
class SpiderRings : public RefCounted {
public:
    std::vector<Vec2>& addRing()
    {
        m_rings.push_back(std::make_unique<std::vector<Vec2>>());
        return *m_rings.back();
    }
    std::vector<std::unique_ptr<std::vector<Vec2>>> m_rings;
};

} // namespace swftes
