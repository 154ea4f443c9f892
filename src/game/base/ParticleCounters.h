#pragma once

// Work counts since the frame loop's last statistics line: the effects count, the loop reports.
// Emitter updates (one per emitter think).
extern int particleEmitterUpdates;
// Particle updates (one per particle per think).
extern int particleUpdates;
