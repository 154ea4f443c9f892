#include "fs/fileSystem.h"
#include "os/Audio.h"
#include "os/Random.h"
#include "platform/Config.h"
#include "platform/Sound.h"
#include "support/AudioTestSupport.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

void writeWav(const std::string& path, int milliseconds)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << wavImage(milliseconds);
}

std::string g_root;
std::unique_ptr<LogRecorder> g_log;

MixerPlatformSoundPlay* platformPlay(const StrongPtr<SoundPlay>& p)
{
    return static_cast<MixerPlatformSoundPlay*>(p->m_platformPlay.get());
}

std::string configText()
{
    std::ifstream in(g_root + "/save/config/config.xml");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tests run in order over one sound system: it starts once per process.
class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/hvSoundXXXXXX";
        g_root = mkdtemp(tmpl);
        const std::string assets = g_root + "/install/data/assets";
        writeWav(assets + "/sfx/hit_1.wav", 2000);
        writeWav(assets + "/sfx/hit_2.wav", 2000);
        writeWav(assets + "/sfx/engineLoop_1.wav", 50);
        writeWav(assets + "/sfx/loop.wav", 50);
        writeWav(assets + "/sfx/weapons/zap.big.wav", 50);
        writeWav(assets + "/sfx/stray.mp3", 50); // music files count only under music
        std::ofstream(assets + "/sfx/readme.txt") << "not a sound";
        // WAV data under an .mp3 name: the mixer tells the format from the bytes.
        writeWav(assets + "/music/mTheme.mp3", 50);
        writeWav(assets + "/music/menu/mOther_2.mp3", 50);
        std::filesystem::create_directories(g_root + "/save");
        fs::initMounts(g_root + "/install/", g_root + "/save");
        g_config = new Config("/config/config.xml");
        // Music starts muted: the flag is read on first use.
        g_config->setBool("sound.musicOn", false);
        g_log = std::make_unique<LogRecorder>();
    }
    static void TearDownTestSuite()
    {
        stopMusic();
        g_log.reset();
        std::filesystem::remove_all(g_root);
    }
};

TEST_F(SoundTest, NothingPlaysBeforeTheFirstUpdate)
{
    EXPECT_FALSE(playSfx("hit"));
    EXPECT_TRUE(eventSounds().empty());
}

TEST_F(SoundTest, FilesBecomeEventsWithVariants)
{
    updateSound(1.0f / 60);
    EXPECT_FLOAT_EQ(soundClock, 1.0f / 60);
    ASSERT_NE(findEventSound("hit"), nullptr);
    EXPECT_EQ(findEventSound("hit")->m_variants.size(), 2u);
    EXPECT_FALSE(findEventSound("hit")->m_looping);
    EXPECT_EQ(findEventSound("hit")->m_maxPlays, 3);
    EXPECT_FLOAT_EQ(findEventSound("hit")->m_minInterval, 0.1f);
    ASSERT_NE(findEventSound("engineLoop"), nullptr);
    EXPECT_TRUE(findEventSound("engineLoop")->m_looping);
    ASSERT_NE(findEventSound("loop"), nullptr);
    EXPECT_FALSE(findEventSound("loop")->m_looping); // "Loop" is case-sensitive
    ASSERT_NE(findEventSound("zap"), nullptr);         // a subfolder's file by its name alone
    ASSERT_NE(findEventSound("mTheme"), nullptr);
    EXPECT_TRUE(findEventSound("mTheme")->m_looping); // music loops
    ASSERT_NE(findEventSound("mOther"), nullptr);
    EXPECT_EQ(findEventSound("stray"), nullptr);
    EXPECT_EQ(findEventSound("readme"), nullptr);
    EXPECT_EQ(findEventSound("Hit"), nullptr);
    EXPECT_EQ(eventSounds().size(), 6u);

    EXPECT_EQ(soundEventName("hit_10.wav"), "hit");
    EXPECT_EQ(soundEventName("big_gun.boom_1.wav"), "big");
    EXPECT_EQ(soundEventName("a.b_c.wav"), "a");
}

TEST_F(SoundTest, AnEventPlaysAtMostOncePerTenthOfASecondAndThreeAtATime)
{
    soundClock = 10.0f;
    StrongPtr<SoundPlay> first = playSfx("hit");
    ASSERT_TRUE(first);
    EXPECT_TRUE(platformPlay(first)->hasChannel());
    EXPECT_FALSE(playSfx("hit")); // same sound time
    soundClock = 10.05f;
    EXPECT_FALSE(playSfx("hit"));
    soundClock = 10.0f + 0.1f; // exactly the interval later passes
    StrongPtr<SoundPlay> second = playSfx("hit");
    ASSERT_TRUE(second);
    soundClock = 11.0f;
    StrongPtr<SoundPlay> third = playSfx("hit");
    ASSERT_TRUE(third);
    EXPECT_TRUE(platformPlay(first)->hasChannel());

    // The fourth stops the oldest, which is still sounding.
    soundClock = 12.0f;
    StrongPtr<SoundPlay> fourth = playSfx("hit");
    ASSERT_TRUE(fourth);
    EXPECT_FALSE(platformPlay(first)->hasChannel());
    EXPECT_TRUE(platformPlay(second)->hasChannel());
    EXPECT_EQ(findEventSound("hit")->m_plays.size(), 3u);
    EXPECT_EQ(findEventSound("hit")->m_plays.front(), second);

    // Stopping a stopped play does nothing; the play that took its channel goes on.
    first->m_platformPlay->stop();
    EXPECT_TRUE(platformPlay(fourth)->hasChannel());
    EXPECT_FALSE(playSfx("noSuchEvent"));
    for (auto& p : {second, third, fourth})
        p->m_platformPlay->stop();
    updateSound(0);
    EXPECT_TRUE(livePlays().empty());
}

TEST_F(SoundTest, MutingReachesPlayingSoundsAndIsWrittenToTheConfiguration)
{
    soundClock = 20.0f;
    StrongPtr<SoundPlay> p = playSfx("engineLoop");
    ASSERT_TRUE(p);
    EXPECT_FALSE(platformPlay(p)->m_mutedApplied);

    setSfxMuted(true);
    EXPECT_NE(configText().find("<sfxOn>false</sfxOn>"), std::string::npos) << configText();
    updateSound(0);
    EXPECT_TRUE(platformPlay(p)->m_mutedApplied);
    soundClock = 21.0f;
    StrongPtr<SoundPlay> quiet = playSfx("engineLoop");
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(platformPlay(quiet)->m_mutedApplied);

    setSfxMuted(false);
    EXPECT_NE(configText().find("<sfxOn>true</sfxOn>"), std::string::npos) << configText();
    updateSound(0);
    EXPECT_FALSE(platformPlay(p)->m_mutedApplied);
    EXPECT_FALSE(platformPlay(quiet)->m_mutedApplied);
    p->m_platformPlay->stop();
    quiet->m_platformPlay->stop();
}

TEST_F(SoundTest, MusicLoopsAndSwitchesByName)
{
    soundClock = 30.0f;
    g_log->clear();
    playMusic("mTheme");
    EXPECT_EQ(currentMusicName(), "mTheme");
    ASSERT_EQ(findEventSound("mTheme")->m_plays.size(), 1u);
    StrongPtr<SoundPlay> theme = findEventSound("mTheme")->m_plays.back();
    // "sound.musicOn" was false before the flag was first read: music starts at volume 0.
    EXPECT_TRUE(platformPlay(theme)->m_mutedApplied);

    soundClock = 31.0f;
    playMusic("mTheme"); // the same music goes on
    EXPECT_EQ(findEventSound("mTheme")->m_plays.size(), 1u);
    EXPECT_TRUE(platformPlay(theme)->hasChannel());
    EXPECT_EQ(g_log->lines(), (std::vector<std::string>{"sfxAndroid: music start mTheme", "sfxAndroid: music start end mTheme",
                                                      "sfxAndroid: music start mTheme"}));

    // The music is longer than its file: it loops.
    ASSERT_TRUE(platformPlay(theme)->m_channel);
    {
        ChannelPlayback played(platformPlay(theme)->m_channel->channel);
        EXPECT_TRUE(played.waitForPlayed(4 * 50));
    }
    updateSound(0.01f);
    EXPECT_TRUE(platformPlay(theme)->hasChannel());

    playMusic("mOther");
    EXPECT_FALSE(platformPlay(theme)->hasChannel());
    EXPECT_EQ(currentMusicName(), "mOther");

    playMusic("noSuchMusic"); // silence
    EXPECT_EQ(currentMusicName(), "noSuchMusic");
    StrongPtr<SoundPlay> other = findEventSound("mOther")->m_plays.back();
    EXPECT_FALSE(platformPlay(other)->hasChannel());
}

} // namespace

// A sound file the mixer cannot decode is told once, by its path and the mixer's reason, and is
// left out of its event rather than kept as a silent variant.
TEST_F(SoundTest, ASoundThatCannotBeDecodedIsToldAndLeftOut)
{
    if (!os::audioAvailable())
        GTEST_SKIP() << "no audio device";
    const std::string eightBytes(8, '\0');
    const std::string wave64 = std::string("riff") + std::string(36, '\x11');
    const struct {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"float64.wav", wavFileImage("RIFF", 3, 64, std::string(64, '\0'), 64)},
        {"rf64.wav", wavFileImage("RF64", 1, 16, std::string(64, '\0'), 64)},
        {"wave64.wav", wave64},
        {"headerOnly.wav", wavFileImage("RIFF", 1, 16, "", 44100)},
        {"noData.wav", wavFileImage("RIFF", 1, 16, "", 0).substr(0, 36)},
        {"empty.wav", ""},
        {"text.wav", "not a sound at all"},
    };
    const std::string folder = g_root + "/install/data/assets/badSfx/";
    std::filesystem::create_directories(folder);
    for (const auto& c : cases) {
        std::ofstream(folder + c.file, std::ios::binary) << c.bytes;
        ErrorCapture errors;
        EXPECT_FALSE(createPlatformSound(std::string("/assets/badSfx/") + c.file, false)) << c.file;
        ASSERT_EQ(errors.count(), 1u) << c.file;
        EXPECT_TRUE(errors.contains("The sound file " + folder + c.file + " cannot be played: ")) << errors.messages()[0];
    }
    // A sound one decodes, without a word.
    std::ofstream(folder + "good.wav", std::ios::binary) << wavImage(50);
    ErrorCapture errors;
    EXPECT_TRUE(createPlatformSound("/assets/badSfx/good.wav", false));
    EXPECT_EQ(errors.count(), 0u);
}

// Whether a sound plays hangs on the sound clock and on what played before: choosing its variant
// takes no number from the game's generator, so the battles' draws stay the same.
TEST_F(SoundTest, ASoundLeavesTheGamesRandomNumbersAlone)
{
    os::srand(7);
    const int first = os::rand();
    const int second = os::rand();
    os::srand(7);
    EXPECT_EQ(os::rand(), first);
    soundClock = 100.0f;
    StrongPtr<SoundPlay> play = playSfx("hit");
    ASSERT_TRUE(play);
    EXPECT_EQ(os::rand(), second);
    play->m_platformPlay->stop();
    updateSound(0);
}
