#pragma once

// Particle updates since the frame loop's last statistics line (one per particle per think).
extern int particleUpdates;
