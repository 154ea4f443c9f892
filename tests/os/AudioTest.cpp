#include "os/Audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A mono 16-bit PCM WAV file image of the given length.
std::vector<uint8_t> wavImage(int milliseconds)
{
    const int rate = 22050;
    const int samples = rate * milliseconds / 1000;
    const uint32_t dataBytes = uint32_t(samples) * 2;
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (int i = 0; i < samples; ++i)
        u16(uint16_t(int16_t((i % 50) * 400 - 10000)));
    return out;
}

class OsAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(os::audioInit(16, &error)) << error;
    }
};

bool waitUntilSilent(const os::AudioChannel& ch)
{
    for (int i = 0; i < 300 && os::audioIsPlaying(ch); ++i)
        SDL_Delay(10);
    return !os::audioIsPlaying(ch);
}

TEST_F(OsAudio, DecodesFromMemoryAndRejectsGarbage)
{
    std::vector<uint8_t> wav = wavImage(20);
    os::AudioSound good(wav.data(), wav.size());
    EXPECT_TRUE(good.valid());
    const char junk[] = "not a sound file at all";
    os::AudioSound bad(junk, sizeof junk);
    EXPECT_FALSE(bad.valid());
    EXPECT_FALSE(os::audioPlay(bad, 1.0f).valid());
}

TEST_F(OsAudio, PlaysEndsAndStops)
{
    std::vector<uint8_t> wav = wavImage(30);
    os::AudioSound once(wav.data(), wav.size());
    os::AudioChannel ch = os::audioPlay(once, 1.0f);
    ASSERT_TRUE(ch.valid());
    EXPECT_TRUE(os::audioIsPlaying(ch));
    EXPECT_TRUE(waitUntilSilent(ch));

    os::AudioSound loop(wav.data(), wav.size());
    loop.setLooping(true);
    os::AudioChannel looping = os::audioPlay(loop, 0.0f);
    ASSERT_TRUE(looping.valid());
    SDL_Delay(120); // four times its length: still going
    EXPECT_TRUE(os::audioIsPlaying(looping));
    os::audioStop(looping);
    EXPECT_FALSE(os::audioIsPlaying(looping));
}

TEST_F(OsAudio, AStaleHandleNeverTouchesTheChannelsNextSound)
{
    std::vector<uint8_t> wav = wavImage(20);
    os::AudioSound shortSound(wav.data(), wav.size());
    os::AudioSound loop(wav.data(), wav.size());
    loop.setLooping(true);

    os::AudioChannel first = os::audioPlay(shortSound, 1.0f);
    ASSERT_TRUE(first.valid());
    ASSERT_TRUE(waitUntilSilent(first));
    // The free channel is handed out again.
    os::AudioChannel second = os::audioPlay(loop, 1.0f);
    ASSERT_EQ(second.channel, first.channel);

    os::audioStop(first);
    os::audioSetVolume(first, 0.0f);
    EXPECT_FALSE(os::audioIsPlaying(first));
    EXPECT_TRUE(os::audioIsPlaying(second));

    // A stopped handle is spent as well.
    os::audioStop(second);
    os::AudioChannel third = os::audioPlay(loop, 1.0f);
    ASSERT_EQ(third.channel, second.channel);
    os::audioStop(second);
    EXPECT_TRUE(os::audioIsPlaying(third));
    os::audioStop(third);
}

TEST_F(OsAudio, AllChannelsBusyGivesNoChannel)
{
    std::vector<uint8_t> wav = wavImage(20);
    os::AudioSound loop(wav.data(), wav.size());
    loop.setLooping(true);
    std::vector<os::AudioChannel> plays;
    for (int i = 0; i < 16; ++i) {
        plays.push_back(os::audioPlay(loop, 0.0f));
        ASSERT_TRUE(plays.back().valid());
    }
    EXPECT_FALSE(os::audioPlay(loop, 0.0f).valid());
    for (auto& p : plays)
        os::audioStop(p);
}

} // namespace
