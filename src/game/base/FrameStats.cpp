/*
 * Storage for the frame statistics' particle counters, zero at program start.
 */
#include "base/FrameStats.h"

int statEmitterUpdates = 0;
int statParticleSlots = 0;
