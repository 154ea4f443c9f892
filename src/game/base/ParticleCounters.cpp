/*
 * Defines the two work counters the header declares; both start at zero.
 */
#include "base/ParticleCounters.h"

int particleEmitterUpdates = 0;
int particleUpdates = 0;
