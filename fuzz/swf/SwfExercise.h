#pragma once
// What the SWF fuzzer does with one input (an SWF image); the unit tests replay saved inputs
// through it. Loads the image and walks every character: display lists of every frame, slot
// counts, scale propagation, used marks and bounds.
#include "base/ErrorReport.h"
#include "swf/Swf.h"
#include "swf/SwfShape.h"
#include "swf/SwfSprite.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

inline void checkSwf(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "swf exercise: %s\n", what);
        std::abort();
    }
}

inline void checkShapeTessellation(const SwfShape& shape)
{
    checkSwf(shape.m_indexLists.size() == shape.m_fillStyles.size(), "one index list per fill style");
    for (const Vec2& v : shape.m_vertices)
        checkSwf(std::isfinite(v.m[0]) && std::isfinite(v.m[1]), "vertex not finite");
    for (const auto& list : shape.m_indexLists) {
        checkSwf(list.size() % 3 == 0, "partial triangle");
        for (int i : list)
            checkSwf(i >= 0 && size_t(i) < shape.m_vertices.size(), "index outside the vertices");
    }
}

struct SwfExerciseResult {
    size_t chars = 0;
    size_t commands = 0;
    long long walkSteps = 0;
};

inline SwfExerciseResult exerciseSwf(const uint8_t* data, size_t size)
{
    SwfExerciseResult out;
    long long walksBefore = SwfSprite::s_walkSteps;
    StrongPtr<Swf> swf(new Swf);
    swf->m_name = "/fuzz.swf";
    // Each file is told at most once, whatever is wrong with it: unreadable (and then empty), or
    // drawn in part, exporting nothing, exporting animations of sprites no file exports.
    std::vector<std::string> reports;
    ErrorReportHook outer;
    outer = setErrorReportHook([&](const std::string& full, const std::string& message) {
        reports.push_back(message);
        if (outer)
            outer(full, message);
    });
    swf->loadImage(data, size);
    setErrorReportHook(outer);
    checkSwf(reports.size() <= 1, "more than one report for one file");
    if (!reports.empty() && reports[0].find("/fuzz.swf") == std::string::npos)
        checkSwf(false, "a report that does not name the file");
    if (!reports.empty() && (reports[0].find(" damaged ") != std::string::npos ||
                             reports[0].find("cannot be read") != std::string::npos))
        checkSwf(swf->m_chars.empty() && swf->m_exports.empty(), "an unreadable file that is not empty");
    for (const auto& c : swf->m_chars) {
        if (!c)
            continue;
        ++out.chars;
        checkSwf(c->m_owner == swf.get(), "owner");
        if (c->isShape()) {
            auto* shape = static_cast<SwfShape*>(c.get());
            for (const SwfPath& p : shape->m_paths) {
                checkSwf(p.m_points.size() >= 1, "empty path");
                checkSwf(!p.m_fill0 || (p.m_fill0 >= &shape->m_fillStyles.front() && p.m_fill0 <= &shape->m_fillStyles.back()),
                         "fill 0 outside its array");
                checkSwf(!p.m_fill1 || (p.m_fill1 >= &shape->m_fillStyles.front() && p.m_fill1 <= &shape->m_fillStyles.back()),
                         "fill 1 outside its array");
                for (const SwfPoint& pt : p.m_points)
                    checkSwf(shape->m_bounds.contains(Vec2(float(pt.x), float(pt.y))), "point outside bounds");
            }
            continue;
        }
        auto* sprite = static_cast<SwfSprite*>(c.get());
        checkSwf(sprite->m_frames.size() <= size_t(sprite->frameCount()), "frames past the declared count");
        for (const auto& f : sprite->m_frames)
            for (const SwfPlace& p : f) {
                ++out.commands;
                checkSwf(p.m_remove || !p.m_hasChar || swf->charAt(p.m_charId), "placement of a missing character");
            }
        for (size_t i = 0; i <= sprite->m_frames.size(); ++i)
            for (const auto& [depth, e] : sprite->displayList(int(i)))
                checkSwf(e->m_depth == depth && swf->charAt(e->m_charId), "display list entry");
        int slots = sprite->slotCount();
        checkSwf(slots >= 0 && (slots > 0) == (sprite->frameCount() > 0), "slot count");
        Rect b = transformBounds(sprite->m_bounds, Mat3::identity());
        (void)b;
    }
    for (const auto& c : swf->m_chars)
        if (c && c->isSprite()) {
            c->m_maxScale = 1.0f;
            c->propagateScale();
            c->m_used = true;
            c->markUsed();
        }
    for (const auto& c : swf->m_chars)
        if (c)
            checkSwf(c->m_maxScale >= 0.0000001f || std::isnan(c->m_maxScale), "scale lowered");
    // Every shape's fills to triangles: indices inside the vertices, whole triangles.
    for (const auto& c : swf->m_chars) {
        if (!c || !c->isShape())
            continue;
        auto* shape = static_cast<SwfShape*>(c.get());
        Swf::tessellateShape(swf.get(), shape);
        checkShapeTessellation(*shape);
        // A fill the tessellation cannot close was told with the file.
        checkSwf(!shape->m_tessFailed || (!reports.empty() && reports[0].find("do not close") != std::string::npos),
                 "a shape left unfilled without a word");
    }
    out.walkSteps = SwfSprite::s_walkSteps - walksBefore;
    // The exported sprites entered the process-wide map; this input's go again.
    for (auto it = swfSpriteMap().begin(); it != swfSpriteMap().end();)
        if (it->second->m_owner == swf.get()) {
            it->second->m_anims.clear();
            it = swfSpriteMap().erase(it);
        } else {
            ++it;
        }
    return out;
}

} // namespace fuzz
