#pragma once
// Sound test helpers: WAV images, and a watch on what the mixer really played on a channel, so
// that "still playing after its end" is checked after the mixer has gone past the end, however
// slowly a loaded machine runs it.
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <string>

// A mono 16-bit PCM WAV file image of the given length at 22050 Hz.
inline std::string wavImage(int milliseconds)
{
    const int rate = 22050;
    const int samples = rate * milliseconds / 1000;
    const uint32_t dataBytes = uint32_t(samples) * 2;
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(char(v));
        out.push_back(char(v >> 8));
    };
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    for (int i = 0; i < samples; ++i)
        u16(uint16_t(int16_t((i % 50) * 400 - 10000)));
    return out;
}

// Counts, from the mixer's own thread, the audio the mixer takes from one channel while it lives.
class ChannelPlayback {
public:
    explicit ChannelPlayback(int channel) : m_channel(channel)
    {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        m_bytesPerMs = double(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8) / 1000.0;
        m_registered = Mix_RegisterEffect(channel, &ChannelPlayback::count, &ChannelPlayback::finished, this) != 0;
    }
    ~ChannelPlayback()
    {
        if (m_registered && !m_finished)
            Mix_UnregisterEffect(m_channel, &ChannelPlayback::count);
    }
    ChannelPlayback(const ChannelPlayback&) = delete;
    ChannelPlayback& operator=(const ChannelPlayback&) = delete;

    // Waits until the mixer has played the given length on the channel; false when the channel
    // ended first. Only a mixer that stops altogether makes it give up (after a minute).
    bool waitForPlayed(double milliseconds)
    {
        const double bytes = milliseconds * m_bytesPerMs;
        for (int i = 0; i < 60000 && m_registered; ++i) {
            if (double(m_bytes.load()) >= bytes)
                return true;
            if (m_finished || !Mix_Playing(m_channel))
                return false;
            SDL_Delay(1);
        }
        return false;
    }

private:
    static void count(int, void*, int len, void* self)
    {
        static_cast<ChannelPlayback*>(self)->m_bytes += len;
    }
    static void finished(int, void* self) { static_cast<ChannelPlayback*>(self)->m_finished = true; }

    int m_channel;
    double m_bytesPerMs = 0;
    bool m_registered = false;
    std::atomic<int64_t> m_bytes{0};
    std::atomic<bool> m_finished{false};
};
