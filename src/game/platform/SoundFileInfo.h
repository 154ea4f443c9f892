#pragma once
#include <string>

// What a sound file holds and how long it plays, read from its bytes without decoding them. The
// game plays WAVE, Ogg Vorbis and MP3 files (whatever their names end in); a sound effect is
// decoded whole, so its length is judged before the decoder runs.
struct SoundFileInfo {
    enum class Kind { unknown, wave, oggVorbis, mp3 };
    Kind kind = Kind::unknown;
    // How long the file plays when decoded whole, in seconds: what its headers give, and never
    // less than its data can hold (a header that claims less does not make the decoder stop
    // sooner). Below 0 for a WAVE file in a coding the game does not know: whether the decoder
    // reads it at all is then the decoder's to say.
    double seconds = -1;
    // The most the decoder could make of the file, at least seconds: for MP3, whose decoder looks
    // for frames wherever the ones before it leave off, every place in the frames it is given
    // (soundDecoderBytes) where a frame could begin counts.
    double mostSeconds = -1;
    // Why the game does not play the file (of a kind it does not play, or whose header it cannot
    // play); empty when it takes it.
    std::string problem;
};

SoundFileInfo soundFileInfo(const std::string& bytes);

// The bytes the decoder is given. For an MP3 file, its frames of the first frame's kind (MPEG
// version, layer, sample rate, mono or not), one after another, and nothing else: no tags, no
// bytes between frames, no frames of another kind, which the decoder would find in what lies
// between and switch its output to midway (the mixer reads past its own buffer on such a
// switch). For a WAVE file, its data chunk's length cut to what the file holds (the decoder sets
// the declared length aside first, gigabytes for a few bytes). Other files as they are.
std::string soundDecoderBytes(const std::string& bytes);

// The longest sound effect the game decodes: a minute in the mixer's format (44.1 kHz stereo,
// 16 bits) is about 10 MB.
constexpr double kMaxSoundEffectSeconds = 60;

// A length as a player reads it: "45 seconds", "25 minutes", "2 hours".
std::string soundLengthInWords(double seconds);
