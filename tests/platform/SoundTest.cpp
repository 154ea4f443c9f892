#include "fs/fileSystem.h"
#include "os/Audio.h"
#include "os/Random.h"
#include "platform/Config.h"
#include "platform/Sound.h"
#include "platform/SoundFileInfo.h"
#include "platform/SoundExercise.h"
#include "support/AudioTestSupport.h"
#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"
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

// The tests run over one sound system: it starts once per process, at the first update or as a
// case that needs it starts it.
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
    initSound(); // the events are made as the sound system starts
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
    initSound();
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
        MusicPlayback played;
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

// A sound file the mixer cannot decode is told once, by its path and the reason, and is left out
// of its event rather than kept as a silent variant.
TEST_F(SoundTest, ASoundThatCannotBeDecodedIsToldAndLeftOut)
{
    initSound(); // the device opens as the sound system starts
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
    initSound();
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

namespace {

// A WAVE file of 8-bit mono samples at the given rate, silent.
std::string slowWave(uint32_t rate, double seconds)
{
    std::string w = wavFileImage("RIFF", 1, 8, std::string(size_t(rate * seconds), char(128)), uint32_t(rate * seconds));
    // wavFileImage writes 22050 Hz and its byte rate for 8 bits.
    for (int i = 0; i < 4; ++i) {
        w[size_t(24 + i)] = char(rate >> (8 * i));
        w[size_t(28 + i)] = char(rate >> (8 * i));
    }
    return w;
}

// An Ogg page of one packet, starting a stream.
std::string oggFirstPage(const std::string& packet)
{
    std::string ogg = oggVorbisSilence(0.1, 8000, 1);
    // The identification page is the first 28 + 30 bytes; its packet is swapped for the given one.
    std::string page = ogg.substr(0, 27) + char(packet.size()) + packet;
    static const auto crc = [](const std::string& p) {
        uint32_t c = 0;
        for (char ch : p) {
            c ^= uint32_t(uint8_t(ch)) << 24;
            for (int k = 0; k < 8; ++k)
                c = c & 0x80000000u ? c << 1 ^ 0x04c11db7u : c << 1;
        }
        return c;
    };
    page.replace(22, 4, std::string(4, '\0'));
    const uint32_t c = crc(page);
    for (int i = 0; i < 4; ++i)
        page[size_t(22 + i)] = char(c >> (8 * i));
    return page;
}

} // namespace

// What a sound file is and how long it plays, from its headers: the length is never taken from a
// header that claims less than the data holds, and every kind the game does not play says which
// kind it is.
TEST(SoundFileInfoTest, KindAndLengthComeFromTheBytes)
{
    using Kind = SoundFileInfo::Kind;
    const struct {
        const char* name;
        std::string bytes;
        Kind kind;
        double seconds; // at least this long, and at most a tenth of a second more
    } playable[] = {
        {"wave", wavImage(500), Kind::wave, 0.5},
        {"slow wave", slowWave(1000, 120), Kind::wave, 120},
        {"25-minute ogg", oggVorbisSilence(1500, 44100, 2), Kind::oggVorbis, 1500},
        {"ogg claiming a second", oggVorbisSilence(600, 8000, 1, 1), Kind::oggVorbis, 600},
        {"hour-long mp3", mp3Silence(3600), Kind::mp3, 3600 - 0.072},
        {"mp3 behind a tag", std::string("ID3\x04\0\0\0\0\0\x05", 10) + "tags!" + mp3Silence(1), Kind::mp3, 1 - 0.072},
    };
    for (const auto& c : playable) {
        const SoundFileInfo info = soundFileInfo(c.bytes);
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.problem, "") << c.name;
        EXPECT_GE(info.seconds, c.seconds) << c.name;
        EXPECT_LE(info.seconds, c.seconds + 0.6) << c.name;
    }
    // A WAVE coding the game does not know: the decoder tells whether it reads it.
    const SoundFileInfo mpegInWave = soundFileInfo(wavFileImage("RIFF", 0x55, 16, std::string(64, '\0'), 64));
    EXPECT_EQ(mpegInWave.kind, Kind::wave);
    EXPECT_LT(mpegInWave.seconds, 0);
    EXPECT_EQ(mpegInWave.problem, "");

    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } refused[] = {
        {"voc", vocImage(50), "it is a Creative Voice (VOC) sound, which the game does not play"},
        {"aiff", std::string("FORM\0\0\0\x20" "AIFFCOMM", 16) + std::string(24, '\0'), "it is an AIFF sound, which"},
        {"flac", std::string("fLaC\0\0\0\x22", 8) + std::string(34, '\0'), "it is a FLAC sound, which"},
        {"opus", oggFirstPage(std::string("OpusHead\x01\x01\0\0\x80\xbb\0\0\0\0\0", 19)), "it is an Ogg Opus sound, which"},
        {"mp2", std::string("\xff\xfd\x44\xc4", 4) + std::string(200, '\0'), "it is an MPEG layer II sound, which"},
        {"free format", std::string("\xff\xfb\x08\xc4", 4) + std::string(200, '\0'), "it is an MP3 file in free format"},
        {"midi", std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14), "it is a MIDI file, which"},
        {"png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(30, '\0'), "it is a PNG image, not a sound"},
        {"tags only", std::string("ID3\x04\0\0\0\0\0\x05", 10) + "tags!", "it holds MP3 tags but no MP3 sound after them"},
        {"many channels", wavFileImage("RIFF", 1, 24, std::string(48, '\0'), 48).replace(22, 2, "\0\x40", 2),
         "it is a WAVE file of 16384 channels, and the game plays sounds of one to eight"},
        {"no rate", wavFileImage("RIFF", 1, 16, std::string(48, '\0'), 48).replace(24, 4, std::string(4, '\0')),
         "it is a WAVE file of 0 samples a second, and the game plays sounds of 1 to 384000"},
        {"6 MHz", slowWave(6144000, 0.001), "it is a WAVE file of 6144000 samples a second"},
        {"6 MHz ogg", oggVorbisSilence(0.001, 6144000, 1), "it is an Ogg Vorbis file of 6144000 samples a second"},
        {"text", "not a sound at all", "it is not a sound file the game knows"},
        {"empty", "", "the file is empty"},
    };
    for (const auto& c : refused) {
        const SoundFileInfo info = soundFileInfo(c.bytes);
        EXPECT_EQ(info.problem.rfind(c.problem, 0), 0u) << c.name << ": " << info.problem;
    }
    EXPECT_NE(soundFileInfo(vocImage(50)).problem.find("the game plays WAVE, Ogg Vorbis and MP3 sounds"), std::string::npos);

    EXPECT_EQ(soundLengthInWords(60), "60 seconds");
    EXPECT_EQ(soundLengthInWords(1500.2), "25 minutes");
    EXPECT_EQ(soundLengthInWords(3600), "1 hour");
}

// The decoder is given an MP3 file's frames of the first frame's kind and nothing else: a frame of
// another kind among them (here MPEG-1 layer I, free format, at 44.1 kHz) would switch the
// decoder's output midway, which the mixer does not survive.
TEST(SoundFileInfoTest, TheDecoderIsGivenOnlyWhatTheFileHolds)
{
    const std::string frames = mp3Silence(5 * 0.072);
    ASSERT_EQ(frames.size(), 5u * 72);
    const std::string other = std::string("\xff\xff\x00\x00", 4) + std::string(20, '\x11');
    const std::string file = std::string("ID3\x04\0\0\0\0\0\x05", 10) + "tags!" + frames.substr(0, 216) + "junk" + other +
                             frames.substr(216) + "TAG" + std::string(125, ' ');
    EXPECT_EQ(soundDecoderBytes(file), frames);
    const SoundFileInfo info = soundFileInfo(file);
    EXPECT_NEAR(info.seconds, 0.36, 1e-9);
    EXPECT_NEAR(info.mostSeconds, 0.36, 1e-9);
    // Other kinds reach it as they are, but for a WAVE file whose data chunk declares more than
    // the file holds: the decoder sets the declared length aside first (here 3 GB for 64 bytes).
    EXPECT_EQ(soundDecoderBytes(wavImage(20)), wavImage(20));
    const std::string samples(64, '\x20');
    EXPECT_EQ(soundDecoderBytes(wavFileImage("RIFF", 1, 16, samples, 0xc0000000u)),
              wavFileImage("RIFF", 1, 16, samples, 64));
}

// A sound effect is decoded whole: one longer than the bound is told by its length and left out,
// judged from its headers before anything is decoded; music is streamed as it plays, whatever its
// length, and costs only its file.
TEST_F(SoundTest, ALongSoundEffectIsLeftOutAndLongMusicIsStreamed)
{
    initSound();
    if (!os::audioAvailable())
        GTEST_SKIP() << "no audio device";
    const std::string folder = g_root + "/install/data/assets/long/";
    std::filesystem::create_directories(folder);
    const struct {
        const char* file;
        std::string bytes;
        const char* length;
    } tooLong[] = {
        {"ogg.wav", oggVorbisSilence(1500, 44100, 2), "25 minutes"},
        {"mp3.wav", mp3Silence(3600), "1 hour"},
        {"wave.wav", slowWave(1000, 120), "2 minutes"},
        {"understated.wav", oggVorbisSilence(600, 8000, 1, 1), "10 minutes"},
    };
    for (const auto& c : tooLong) {
        std::ofstream(folder + c.file, std::ios::binary) << c.bytes;
        ErrorCapture errors;
        EXPECT_FALSE(createPlatformSound(std::string("/assets/long/") + c.file, false)) << c.file;
        ASSERT_EQ(errors.count(), 1u) << c.file;
        EXPECT_EQ(errors.messages()[0], "The sound file " + folder + c.file + " cannot be played: it lasts " + c.length +
                                            ", and a sound effect may last at most 60 seconds. The game goes on without it.");
    }
    // Frames whose insides are all frame headers (MPEG 2.5, 72 ms each) could be read as minutes
    // by a decoder that lost its place: refused, though the frames themselves last 0.24 seconds.
    std::string hiding;
    for (int i = 0; i < 10; ++i) {
        std::string frame = std::string("\xff\xfb\xe4\xc4", 4) + std::string(17, '\0');
        while (frame.size() < 960)
            frame += std::string("\xff\xe3\x18\xc4", 4);
        hiding += frame;
    }
    std::ofstream(folder + "hiding.wav", std::ios::binary) << hiding;
    {
        ErrorCapture errors;
        EXPECT_FALSE(createPlatformSound("/assets/long/hiding.wav", false));
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_TRUE(errors.contains("cannot be played: it is damaged (its frames hold what a decoder could read as "))
            << errors.messages()[0];
    }
    // Within the bound it decodes, at the mixer's 44.1 kHz stereo.
    std::ofstream(folder + "ogg50.wav", std::ios::binary) << oggVorbisSilence(50, 44100, 2);
    ErrorCapture errors;
    StrongPtr<PlatformSound> fifty = createPlatformSound("/assets/long/ogg50.wav", false);
    ASSERT_TRUE(fifty);
    const os::AudioSound& decoded = *static_cast<MixerPlatformSound*>(fifty.get())->m_sound;
    EXPECT_FALSE(decoded.streamed());
    EXPECT_GE(decoded.decodedBytes(), size_t(49 * 44100 * 4));

    for (const auto& c : tooLong) {
        const std::string path = std::string("/assets/long/") + c.file;
        StrongPtr<PlatformSound> music = createPlatformSound(path, true, true);
        ASSERT_TRUE(music) << c.file;
        const os::AudioSound& sound = *static_cast<MixerPlatformSound*>(music.get())->m_sound;
        EXPECT_TRUE(sound.streamed()) << c.file;
        EXPECT_EQ(sound.decodedBytes(), 0u) << c.file;
        soundClock += 1;
        StrongPtr<SoundPlay> play = music->play(true);
        ASSERT_TRUE(play) << c.file;
        {
            MusicPlayback played;
            EXPECT_TRUE(played.waitForPlayed(100)) << c.file;
        }
        play->m_platformPlay->stop();
        EXPECT_FALSE(platformPlay(play)->hasChannel());
    }
    EXPECT_EQ(errors.count(), 0u);
}

// The stream does not read every WAVE coding the decoder reads (not IMA ADPCM): such a file among
// the music is decoded whole, as it was before music was streamed.
TEST_F(SoundTest, MusicTheStreamCannotReadIsDecodedWhole)
{
    initSound();
    if (!os::audioAvailable())
        GTEST_SKIP() << "no audio device";
    // Two blocks of 256 bytes, 505 samples each: a header of the first sample and the step index,
    // then 4-bit codes.
    std::string blocks;
    for (int b = 0; b < 2; ++b)
        blocks += std::string(4, '\0') + std::string(252, char(0x17 + b));
    std::string ima = wavFileImage("RIFF", 0x11, 4, blocks, uint32_t(blocks.size()));
    // The format chunk of IMA ADPCM: block align 256, and an extension giving 505 samples a block.
    ima.replace(16, 4, std::string("\x14\0\0\0", 4));
    ima.replace(32, 2, std::string("\0\x01", 2));
    ima.insert(36, std::string("\x02\0\xf9\x01", 4));
    ima.replace(4, 4, std::string({char(ima.size() - 8), char((ima.size() - 8) >> 8), 0, 0}));
    const std::string path = g_root + "/install/data/assets/music/adpcm.mp3";
    std::ofstream(path, std::ios::binary) << ima;
    ErrorCapture errors;
    StrongPtr<PlatformSound> music = createPlatformSound("/assets/music/adpcm.mp3", true, true);
    ASSERT_TRUE(music);
    const os::AudioSound& sound = *static_cast<MixerPlatformSound*>(music.get())->m_sound;
    EXPECT_FALSE(sound.streamed());
    EXPECT_GT(sound.decodedBytes(), 0u);
    EXPECT_EQ(errors.count(), 0u);
    std::filesystem::remove(path);
}

// Kinds the mixer might take but the game does not play are refused with their kind, as sound
// effects and as music.
TEST_F(SoundTest, SoundsOfOtherKindsAreRefusedWithTheirKind)
{
    initSound();
    if (!os::audioAvailable())
        GTEST_SKIP() << "no audio device";
    const std::string folder = g_root + "/install/data/assets/kinds/";
    std::filesystem::create_directories(folder);
    const struct {
        const char* file;
        std::string bytes;
        const char* kind;
    } cases[] = {
        {"voc.wav", vocImage(100), "a Creative Voice (VOC) sound"},
        {"mp2.mp3", std::string("\xff\xfd\x44\xc4", 4) + std::string(200, '\0'), "an MPEG layer II sound"},
    };
    for (const auto& c : cases) {
        std::ofstream(folder + c.file, std::ios::binary) << c.bytes;
        for (bool music : {false, true}) {
            ErrorCapture errors;
            EXPECT_FALSE(createPlatformSound(std::string("/assets/kinds/") + c.file, music, music)) << c.file;
            ASSERT_EQ(errors.count(), 1u) << c.file;
            EXPECT_EQ(errors.messages()[0],
                      std::string(music ? "The music file " : "The sound file ") + folder + c.file + " cannot be played: it is " +
                          c.kind + ", which the game does not play (the game plays WAVE, Ogg Vorbis and MP3 sounds). " +
                          (music ? "The game plays silence in its place." : "The game goes on without it."));
        }
    }
}

// The sound fuzzer's seeds and every input that once failed it, through its own exercise.
TEST_F(SoundTest, FuzzInputsReplay)
{
    initSound(); // the decoder's side runs only with the device open
    ASSERT_TRUE(os::audioAvailable());
    replayFuzzInputs({HV_SOURCE_DIR "/fuzz/platform/seeds/sound", HV_PLATFORM_TEST_DATA "/sound"},
                     [](const FuzzInput& input) {
                         ErrorCapture quiet;
                         fuzz::exerciseSoundFile(input.data(), input.bytes.size(), g_root + "/install");
                     });
}
