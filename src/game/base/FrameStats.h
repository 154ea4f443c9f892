#pragma once

// Particle counters of the frame statistics line: the frame loop logs them every 100th frame
// and sets them back to 0.
// One per particle-emitter think.
extern int statEmitterUpdates;
// One per particle-pool slot a particle-system think visits, live or free.
extern int statParticleSlots;
