#pragma once
#include "core/ComponentDecl.h"
#include "effects/Particle.h"
#include "render/Renderable.h"

#include <cstdint>
#include <vector>

class CoPlacement;
class CoSpriteSource;

// The particles of one effect: a pool of slots with a stack of free ones, their motion and
// ageing each pass, and their drawing as rotated, scaled, tinted quads of the sprite source's
// current image. It sits on the "system" child of an emitter's object and outlives the emitter:
// once the emitter's object is killed and no particle is left, it kills its own object.
class CoParticleSystem : public Component {
    HV_COMPONENT(CoParticleSystem)
public:
    // Particles drawn into one batch at most, so that 16-bit indices reach all their vertices.
    static constexpr int kMaxParticlesPerBatch = 16384;

    // Files the render node, thinks at order 2 and reserves the pool from the emitter's ranges.
    void start(int phase) override;
    // Moves and ages every live particle by its gathered time; frees those whose life ran out.
    void think(float dt) override;
    // Releases the pool and the emitter's object.
    void onKill() override;
    void draw();

    // A slot for a new particle, with only isNew set; valid until the next call (the pool may
    // move when it grows).
    Particle* allocParticle();
    void freeParticle(uint32_t slot);

    // Calls f(particle, slot) for every live slot in index order; the slot count is read again
    // after each slot.
    template <class F>
    void forEachLive(F&& f)
    {
        for (size_t i = 0; i < m_particles.size(); ++i) {
            Particle& p = m_particles[i];
            if (p.life > 0)
                f(p, uint32_t(i));
        }
    }

    CoPlacement* m_placement = nullptr;
    CoSpriteSource* m_spriteSource = nullptr;
    // 1: additive blending; anything else: normal.
    int m_blendMode = 0;
    // The emitter's object, set by the emitter before this starts.
    StrongPtr<GameObject> m_source;
    std::vector<Particle> m_particles;
    std::vector<uint32_t> m_freeSlots;
    int m_numLive = 0;
    Renderable m_renderable;
};
using CoTemplCoParticleSystem = CoTemplOf<CoParticleSystem>;
