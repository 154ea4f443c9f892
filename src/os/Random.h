#pragma once

namespace os {

// The game's one random generator: the classic 15-bit linear congruential sequence
// (values 0 to 32767), so every constant of the form x / 32767 in the game means what it says.
// The C library's rand() is never called directly.
constexpr int RAND_MAX15 = 32767;

int rand();
void srand(unsigned seed);

} // namespace os
