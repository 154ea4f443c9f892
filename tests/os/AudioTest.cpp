/*
 * Tests the os audio layer against the real mixer, which is opened once for the whole suite with
 * 16 channels. Sounds are built from in-memory WAV images made by wavImage, played to get channel
 * handles, and then checked through audioIsPlaying, audioStop and audioSetVolume. ChannelPlayback
 * and MusicPlayback wait until a channel, or the music stream, has played a given length. The
 * cases cover decoding, looping, reused channels with stale handles, streamed sounds on the music
 * stream, and running out of channels.
 */
#include "os/Audio.h"
#include "support/AudioTestSupport.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class OsAudio : public ::testing::Test {
protected:
    // Runs once before any test of the suite, so every test shares the same 16 channels;
    // AllChannelsBusyGivesNoChannel relies on that count.
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(os::audioInit(16, &error)) << error;
    }
};

bool waitUntilSilent(const os::AudioChannel& ch)
{
    // Polls at most 300 times with 10 ms apart, so it gives up after about 3 s instead of hanging
    // on a sound that never ends.
    for (int i = 0; i < 300 && os::audioIsPlaying(ch); ++i)
        SDL_Delay(10);
    return !os::audioIsPlaying(ch);
}

TEST_F(OsAudio, DecodesFromMemoryAndRejectsGarbage)
{
    const std::string wav = wavImage(20);
    os::AudioSound good(wav.data(), wav.size());
    EXPECT_TRUE(good.valid());
    const char junk[] = "not a sound file at all";
    os::AudioSound bad(junk, sizeof junk);
    EXPECT_FALSE(bad.valid());
    // An invalid sound gives an invalid handle, not a channel.
    EXPECT_FALSE(os::audioPlay(bad, 1.0f).valid());
}

TEST_F(OsAudio, PlaysEndsAndStops)
{
    const std::string wav = wavImage(30);
    os::AudioSound once(wav.data(), wav.size());
    os::AudioChannel ch = os::audioPlay(once, 1.0f);
    ASSERT_TRUE(ch.valid());
    EXPECT_TRUE(os::audioIsPlaying(ch));
    EXPECT_TRUE(waitUntilSilent(ch));

    os::AudioSound loop(wav.data(), wav.size());
    loop.setLooping(true);
    // Volume 0 keeps the loop quiet while it runs.
    os::AudioChannel looping = os::audioPlay(loop, 0.0f);
    ASSERT_TRUE(looping.valid());
    // Played four times its length: still going.
    ChannelPlayback played(looping.channel);
    // A sound that did not loop would have ended after one length of 30, long before four lengths
    // have played.
    EXPECT_TRUE(played.waitForPlayed(4 * 30));
    EXPECT_TRUE(os::audioIsPlaying(looping));
    os::audioStop(looping);
    EXPECT_FALSE(os::audioIsPlaying(looping));
}

TEST_F(OsAudio, AStaleHandleNeverTouchesTheChannelsNextSound)
{
    const std::string wav = wavImage(20);
    os::AudioSound shortSound(wav.data(), wav.size());
    os::AudioSound loop(wav.data(), wav.size());
    loop.setLooping(true);

    os::AudioChannel first = os::audioPlay(shortSound, 1.0f);
    ASSERT_TRUE(first.valid());
    ASSERT_TRUE(waitUntilSilent(first));
    // The free channel is handed out again.
    os::AudioChannel second = os::audioPlay(loop, 1.0f);
    // The channel must be reused for what follows to test anything: a handle matched only by
    // channel number would then reach the loop.
    ASSERT_EQ(second.channel, first.channel);

    // The spent handle's stop and volume change must leave the loop on the same channel untouched.
    os::audioStop(first);
    os::audioSetVolume(first, 0.0f);
    EXPECT_FALSE(os::audioIsPlaying(first));
    EXPECT_TRUE(os::audioIsPlaying(second));

    // A stopped handle is spent as well.
    os::audioStop(second);
    os::AudioChannel third = os::audioPlay(loop, 1.0f);
    ASSERT_EQ(third.channel, second.channel);
    // second was already stopped, so this call must not reach third, which now holds the same
    // channel.
    os::audioStop(second);
    EXPECT_TRUE(os::audioIsPlaying(third));
    os::audioStop(third);
}

// A streamed sound plays on the music stream beside the channels' sounds, decoded as it plays
// from its own copy of the file image; a second streamed play takes the stream over, and the
// first one's handle then counts as ended and no longer reaches the stream.
TEST_F(OsAudio, AStreamedSoundPlaysOnTheMusicStream)
{
    std::string wav = wavImage(40);
    os::AudioSound first(wav.data(), wav.size(), os::AudioSound::Mode::streamed);
    // Overwriting the image after construction shows that later decoding reads the sound's own
    // copy, not these zeros.
    wav.assign(wav.size(), '\0'); // the sound keeps its own copy
    ASSERT_TRUE(first.valid()) << first.error();
    EXPECT_TRUE(first.streamed());
    // A streamed sound decodes nothing up front, while the effect below is decoded whole when it
    // is built.
    EXPECT_EQ(first.decodedBytes(), 0u);
    first.setLooping(true);
    const std::string other = wavImage(40);
    os::AudioSound second(other.data(), other.size(), os::AudioSound::Mode::streamed);
    second.setLooping(true);
    os::AudioSound effect(other.data(), other.size());
    EXPECT_FALSE(effect.streamed());
    EXPECT_GT(effect.decodedBytes(), 0u);

    os::AudioChannel music = os::audioPlay(first, 1.0f);
    ASSERT_TRUE(music.valid());
    os::AudioChannel sfx = os::audioPlay(effect, 1.0f);
    ASSERT_TRUE(sfx.valid());
    EXPECT_NE(sfx.channel, music.channel);
    {
        MusicPlayback played;
        EXPECT_TRUE(played.waitForPlayed(4 * 40)); // it loops
    }
    EXPECT_TRUE(os::audioIsPlaying(music));

    os::AudioChannel next = os::audioPlay(second, 1.0f);
    ASSERT_TRUE(next.valid());
    // The second streamed play took the stream, so the first handle counts as ended.
    EXPECT_FALSE(os::audioIsPlaying(music));
    os::audioStop(music); // spent: the stream plays on
    EXPECT_TRUE(os::audioIsPlaying(next));
    os::audioSetVolume(next, 0.0f);
    os::audioStop(next);
    EXPECT_FALSE(os::audioIsPlaying(next));
    // Checked straight against SDL_mixer: stopping next stopped the stream itself.
    EXPECT_FALSE(Mix_PlayingMusic());

    const char junk[] = "not a sound file at all";
    os::AudioSound bad(junk, sizeof junk, os::AudioSound::Mode::streamed);
    EXPECT_FALSE(bad.valid());
    EXPECT_NE(bad.error().find("the sound library cannot open it"), std::string::npos) << bad.error();
    os::audioStop(sfx);
}

TEST_F(OsAudio, AllChannelsBusyGivesNoChannel)
{
    const std::string wav = wavImage(20);
    os::AudioSound loop(wav.data(), wav.size());
    loop.setLooping(true);
    std::vector<os::AudioChannel> plays;
    // 16 plays fill every channel opened in SetUpTestSuite.
    for (int i = 0; i < 16; ++i) {
        plays.push_back(os::audioPlay(loop, 0.0f));
        ASSERT_TRUE(plays.back().valid());
    }
    // The seventeenth play finds no free channel.
    EXPECT_FALSE(os::audioPlay(loop, 0.0f).valid());
    for (auto& p : plays)
        os::audioStop(p);
}

} // namespace
