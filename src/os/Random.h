#pragma once

namespace os {

// The game's one random generator: the classic 15-bit linear congruential sequence
// (values 0 to 32767), so every constant of the form x / 32767 in the game means what it says.
// The C library's rand() is never called directly.
constexpr int RAND_MAX15 = 32767;

int rand();
void srand(unsigned seed);

// The same sequence with a state of its own, for draws that must leave the game's generator
// alone (a sound's variant: what is heard, or not, never changes a battle).
class RandomStream {
public:
    explicit RandomStream(unsigned seed = 1) : m_state(seed) {}
    int next()
    {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7fff);
    }

private:
    unsigned m_state;
};

} // namespace os
