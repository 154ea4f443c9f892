#pragma once
// Stands in for the sound events of the given names while it lives: every play is recorded by
// name (and may run a check), without a sound device. The events it replaced come back after.
#include "platform/EventSound.h"
#include "platform/Sound.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class SoundSpy {
public:
    explicit SoundSpy(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            StrongPtr<EventSound>& slot = eventSounds()[name];
            m_previous[name] = slot;
            // No interval and room for every play: each call is one play.
            slot = new EventSound(100000, 0.0f, false);
            slot->m_variants.push_back(StrongPtr<PlatformSound>(new Variant(this, name)));
        }
    }
    ~SoundSpy()
    {
        for (auto& [name, previous] : m_previous) {
            if (previous)
                eventSounds()[name] = previous;
            else
                eventSounds().erase(name);
        }
    }
    SoundSpy(const SoundSpy&) = delete;
    SoundSpy& operator=(const SoundSpy&) = delete;

    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& p : m_played)
            n += p == name;
        return n;
    }

    std::vector<std::string> m_played;
    // Called at each play, before it is recorded.
    std::function<void(const std::string&)> m_onPlay;

private:
    class Variant : public PlatformSound {
    public:
        Variant(SoundSpy* spy, std::string name) : m_spy(spy), m_name(std::move(name)) {}
        StrongPtr<SoundPlay> play(bool) override
        {
            if (m_spy->m_onPlay)
                m_spy->m_onPlay(m_name);
            m_spy->m_played.push_back(m_name);
            return StrongPtr<SoundPlay>(new SoundPlay(nullptr));
        }
        SoundSpy* m_spy;
        std::string m_name;
    };
    std::map<std::string, StrongPtr<EventSound>> m_previous;
};
