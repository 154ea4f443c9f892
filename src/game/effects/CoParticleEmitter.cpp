/*
 * Runs an emitter's schedule and gives birth to its particles. start finds the "system" child,
 * detaches it from this object's kill and draws the first delay, duration and repeat count. Each
 * think counts the delay down, then pays a birth debt timer, each birth adding one interval over a
 * drawn rate. When a period ends it draws a pause and a new period, or kills the owner. birth sets
 * each particle back along the emitter's travel by how late it fell due.
 */
#include "effects/CoParticleEmitter.h"

#include "base/ErrorReport.h"
#include "base/FrameStats.h"
#include "core/CoPlacement.h"
#include "effects/CoParticleSystem.h"
#include "physical/CoShapeSource.h"
#include "physical/Shape.h"
#include "render/RenderTree.h"

#include <cmath>
#include <limits>

namespace {

// Elements 6 and 7 hold the translation, as 0 to 1 and 3 to 4 hold the x and y axes read in birth.
Vec2 translationOf(const Mat3& m) { return Vec2(m.m[6], m.m[7]); }

} // namespace

void CoParticleEmitter::start(int phase)
{
    m_system = m_owner ? m_owner->findChild("system") : nullptr;
    if (!m_system) {
        reportError("particle emitter needs a system");
        return;
    }
    // Otherwise the system would die with the emitter and cut its live particles short; it ends
    // itself once empty with its source gone.
    m_system->m_killWithParent = false;
    m_particleSystem = m_system->getComponentOrWarn<CoParticleSystem>();
    if (!m_particleSystem)
        return;
    // Order 1 puts births before the system's move at order 2 and the modifiers at order 3 in the
    // same pass.
    registerThinker(1.0f);
    m_particleSystem->m_source = m_owner;
    m_durationLeft = m_duration.get();
    m_spawnTimer = 0;
    // The count is drawn as a float and truncated: a draw of 2.7 gives 2 further periods.
    m_repeatsLeft = truncToInt(m_repeatCount.get());
    m_delayLeft = m_initialDelay.get();
    // Seeding the previous position keeps the first births from being spread back toward the
    // origin.
    m_lastPos = m_placement ? translationOf(m_placement->parallaxedTransform()) : Vec2(0, 0);
}

void CoParticleEmitter::onKill()
{
    m_shapeGo = nullptr;
    m_shapeGoResolved = nullptr;
}

void CoParticleEmitter::resolveShapeGo()
{
    // Components are looked up again only when the shape object changes, to null included.
    if (m_shapeGo.get() == m_shapeGoResolved)
        return;
    m_shapeGoResolved = m_shapeGo.get();
    m_shapeGoSource = m_shapeGoResolved ? m_shapeGoResolved->getComponentOrWarn<CoShapeSource>() : nullptr;
    m_shapeGoPlacement = m_shapeGoResolved ? m_shapeGoResolved->getComponentOrWarn<CoPlacement>() : nullptr;
}

void CoParticleEmitter::think(float dt)
{
    ++statEmitterUpdates;
    if (!m_particleSystem || !m_placement)
        return;
    // While delaying, no births happen and no period time passes; a delay overrun is dropped, not
    // carried into the period.
    if (m_delayLeft > 0) {
        m_delayLeft -= dt;
    } else {
        const Mat3 m = m_placement->parallaxedTransform();
        // A period's last step is cut to its time left: with 0.05 s left and dt 0.1, s is 0.05.
        const float s = m_durationLeft > 0 && dt > m_durationLeft ? m_durationLeft : dt;
        m_spawnTimer -= s;
        // The negated comparison treats a NaN timer as due.
        if (!(m_spawnTimer > 0)) {
            // The placement's rotation, read from its y axis.
            const float baseAngle = std::atan2(-m.m[3], m.m[4]);
            // A timer at -0.25 with rate 10 gives three births, at debts 0.25, 0.15 and 0.05,
            // leaving the timer at 0.05.
            for (int births = 1; birth(s, m, baseAngle) && !(m_spawnTimer > 0); ++births) {
                if (births == kMaxBirthsPerPass) {
                    // The rest of the debt is forgiven: it would only grow from pass to pass.
                    m_spawnTimer = 0;
                    break;
                }
            }
        }
        if (m_durationLeft > 0) {
            m_durationLeft -= s;
            if (m_durationLeft <= 0) {
                // Another period needs a positive pause bound and either repeats left or an
                // unlimited count.
                if (m_repeatDelay.max > 0 && (m_repeatsLeft > 0 || m_repeatCount.max == 0)) {
                    if (m_repeatsLeft > 0)
                        --m_repeatsLeft;
                    m_delayLeft = m_repeatDelay.get();
                    m_durationLeft = m_duration.get();
                } else if (m_owner) {
                    m_owner->kill();
                }
            }
        }
    }
    // Taken after the births so the next pass measures this pass's travel.
    m_lastPos = translationOf(m_placement->parallaxedTransform());
}

bool CoParticleEmitter::birth(float s, const Mat3& m, float baseAngle)
{
    const Vec2 x(m.m[0], m.m[1]), y(m.m[3], m.m[4]), here = translationOf(m);
    Particle* p = m_particleSystem->allocParticle();
    const float overshoot = -m_spawnTimer;
    // A step of no time has no travel to spread the births over.
    const float f = s > 0 ? overshoot / s : 0.0f;

    Vec2 c = here;
    // A shape object lacking a shape or placement leaves the emitter's own position.
    if (m_shapeGo) {
        resolveShapeGo();
        Shape* shape = m_shapeGoSource ? m_shapeGoSource->shape() : nullptr;
        if (shape && m_shapeGoPlacement)
            c = transformPoint(m_shapeGoPlacement->parallaxedTransform(), shape->randomPoint());
    }
    // A debt of 0.05 in a 0.1 s step over which the emitter moved 20 units sets the particle 10
    // units back along that travel.
    p->pos = c - (here - m_lastPos) * f;

    const float a = float(os::rand()) * m_launchDirClamp * 6.1037019e-05f - m_launchDirClamp;
    // The direction uses the placement's axes, so a rotated or scaled placement turns and scales
    // the launch too.
    const Vec2 d = x * (std::cos(a) * m_launchDirSkew.m[0]) + y * (std::sin(a) * m_launchDirSkew.m[1]);
    const float speed = m_launchSpeed.get();
    const float offset = m_launchDirPosOffset.get();
    // The offset pushes the start along the launch direction before the velocity is set from it.
    p->pos += d * offset;
    p->vel = d * speed;
    p->angle = m_angle.get() + baseAngle;
    p->angleVel = m_angleVel.get();
    p->color = m_color.get();
    p->scale = m_scale.get();
    p->life = m_lifetime.get();
    // The system and the modifiers age the particle by this much on top of the pass.
    p->pendingTime = overshoot;
    // Slots are reused, so the rates the to-colour and to-scale modifiers set are cleared here.
    p->colorRate = Vec4(0, 0, 0, 0);
    p->scaleRate = 0;
    // Nothing would ever free a particle born dead: it would count as live for ever.
    if (!(p->life > 0))
        m_particleSystem->freeParticle(uint32_t(p - m_particleSystem->m_particles.data()));

    // A new rate is drawn for every interval.
    const float rate = m_spawnRate.get();
    if (!(rate > 0)) {
        // No rate, a negative one or none at all: the next birth never falls due.
        m_spawnTimer = std::numeric_limits<float>::infinity();
        return false;
    }
    const float before = m_spawnTimer;
    m_spawnTimer += 1.0f / rate;
    // An interval too short to move the timer would never end the pass.
    return m_spawnTimer != before;
}

HV_DEFINE_COMPONENT(CoParticleEmitter)
{
    requireComponent("placement", &CoParticleEmitter::m_placement);
    requireComponent("shapeSource", &CoParticleEmitter::m_shapeSource);
    addProperty("shapeGo", &CoParticleEmitter::m_shapeGo);
    addProperty("duration", &CoParticleEmitter::m_duration);
    addProperty("lifetime", &CoParticleEmitter::m_lifetime);
    addProperty("spawnRate", &CoParticleEmitter::m_spawnRate);
    addProperty("launchSpeed", &CoParticleEmitter::m_launchSpeed);
    addProperty("launchDirClamp", &CoParticleEmitter::m_launchDirClamp);
    addProperty("launchDirSkew", &CoParticleEmitter::m_launchDirSkew);
    addProperty("launchDirPosOffset", &CoParticleEmitter::m_launchDirPosOffset);
    addProperty("angle", &CoParticleEmitter::m_angle);
    addProperty("angleVel", &CoParticleEmitter::m_angleVel);
    addProperty("color", &CoParticleEmitter::m_color);
    addProperty("scale", &CoParticleEmitter::m_scale);
    addProperty("repeatCount", &CoParticleEmitter::m_repeatCount);
    addProperty("repeatDelay", &CoParticleEmitter::m_repeatDelay);
    addProperty("initialDelay", &CoParticleEmitter::m_initialDelay);
}
