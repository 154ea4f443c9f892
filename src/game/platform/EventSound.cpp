#include "platform/EventSound.h"

#include "os/Random.h"
#include "platform/Sound.h"

EventSound::EventSound(int maxPlays, float minInterval, bool looping)
    : m_maxPlays(maxPlays), m_minInterval(minInterval), m_looping(looping)
{
}

void EventSound::addVariant(const std::string& path, bool streamed)
{
    if (StrongPtr<PlatformSound> sound = createPlatformSound(path, m_looping, streamed))
        m_variants.push_back(sound);
}

StrongPtr<SoundPlay> EventSound::play(bool isMusic)
{
    if (m_variants.empty())
        return nullptr;
    if (soundClock < m_lastPlayTime + m_minInterval)
        return nullptr;
    m_lastPlayTime = soundClock;
    if (int(m_plays.size()) >= m_maxPlays) {
        StrongPtr<SoundPlay> oldest = m_plays.front();
        m_plays.erase(m_plays.begin());
        if (oldest->m_platformPlay)
            oldest->m_platformPlay->stop();
    }
    // Whether a sound plays hangs on the sound clock and on what played before, in this level or
    // an earlier one: its draw must not take a number from the game's generator, or a battle
    // would depend on them.
    static os::RandomStream s_variants;
    StrongPtr<PlatformSound>& variant = m_variants[s_variants.next() % int(m_variants.size())];
    StrongPtr<SoundPlay> p = variant->play(isMusic);
    if (p)
        m_plays.push_back(p);
    return p;
}
