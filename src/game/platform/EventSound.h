#pragma once
#include "base/RefCounted.h"

#include <string>
#include <utility>
#include <vector>

class SoundPlay;

// One playing instance of a sound, as the backend sees it.
class PlatformSoundPlay : public RefCounted {
public:
    virtual void stop() {}
};

// A loaded sound of the backend.
class PlatformSound : public RefCounted {
public:
    virtual StrongPtr<SoundPlay> play(bool isMusic) { return nullptr; }
};

// The handle game code receives for one play.
class SoundPlay : public RefCounted {
public:
    explicit SoundPlay(StrongPtr<PlatformSoundPlay> platformPlay) : m_platformPlay(std::move(platformPlay)) {}
    StrongPtr<PlatformSoundPlay> m_platformPlay;
};

// A sound event: the variants that share one name (hit_1.wav, hit_2.wav are the event "hit"),
// with a limit on how often and how many times at once it sounds.
class EventSound : public RefCounted {
public:
    EventSound(int maxPlays, float minInterval, bool looping);

    // Loads a sound file as a further variant (created looping when the event loops; streamed as
    // it plays for music); a file that cannot be opened or played adds nothing.
    void addVariant(const std::string& path, bool streamed = false);
    // Plays a variant picked at random; empty when the event has no variants or played less than
    // m_minInterval of sound time ago. A play beyond m_maxPlays stops the oldest one first.
    StrongPtr<SoundPlay> play(bool isMusic);

    std::vector<StrongPtr<PlatformSound>> m_variants;
    int m_maxPlays;
    float m_minInterval;
    bool m_looping;
    std::vector<StrongPtr<SoundPlay>> m_plays; // oldest first
    float m_lastPlayTime = -100.0f;
};
