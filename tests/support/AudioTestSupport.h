#pragma once
// Sound test helpers: WAV, Ogg Vorbis, MP3 and VOC file images, and watches on what the mixer
// really played on a channel or the music stream, so that "still playing after its end" is checked
// after the mixer has gone past the end, however slowly a loaded machine runs it.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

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

// An Ogg Vorbis file image of silence, written here: the three Vorbis headers (a setup of one
// codebook, one floor that every packet leaves unused, one residue, one mapping and one mode of
// long blocks of 8192 samples) and one-byte audio packets, each giving 4096 samples of silence.
// Twenty-five minutes at 44.1 kHz take 34 KB. The pages' positions give the length, unless
// claimedSeconds (when not negative) caps them: a file whose headers understate its length.
inline std::string oggVorbisSilence(double seconds, uint32_t rate, int channels, double claimedSeconds = -1)
{
    struct Bits {
        std::string out;
        int used = 8;
        void put(uint32_t v, int n)
        {
            for (int i = 0; i < n; ++i) {
                if (used == 8) {
                    out.push_back('\0');
                    used = 0;
                }
                out.back() = char(uint8_t(out.back()) | ((v >> i & 1) << used++));
            }
        }
    };
    auto le = [](uint64_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i)
            s.push_back(char(v >> (8 * i)));
        return s;
    };
    static const std::vector<uint32_t> crcTable = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n << 24;
            for (int k = 0; k < 8; ++k)
                c = c & 0x80000000u ? c << 1 ^ 0x04c11db7u : c << 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t sequence = 0;
    auto page = [&](const std::vector<std::string>& packets, uint64_t granule, int flags) {
        std::string lacing, body;
        for (const std::string& p : packets) {
            size_t n = p.size();
            for (; n >= 255; n -= 255)
                lacing.push_back(char(255));
            lacing.push_back(char(n));
            body += p;
        }
        std::string pg = "OggS" + std::string(1, '\0') + std::string(1, char(flags)) + le(granule, 8) + le(1, 4) +
                         le(sequence++, 4) + le(0, 4) + std::string(1, char(lacing.size())) + lacing + body;
        uint32_t crc = 0;
        for (char c : pg)
            crc = crc << 8 ^ crcTable[(crc >> 24 ^ uint8_t(c)) & 0xff];
        pg.replace(22, 4, le(crc, 4));
        return pg;
    };
    const std::string identification = std::string("\x01vorbis", 7) + le(0, 4) + std::string(1, char(channels)) +
                                       le(rate, 4) + le(0, 4) + le(0, 4) + le(0, 4) + std::string("\xd8\x01", 2);
    const std::string comment = std::string("\x03vorbis", 7) + le(9, 4) + "halvoreen" + le(0, 4) + "\x01";
    Bits setup;
    setup.put(0, 8);                                    // one codebook:
    setup.put(0x564342, 24);                            //   its sync pattern,
    setup.put(1, 16), setup.put(2, 24);                 //   one dimension, two entries,
    setup.put(0, 1), setup.put(0, 1);                   //   unordered, not sparse,
    setup.put(0, 5), setup.put(0, 5), setup.put(0, 4); //   both one bit long, no lookup
    setup.put(0, 6), setup.put(0, 16);                  // one time-domain placeholder
    setup.put(0, 6), setup.put(1, 16);                  // one floor of type 1:
    setup.put(0, 5), setup.put(0, 2), setup.put(8, 4); //   no partitions, multiplier 1, 8 range bits
    setup.put(0, 6), setup.put(0, 16);                  // one residue of type 0:
    setup.put(0, 24), setup.put(32, 24), setup.put(31, 24), setup.put(0, 6), setup.put(0, 8), setup.put(0, 4);
    setup.put(0, 6), setup.put(0, 16);                  // one mapping: one submap, no coupling
    setup.put(0, 1), setup.put(0, 1), setup.put(0, 2), setup.put(0, 24);
    setup.put(0, 6), setup.put(1, 1);                   // one mode, of long blocks
    setup.put(0, 16), setup.put(0, 16), setup.put(0, 8);
    setup.put(1, 1);                                    // framing
    std::string out = page({identification}, 0, 2);
    out += page({comment, std::string("\x05vorbis", 7) + setup.out}, 0, 0);
    const uint64_t total = uint64_t(seconds * rate);
    const uint64_t claimed = claimedSeconds < 0 ? total : uint64_t(claimedSeconds * rate);
    const uint64_t packets = total / 4096 + 1; // the first packet gives no samples
    for (uint64_t done = 0; done < packets;) {
        const uint64_t n = std::min<uint64_t>(255, packets - done);
        done += n;
        const bool last = done == packets;
        const uint64_t position = std::min(claimed, last ? total : (done - 1) * 4096);
        out += page(std::vector<std::string>(size_t(n), std::string(1, '\0')), position, last ? 4 : 0);
    }
    return out;
}

// An MP3 file image of silence: MPEG 2.5 layer III frames at 8 kHz and 8 kbit/s, mono, each 72
// bytes for 72 ms, with empty side information. An hour takes 3.6 MB.
inline std::string mp3Silence(double seconds)
{
    const std::string frame = std::string("\xff\xe3\x18\xc4", 4) + std::string(68, '\0');
    std::string out;
    for (int64_t n = int64_t(seconds * 8000 / 576); n > 0; --n)
        out += frame;
    return out;
}

// A Creative Voice (VOC) file image: 8-bit unsigned samples at 8 kHz, silent.
inline std::string vocImage(int milliseconds)
{
    const std::string data(size_t(8 * milliseconds), char(128));
    const uint32_t length = uint32_t(data.size()) + 2;
    std::string out = std::string("Creative Voice File\x1a", 20) + std::string("\x1a\x00\x0a\x01\x29\x11", 6);
    out += std::string(1, '\x01') + char(length) + char(length >> 8) + char(length >> 16);
    out += std::string(1, char(256 - 1000000 / 8000)) + std::string(1, '\0') + data + std::string(1, '\0');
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

// Counts, from the mixer's own thread, the audio the mixer mixes while the music stream plays.
class MusicPlayback {
public:
    MusicPlayback()
    {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        m_bytesPerMs = double(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8) / 1000.0;
        m_registered = Mix_RegisterEffect(MIX_CHANNEL_POST, &MusicPlayback::count, nullptr, this) != 0;
    }
    ~MusicPlayback()
    {
        if (m_registered)
            Mix_UnregisterEffect(MIX_CHANNEL_POST, &MusicPlayback::count);
    }
    MusicPlayback(const MusicPlayback&) = delete;
    MusicPlayback& operator=(const MusicPlayback&) = delete;

    // Waits until the mixer has mixed the given length with music playing; false when the music
    // stopped first. Only a mixer that stops altogether makes it give up (after a minute).
    bool waitForPlayed(double milliseconds)
    {
        const double bytes = milliseconds * m_bytesPerMs;
        for (int i = 0; i < 60000 && m_registered; ++i) {
            if (double(m_bytes.load()) >= bytes)
                return Mix_PlayingMusic() != 0;
            if (!Mix_PlayingMusic())
                return false;
            SDL_Delay(1);
        }
        return false;
    }

private:
    static void count(int, void*, int len, void* self)
    {
        if (Mix_PlayingMusic())
            static_cast<MusicPlayback*>(self)->m_bytes += len;
    }

    double m_bytesPerMs = 0;
    bool m_registered = false;
    std::atomic<int64_t> m_bytes{0};
};
