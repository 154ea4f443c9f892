#pragma once
#include "base/RefCounted.h"
#include "platform/EventSound.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace os {
class AudioSound;
struct AudioChannel;
}

// Sounds by event name: every ".wav" below "/assets/sfx" and every ".mp3" below "/assets/music"
// is a variant of the event named after its file (up to the first "." and then the first "_").
// Music files and event names containing "Loop" loop; music files are streamed as they play (one
// at a time: a music play takes over from the one before). Main thread only.

// Seconds of sound time: the sum of the steps given to updateSound.
extern float soundClock;

// Once a frame with the fixed frame time: starts the sound system on the first call.
void updateSound(float dt);
StrongPtr<SoundPlay> playSfx(const std::string& name);
// Switches the music; the same name again lets the playing music go on.
void playMusic(const std::string& name);
void stopMusic();
StrongPtr<SoundPlay> playEvent(const std::string& name, bool isMusic);
EventSound* findEventSound(const std::string& name);
std::unordered_map<std::string, StrongPtr<EventSound>>& eventSounds();
const std::string& currentMusicName();

// The mute flags: read once from "sound.sfxOn" and "sound.musicOn"; the setters write them back.
bool& sfxMuted();
bool& musicMuted();
void setSfxMuted(bool muted);
void setMusicMuted(bool muted);

// The start of the sound system: the device, then every sound file.
void initSound();
void scanSoundDir(const std::string& folder, const std::string& extension, bool isMusic);
// The event name of a sound file name: cut before the first ".", then before the first "_".
std::string soundEventName(const std::string& fileName);
// Loads a sound file as the backend's sound: a sound effect decoded whole, music (streamed) read
// as it plays. A file the game does not play (of another kind, damaged, or a sound effect longer
// than kMaxSoundEffectSeconds) is told once, by path and reason, and gives no sound.
StrongPtr<PlatformSound> createPlatformSound(const std::string& path, bool looping, bool streamed = false);
void initSoundDevice();
void updateSoundDevice(float dt);

// The SDL2_mixer backend.
class MixerPlatformSoundPlay;

class MixerPlatformSound : public PlatformSound {
public:
    explicit MixerPlatformSound(std::unique_ptr<os::AudioSound> sound);
    ~MixerPlatformSound() override;
    StrongPtr<SoundPlay> play(bool isMusic) override;

    std::unique_ptr<os::AudioSound> m_sound;
};

class MixerPlatformSoundPlay : public PlatformSoundPlay {
public:
    MixerPlatformSoundPlay(const os::AudioChannel& channel, bool isMusic, bool mutedApplied);
    ~MixerPlatformSoundPlay() override;
    void stop() override;
    // Forgets an ended channel; applies a changed mute flag to a playing one.
    void update();
    bool hasChannel() const;

    std::unique_ptr<os::AudioChannel> m_channel; // null once stopped or ended
    bool m_isMusic;
    bool m_mutedApplied;
};

// Every play whose channel may still sound.
std::vector<StrongPtr<MixerPlatformSoundPlay>>& livePlays();
