#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

// Sound output on SDL2_mixer: sounds decoded whole from file images in memory, played on
// numbered channels, and music streamed from its file image as it plays (one at a time). Main
// thread only.

// Opens the audio device with the given number of mixing channels. False (with the reason) when
// there is no device: every later call then does nothing and plays nothing.
bool audioInit(int channels, std::string* error);
bool audioAvailable();

// A sound from a file image (.wav, .mp3, .ogg, ... detected from the data).
class AudioSound {
public:
    enum class Mode {
        decoded,  // decoded whole now, from a copy of the file image: plays on any free channel
        streamed, // keeps a copy of the file image and decodes it as it plays, on the music stream
    };
    // valid() is false when the sound could not be decoded (or opened, when streamed), and then
    // error() says why (empty when nothing was tried: there is no audio device).
    AudioSound(const void* data, size_t size, Mode mode = Mode::decoded);
    ~AudioSound();
    AudioSound(const AudioSound&) = delete;
    AudioSound& operator=(const AudioSound&) = delete;

    bool valid() const { return m_chunk != nullptr || m_music != nullptr; }
    bool streamed() const { return m_music != nullptr; }
    // A looping sound repeats until stopped.
    void setLooping(bool looping) { m_looping = looping; }
    bool looping() const { return m_looping; }
    void* chunk() const { return m_chunk; }
    void* music() const { return m_music; }
    // The bytes a decoded sound takes (0 for a streamed one).
    size_t decodedBytes() const;
    const std::string& error() const { return m_error; }

private:
    void* m_chunk = nullptr;
    void* m_music = nullptr;
    std::string m_fileImage; // what a streamed sound is read from while it plays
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
// channel is free or the sound is invalid. A streamed sound takes the music stream from whatever
// played on it, whose handle then counts as ended.
AudioChannel audioPlay(const AudioSound& sound, float volume);
// False once the play has ended, was stopped, or its channel went to another play.
bool audioIsPlaying(const AudioChannel& ch);
void audioSetVolume(const AudioChannel& ch, float volume);
void audioStop(const AudioChannel& ch);

} // namespace os
