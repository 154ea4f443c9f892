#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

// Sound output on SDL2_mixer: whole sounds decoded from file images in memory, played on
// numbered channels. Main thread only.

// Opens the audio device with the given number of mixing channels. False (with the reason) when
// there is no device: every later call then does nothing and plays nothing.
bool audioInit(int channels, std::string* error);
bool audioAvailable();

// A decoded sound (.wav, .mp3, .ogg, ... detected from the data).
class AudioSound {
public:
    // Decodes a copy of the file image; valid() is false when it could not be decoded, and then
    // error() says why (empty when nothing was tried: there is no audio device).
    AudioSound(const void* data, size_t size);
    ~AudioSound();
    AudioSound(const AudioSound&) = delete;
    AudioSound& operator=(const AudioSound&) = delete;

    bool valid() const { return m_chunk != nullptr; }
    // A looping sound repeats until stopped.
    void setLooping(bool looping) { m_looping = looping; }
    bool looping() const { return m_looping; }
    void* chunk() const { return m_chunk; }
    const std::string& error() const { return m_error; }

private:
    void* m_chunk = nullptr;
    std::string m_error;
    bool m_looping = false;
};

// One play of a sound on a channel. The serial tells this play from later plays on the same
// channel, so a handle kept after its sound ended never touches the sound that reuses the channel.
struct AudioChannel {
    int channel = -1;
    uint32_t serial = 0;
    bool valid() const { return channel >= 0; }
};

// Starts the sound at once on a free channel with the volume (0 to 1); an invalid channel when no
// channel is free or the sound is invalid.
AudioChannel audioPlay(const AudioSound& sound, float volume);
// False once the play has ended, was stopped, or its channel went to another play.
bool audioIsPlaying(const AudioChannel& ch);
void audioSetVolume(const AudioChannel& ch, float volume);
void audioStop(const AudioChannel& ch);

} // namespace os
