#pragma once
// Stands in for the named sound events while it lives: every play is recorded in order, and each
// play's handle records whether it was stopped, so a test can tell which sounds are still playing.
// The log outlives any handle a component keeps.
#include "platform/EventSound.h"
#include "platform/Sound.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class SoundLog {
public:
    struct Record : RefCounted {
        std::vector<std::string> played;
        std::map<std::string, int> playing;
    };

    explicit SoundLog(std::initializer_list<const char*> names) : m_record(new Record)
    {
        for (const char* name : names) {
            StrongPtr<EventSound>& slot = eventSounds()[name];
            m_previous[name] = slot;
            slot = new EventSound(100000, 0.0f, false);
            slot->m_variants.push_back(StrongPtr<PlatformSound>(new Sound(m_record, name)));
        }
    }
    ~SoundLog()
    {
        for (auto& [name, previous] : m_previous) {
            if (previous)
                eventSounds()[name] = previous;
            else
                eventSounds().erase(name);
        }
    }
    SoundLog(const SoundLog&) = delete;
    SoundLog& operator=(const SoundLog&) = delete;

    const std::vector<std::string>& played() const { return m_record->played; }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& p : m_record->played)
            n += p == name;
        return n;
    }
    // Plays of the name not stopped yet.
    int playing(const std::string& name) const
    {
        auto it = m_record->playing.find(name);
        return it == m_record->playing.end() ? 0 : it->second;
    }
    void clear() { m_record->played.clear(); }

private:
    class Play : public PlatformSoundPlay {
    public:
        Play(StrongPtr<Record> record, std::string name) : m_record(std::move(record)), m_name(std::move(name)) {}
        void stop() override
        {
            if (!m_stopped)
                --m_record->playing[m_name];
            m_stopped = true;
        }
        StrongPtr<Record> m_record;
        std::string m_name;
        bool m_stopped = false;
    };
    class Sound : public PlatformSound {
    public:
        Sound(StrongPtr<Record> record, std::string name) : m_record(std::move(record)), m_name(std::move(name)) {}
        StrongPtr<SoundPlay> play(bool) override
        {
            m_record->played.push_back(m_name);
            ++m_record->playing[m_name];
            return StrongPtr<SoundPlay>(new SoundPlay(StrongPtr<PlatformSoundPlay>(new Play(m_record, m_name))));
        }
        StrongPtr<Record> m_record;
        std::string m_name;
    };
    StrongPtr<Record> m_record;
    std::map<std::string, StrongPtr<EventSound>> m_previous;
};
