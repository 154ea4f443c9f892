#include "effects/CoParticleSystem.h"

#include "base/FrameStats.h"
#include "core/CoPlacement.h"
#include "effects/CoParticleEmitter.h"
#include "effects/EffectDraw.h"
#include "render/CoSpriteSource.h"
#include "render/RenderManager.h"
#include "render/Shader.h"

#include <algorithm>
#include <cmath>

namespace {

// The pool reserved at start stays within this many slots, whatever the emitter's ranges say;
// it still grows past it when that many particles are alive at once.
constexpr double kMaxReserve = 1 << 18;

} // namespace

void CoParticleSystem::start(int phase)
{
    fileRenderNode(m_renderable, m_owner, m_placement, [this] { draw(); });
    registerThinker(2.0f);
    if (m_source) {
        if (auto* emitter = m_source->getComponentOrWarn<CoParticleEmitter>()) {
            // Twice the steady-state count of the longest-lived particles at the highest rate.
            double n = double(emitter->m_lifetime.max) * double(emitter->m_spawnRate.max) * 2.0;
            if (n > 0)
                m_particles.reserve(size_t(std::min(n, kMaxReserve)));
        }
    }
    m_numLive = 0;
}

void CoParticleSystem::think(float dt)
{
    statParticleSlots += int(m_particles.size());
    for (size_t i = 0; i < m_particles.size(); ++i) {
        Particle& p = m_particles[i];
        if (!(p.life > 0))
            continue;
        p.pendingTime += dt;
        const float t = p.pendingTime;
        p.pos += p.vel * t;
        p.angle += p.angleVel * t;
        p.life -= t;
        if (!(p.life > 0))
            freeParticle(uint32_t(i));
    }
    // A system that no emitter feeds ends as one whose emitter is gone.
    if (m_numLive <= 0 && (!m_source || m_source->isDestroyed()) && m_owner)
        m_owner->kill();
}

void CoParticleSystem::onKill()
{
    std::vector<Particle>().swap(m_particles);
    // The emitter's object holds this one as its child: letting go here ends the circle.
    m_source = nullptr;
}

Particle* CoParticleSystem::allocParticle()
{
    if (m_freeSlots.empty()) {
        m_freeSlots.push_back(uint32_t(m_particles.size()));
        m_particles.emplace_back();
    }
    ++m_numLive;
    const uint32_t slot = m_freeSlots.back();
    m_freeSlots.pop_back();
    Particle* p = &m_particles[slot];
    p->isNew = 1;
    return p;
}

void CoParticleSystem::freeParticle(uint32_t slot)
{
    --m_numLive;
    m_particles[slot].life = 0;
    m_freeSlots.push_back(slot);
}

void CoParticleSystem::draw()
{
    Sprite* image = m_spriteSource ? m_spriteSource->currentImage() : nullptr;
    if (!image || !image->m_texture || m_numLive <= 0)
        return;
    RenderManager* rm = renderManager();
    if (!rm)
        return;
    const Texture& texture = *image->m_texture;
    // A texture without size has no texture coordinates.
    if (!(texture.m_width > 0) || !(texture.m_height > 0))
        return;
    const float cornerX[4] = {image->m_left, image->m_right, image->m_right, image->m_left};
    const float cornerY[4] = {image->m_top, image->m_top, image->m_bottom, image->m_bottom};
    float offX[4], offY[4], u[4], v[4];
    for (int j = 0; j < 4; ++j) {
        offX[j] = cornerX[j] - image->m_registrationX;
        offY[j] = cornerY[j] - image->m_registrationY;
        u[j] = cornerX[j] / texture.m_width;
        v[j] = cornerY[j] / texture.m_height;
    }

    const Vec2 parallax = m_placement ? m_placement->parallaxOffset() : Vec2(0, 0);
    Mat4 shift = Mat4::identity();
    shift(0, 3) = parallax.m[0];
    shift(1, 3) = parallax.m[1];
    Mat4 depth = Mat4::identity();
    depth(2, 3) = m_renderable.m_depth;
    const Mat4 t = rm->m_projection * rm->topMatrix() * shift * depth;
    const bool additive = m_blendMode == 1;

    size_t slot = 0;
    int left = m_numLive;
    while (left > 0 && slot < m_particles.size()) {
        // 16-bit indices reach 65536 vertices of the shared buffer: larger systems take several
        // batches, each asked for with its vertex count so that it starts where its indices fit.
        const int chunk = std::min(left, kMaxParticlesPerBatch);
        DrawCommand& batch = rm->getBatch(texture.m_name, false, additive, 4 * chunk);
        int base = 0;
        MainVertex* out = rm->appendVertices(4 * chunk, &base);
        if (!out)
            return;
        int drawn = 0;
        for (; slot < m_particles.size() && drawn < chunk; ++slot) {
            Particle& p = m_particles[slot];
            if (!(p.life > 0))
                continue;
            p.pendingTime = 0;
            p.isNew = 0;
            const float a = p.color.m[3];
            const uint8_t bytes[4] = {colorByte(p.color.m[0] * a), colorByte(p.color.m[1] * a),
                                      colorByte(p.color.m[2] * a), colorByte(a)};
            const float c = std::cos(p.angle), s = std::sin(p.angle);
            for (int j = 0; j < 4; ++j) {
                const float lx = offX[j] * p.scale, ly = offY[j] * p.scale;
                const Vec3 w = t.transformPoint(Vec3(p.pos.m[0] + lx * c - ly * s, p.pos.m[1] + lx * s + ly * c, 0));
                writeVertex(out[4 * drawn + j], w, bytes, u[j], v[j]);
            }
            rm->appendQuadIndices(batch, base + 4 * drawn);
            ++drawn;
        }
        // Fewer live slots than counted: the unused vertices are given back.
        batch.m_vbo->m_numVertices = base + 4 * drawn;
        left -= chunk;
        if (drawn < chunk)
            return;
    }
}

HV_DEFINE_COMPONENT(CoParticleSystem)
{
    requireComponent("placement", &CoParticleSystem::m_placement);
    requireComponent("spriteSource", &CoParticleSystem::m_spriteSource);
    addProperty("blendMode", &CoParticleSystem::m_blendMode);
}
