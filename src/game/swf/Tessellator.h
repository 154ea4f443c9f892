#pragma once
#include "base/Matrix.h"
#include "swf/SpiderRings.h"
#include "swf/SwfShape.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

class Swf;

namespace swftes {

struct IntPoint {
    int x = 0, y = 0;
    friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

// A float point as a map key: its two bit patterns.
struct PointKey {
    uint32_t x = 0, y = 0;
    explicit PointKey(const Vec2& p)
    {
        std::memcpy(&x, &p.m[0], 4);
        std::memcpy(&y, &p.m[1], 4);
    }
    friend bool operator==(const PointKey&, const PointKey&) = default;
};

// The two 32-bit words of a key, hashed FNV style.
struct PointHash {
    static size_t mix(uint32_t a, uint32_t b)
    {
        uint32_t h = 2166136261u;
        h = (h * 16777619u) ^ a;
        h = (h * 16777619u) ^ b;
        return h;
    }
    size_t operator()(const IntPoint& p) const { return mix(uint32_t(p.x), uint32_t(p.y)); }
    size_t operator()(const PointKey& p) const { return mix(p.x, p.y); }
};

// A flattened segment of a path, running with its fill style on one side; its points live in
// the block arena.
struct Edge {
    Vec2* points = nullptr;
    int count = 0;
    const Vec2& first() const { return points[0]; }
    const Vec2& last() const { return points[count - 1]; }
};

// The tessellation of one shape's fills into a vertex array and one triangle list per fill
// style: edges are flattened and filed per style, chained into closed rings, thinned to the
// detail the shape's largest draw scale shows, and handed to GLU's tessellator.
class Tessellator {
public:
    Tessellator(Swf* owner, SwfShape* shape);
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    void buildEdges();
    void triangulate();

    // Thinning looks at most this many points between two kept ones: a point whose run of
    // dropped points has reached it stays, so a long straight run costs linear time.
    static constexpr int thinRunCap = 1024;

    Swf* m_owner;
    SwfShape* m_shape;
    std::vector<std::unordered_map<IntPoint, std::vector<Edge*>, PointHash>> m_edgeMaps;
    std::vector<StrongPtr<SpiderRings>> m_rings;
    bool m_failed = false;

private:
    void traceRing(size_t style, IntPoint start, std::vector<Edge*>& out);
    void thinRing(const std::vector<Vec2>& ring);
    int vertexIndex(const Vec2& p);
    void addTriangle(int a, int b, int c);

    static void beginCallback(unsigned type, void* self);
    static void vertexCallback(void* vertex, void* self);
    static void endCallback(void* self);
    static void combineCallback(double coords[3], void* neighbours[4], float weights[4], void** out, void* self);

    std::unordered_map<PointKey, int, PointHash> m_vertexMap;
    std::unordered_map<PointKey, int, PointHash> m_useCounts;
    unsigned m_primitive = 0;
    int m_primCount = 0;
    SwfIndexList* m_list = nullptr;
    int m_a = 0, m_b = 0;
    int m_tri[3] = {};
};

} // namespace swftes
