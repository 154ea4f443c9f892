/*
 * Holds a sprite's timeline and turns it into drawing. Commands are stored per frame, and
 * buildDisplayLists folds them into one depth map per frame. slotCount gives each placement a
 * depth offset, and buildRenderData bakes every shown shape into a per-frame chain and flags it,
 * so drawFrame only recurses into nested sprites. The m_onPath flag marks the sprite on the
 * current walk in propagateScale, markUsed, slotCount and drawFrame, so a sprite that places
 * itself ends the walk; s_walkSteps counts the entries.
 */
#include "swf/SwfSprite.h"

#include "core/GoTempl.h"
#include "base/Log.h"
#include "render/RenderManager.h"
#include "swf/Swf.h"
#include "swf/SwfShape.h"

#include <algorithm>
#include <cmath>

namespace {

// Slot counts add up along nested sprites; a wide file could overflow them.
constexpr int slotLimit = 1 << 24;

// The larger length of the vectors (m0, m1) and (m3, m4): (2, 0) and (0, 3) give 3, and no matrix
// counts as 1.
float axisScale(const SwfPlace& c)
{
    if (!c.m_hasMatrix)
        return 1.0f;
    const Mat3& m = c.m_matrix;
    return std::max(std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1]), std::sqrt(m.m[3] * m.m[3] + m.m[4] * m.m[4]));
}

} // namespace

SwfSprite::~SwfSprite() = default;

const std::vector<SwfPlace>& SwfSprite::frame(int i) const
{
    static const std::vector<SwfPlace> none;
    // Out-of-range indices, including frames past the last command, get a shared empty list.
    return i >= 0 && size_t(i) < m_frames.size() ? m_frames[size_t(i)] : none;
}

void SwfSprite::addCommand(int i, const SwfPlace& c)
{
    if (i < 0 || i >= m_frameCount)
        return;
    if (size_t(i) >= m_frames.size())
        m_frames.resize(size_t(i) + 1);
    m_frames[size_t(i)].push_back(c);
}

void SwfSprite::propagateScale()
{
    // A sprite on the current path is not entered again, and one already walked at this scale
    // has nothing new to pass on: shared sub-sprites cost one walk per rise, cycles end.
    if (m_onPath || !(m_maxScale > m_passedScale) || !m_owner)
        return;
    m_onPath = true;
    ++s_walkSteps;
    m_passedScale = m_maxScale;
    for (const auto& f : m_frames)
        for (const SwfPlace& c : f) {
            SwfChar* ch = m_owner->charAt(c.m_charId);
            if (!ch)
                continue;
            // A child's scale is this sprite's largest scale times the placement's: 2 under a
            // placement scaling by 1.5 raises the child to at least 3. The child's own walk stops
            // unless its scale rose.
            float s = m_maxScale * axisScale(c);
            if (s > ch->m_maxScale)
                ch->m_maxScale = s;
            ch->propagateScale();
        }
    m_onPath = false;
}

void SwfSprite::markUsed()
{
    if (m_onPath || !m_owner)
        return;
    m_onPath = true;
    ++s_walkSteps;
    for (const auto& f : m_frames)
        for (const SwfPlace& c : f) {
            SwfChar* ch = m_owner->charAt(c.m_charId);
            // Only characters not yet marked are entered, so each is walked at most once while the
            // flag stays set.
            if (ch && !ch->m_used) {
                ch->m_used = true;
                ch->markUsed();
            }
        }
    m_onPath = false;
}

void SwfSprite::buildDisplayLists()
{
    // Runs once: later calls return as soon as lists exist, so flags set on placements afterwards
    // do not change the lists.
    if (!m_displayLists.empty() || m_frames.empty())
        return;
    // The lists hold pointers into the vectors of m_frames.
    std::shared_ptr<SwfDisplayList> list = std::make_shared<SwfDisplayList>();
    for (auto& f : m_frames) {
        if (!f.empty()) {
            // The list is copied only for frames with commands; an empty frame pushes the same
            // pointer as the frame before it.
            list = std::make_shared<SwfDisplayList>(*list);
            for (SwfPlace& c : f) {
                if (c.m_remove) {
                    list->erase(c.m_depth);
                } else if (c.m_hasChar) {
                    SwfChar* ch = m_owner ? m_owner->charAt(c.m_charId) : nullptr;
                    // Templated sprites and unknown ids never enter the list, and the entry
                    // already at that depth stays.
                    if (ch && !(ch->isSprite() && static_cast<SwfSprite*>(ch)->m_baseTempl))
                        (*list)[c.m_depth] = &c;
                } else if (auto it = list->find(c.m_depth); it != list->end()) {
                    // A command without a character moves what is at its depth. It takes the
                    // character, and where it has none of its own, the colour and matrix of the
                    // entry before, then replaces that entry. With nothing at that depth, the
                    // command is dropped.
                    const SwfPlace& e = *it->second;
                    c.m_hasChar = true;
                    c.m_charId = e.m_charId;
                    if (!c.m_hasColorTransform && e.m_hasColorTransform) {
                        c.m_colorTransform = e.m_colorTransform;
                        c.m_hasColorTransform = true;
                    }
                    if (!c.m_hasMatrix && e.m_hasMatrix) {
                        c.m_matrix = e.m_matrix;
                        c.m_hasMatrix = true;
                    }
                    it->second = &c;
                }
            }
        }
        m_displayLists.push_back(list);
    }
}

const SwfDisplayList& SwfSprite::displayList(int i)
{
    static const SwfDisplayList none;
    buildDisplayLists();
    if (m_displayLists.empty() || i < 0 || i >= m_frameCount)
        return none;
    // Frames past the last list show the last one: with 10 frames and 3 lists, frame 7 shows list
    // 2.
    return *m_displayLists[std::min(size_t(i), m_displayLists.size() - 1)];
}

int SwfSprite::slotCount()
{
    if (m_slotCount != 0)
        return m_slotCount;
    // Reached again through itself, the sprite counts 0 slots for the sprite placing it.
    if (m_onPath || m_frameCount <= 0)
        return 0;
    buildDisplayLists();
    m_onPath = true;
    ++s_walkSteps;
    int count = 0;
    const SwfDisplayList* last = nullptr;
    // Walks one list by depth. Shapes share the current slot, while a sprite that follows shapes,
    // or comes first, opens the next slot and reserves its own count above it. Shape A, sprite B
    // of count 2 and shape C give z 0, 0.0001 and 0.0003, and a count of 4.
    auto frameSlots = [&](const SwfDisplayList& list) {
        int slot = 0;
        bool pending = true;
        for (const auto& [depth, e] : list) {
            SwfChar* ch = m_owner ? m_owner->charAt(e->m_charId) : nullptr;
            if (!ch || (e->m_hasColorTransform && e->m_colorTransform.alphaValue() == 0))
                continue;
            if (ch->isShape()) {
                e->m_z = float(slot) * 0.0001f;
                pending = true;
            } else {
                auto* sprite = static_cast<SwfSprite*>(ch);
                if (sprite->m_baseTempl)
                    continue;
                if (pending) {
                    ++slot;
                    pending = false;
                }
                e->m_z = float(slot) * 0.0001f;
                // Clamped so that nested counts cannot exceed slotLimit.
                slot = std::min(slot + sprite->slotCount(), slotLimit);
            }
        }
        count = std::max(count, std::min(slot + 1, slotLimit));
    };
    // Frames without commands show the list before them and give the same count.
    for (const auto& list : m_displayLists)
        if (list.get() != last) {
            last = list.get();
            frameSlots(*list);
        }
    // A frame with nothing in it still takes one slot.
    count = std::max(count, 1);
    m_onPath = false;
    m_slotCount = count;
    return m_slotCount;
}

std::map<std::string, StrongPtr<SwfSprite>>& swfSpriteMap()
{
    static std::map<std::string, StrongPtr<SwfSprite>> sprites;
    return sprites;
}

SwfSprite* findSwfSprite(const std::string& path)
{
    auto& sprites = swfSpriteMap();
    auto it = sprites.find(path);
    return it == sprites.end() ? nullptr : it->second.get();
}

namespace {

int alphaValue(const SwfPlace& e) { return e.m_hasColorTransform ? e.m_colorTransform.alphaValue() : 255; }

} // namespace

StrongPtr<SwfRenderBlockChain> SwfSprite::buildRenderData()
{
    // Built once; frame 0's chain is the result, or a new empty chain when the sprite has no
    // frames.
    if (!m_chains.empty())
        return m_chains.front();
    buildDisplayLists();
    m_chains.resize(m_displayLists.size());
    for (size_t f = 0; f < m_displayLists.size(); ++f) {
        StrongPtr<SwfRenderBlockChain> chain(new SwfRenderBlockChain);
        m_chains[f] = chain;
        for (const auto& [depth, e] : *m_displayLists[f]) {
            SwfChar* c = m_owner ? m_owner->charAt(e->m_charId) : nullptr;
            if (!c)
                continue;
            // Built first for nested sprites too: their translucency is only known once built.
            c->ensureRenderData();
            int a = alphaValue(*e);
            if (a == 0)
                continue;
            if ((e->m_hasColorTransform && a < 255) || c->m_translucent)
                m_translucent = true;
            if (!c->isShape())
                continue;
            // The shape is baked into the chain with its matrix and depth offset, and this flag
            // makes drawFrame skip it.
            e->m_remove = true;
            if (static_cast<SwfShape*>(c)->m_tessFailed)
                logFormat("swfLoad", "Sprite %s has a failure shape in it", m_name);
            Mat4 m = Mat4::fromAffine2D(e->m_hasMatrix ? e->m_matrix : Mat3::identity());
            m.m[14] = e->m_z;
            if (c->m_renderData)
                chain->appendChain(*c->m_renderData, m, e->m_hasColorTransform ? e->m_colorTransform : SwfColorTransform());
        }
    }
    return m_chains.empty() ? StrongPtr<SwfRenderBlockChain>(new SwfRenderBlockChain) : m_chains.front();
}

void SwfSprite::releaseRenderData()
{
    SwfChar::releaseRenderData();
    m_chains.clear();
}

float SwfSprite::drawFrame(float z, int f, const Mat3& M, const Vec4& s, const Vec4& a)
{
    // A sprite on the current path (one that places itself) is not drawn inside itself again.
    if (m_onPath || f < 0 || f >= m_frameCount || m_chains.empty())
        return z;
    m_onPath = true;
    RenderManager* rm = renderManager();
    Mat4 shift = Mat4::identity();
    shift.m[14] = z;
    Mat4 m = rm->m_projection * rm->topMatrix() * Mat4::fromAffine2D(M) * shift;
    size_t slot = std::min(size_t(f), m_chains.size() - 1);
    m_chains[slot]->draw(m, s, a);
    for (const auto& [depth, e] : *m_displayLists[slot]) {
        if (e->m_remove)
            continue;
        SwfChar* c = m_owner ? m_owner->charAt(e->m_charId) : nullptr;
        if (!c || c->isShape() || static_cast<SwfSprite*>(c)->m_baseTempl || alphaValue(*e) == 0)
            continue;
        auto* child = static_cast<SwfSprite*>(c);
        child->ensureRenderData();
        const SwfColorTransform& x = e->m_hasColorTransform ? e->m_colorTransform : SwfColorTransform();
        Vec4 cs, ca;
        for (int i = 0; i < 4; ++i) {
            // Child colour composes with the parent's: a multiply of 128 under scale 1 gives about
            // 0.5, and an add of 51 gives 0.2 plus the parent's add.
            cs.m[i] = float(x.m_mult[i]) / 255.0f * s.m[i];
            ca.m[i] = float(x.m_add[i]) / 255.0f * s.m[i] + a.m[i];
        }
        // Nested sprites always draw their first frame, at this depth plus their offset.
        child->drawFrame(z + e->m_z, 0, e->m_hasMatrix ? M * e->m_matrix : M, cs, ca);
    }
    m_onPath = false;
    return z;
}
