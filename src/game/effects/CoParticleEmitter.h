#pragma once

// Emitter updates since the frame loop's last statistics line (one per emitter think).
extern int particleEmitterUpdates;
