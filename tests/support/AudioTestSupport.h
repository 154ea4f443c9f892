#pragma once
// Sound test helpers: WAV images, and a watch on what the mixer really played on a channel, so
// that "still playing after its end" is checked after the mixer has gone past the end, however
// slowly a loaded machine runs it.
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <string>

// A mono WAV file image at 22050 Hz: its RIFF id, format tag and sample size, then the data
// chunk's length as given (past the data for a file cut after its header) and the data.
inline std::string wavFileImage(const char* riff, int formatTag, int bits, const std::string& data, uint32_t dataLength)
{
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(v >> (8 * i)));
    };
    auto u16 = [&](unsigned v) {
        out.push_back(char(v));
        out.push_back(char(v >> 8));
    };
    out += riff;
    u32(uint32_t(36 + data.size()));
    out += "WAVEfmt ";
    u32(16);
    u16(unsigned(formatTag));
    u16(1);
    u32(22050);
    u32(uint32_t(22050 * bits / 8));
    u16(unsigned(bits / 8));
    u16(unsigned(bits));
    out += "data";
    u32(dataLength);
    return out + data;
}

// A mono 16-bit PCM WAV file image of the given length at 22050 Hz.
inline std::string wavImage(int milliseconds)
{
    const int samples = 22050 * milliseconds / 1000;
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const auto v = uint16_t(int16_t((i % 50) * 400 - 10000));
        data.push_back(char(v));
        data.push_back(char(v >> 8));
    }
    return wavFileImage("RIFF", 1, 16, data, uint32_t(data.size()));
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
