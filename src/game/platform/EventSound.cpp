#include "platform/EventSound.h"

#include "os/Random.h"
#include "platform/Sound.h"

EventSound::EventSound(int maxPlays, float minInterval, bool looping)
    : m_maxPlays(maxPlays), m_minInterval(minInterval), m_looping(looping)
{
}

void EventSound::addVariant(const std::string& path)
{
    if (StrongPtr<PlatformSound> sound = createPlatformSound(path, m_looping))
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
    StrongPtr<PlatformSound>& variant = m_variants[os::rand() % int(m_variants.size())];
    StrongPtr<SoundPlay> p = variant->play(isMusic);
    if (p)
        m_plays.push_back(p);
    return p;
}
