#pragma once

// The program's entry and start-up, in order: one-time platform initialisation (log, file system,
// configuration), the frame rate, the render manager, the display, the renderer's GL resources,
// then the main loop.
[[noreturn]] void gameMain();

// Log sink, file system and configuration; a second call does nothing.
void initPlatform();
// From the first "startup" line to "max texture size %d": window, GL context, input, images.
void startupDisplay(bool show);
