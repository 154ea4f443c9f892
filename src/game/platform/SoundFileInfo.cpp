#include "platform/SoundFileInfo.h"

#include "base/FileKind.h"
#include "base/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

constexpr const char* kKindsPlayed = "the game plays WAVE, Ogg Vorbis and MP3 sounds";

// The highest sample rate the game plays: the mixer's resampler sizes its buffers from the ratio
// to its own rate and overflows them some way above this (from about 6 MHz).
constexpr uint32_t kMaxSampleRate = 384000;

uint32_t le16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t le32(const uint8_t* p)
{
    return le16(p) | le16(p + 2) << 16;
}

// --- WAVE ---------------------------------------------------------------------------------------

// The chunks of a WAVE file that matter: the format, and the first data chunk.
struct WaveChunks {
    bool haveFormat = false;
    uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
    size_t dataAt = 0;       // where the data chunk's length field is; 0 without one
    uint32_t dataLength = 0; // as the chunk declares it
};

WaveChunks waveChunks(const uint8_t* b, size_t size)
{
    WaveChunks w;
    for (size_t at = 12; size - at >= 8;) {
        const uint32_t length = le32(b + at + 4);
        const size_t body = at + 8;
        if (std::equal(b + at, b + at + 4, "fmt ") && length >= 16 && size - body >= 16) {
            w.tag = le16(b + body);
            w.channels = le16(b + body + 2);
            w.rate = le32(b + body + 4);
            w.bits = le16(b + body + 14);
            // The extensible format names its coding in its sub-format's first two bytes.
            if (w.tag == 0xfffe && length >= 40 && size - body >= 26)
                w.tag = le16(b + body + 24);
            w.haveFormat = true;
        } else if (std::equal(b + at, b + at + 4, "data")) {
            w.dataAt = at + 4;
            w.dataLength = length;
            break;
        }
        // Chunks keep an even alignment.
        const uint64_t next = uint64_t(body) + length + (length & 1);
        if (next > size)
            break;
        at = size_t(next);
    }
    return w;
}

// The length of the first data chunk's samples, in the coding its format chunk names. The
// decoder reads no more than the data chunk holds, and no more than the file holds of it.
void readWave(const uint8_t* b, size_t size, SoundFileInfo& info)
{
    info.kind = SoundFileInfo::Kind::wave;
    const WaveChunks w = waveChunks(b, size);
    const uint32_t tag = w.tag, channels = w.channels, rate = w.rate, bits = w.bits;
    const size_t dataBytes = w.dataAt ? std::min<size_t>(w.dataLength, size - w.dataAt - 4) : size - 12;
    if (!w.haveFormat)
        return; // nothing the decoder can read: it says why
    // The mixer's sample formats hold one to eight channels (a count past 255 wraps to none, and
    // its stream divides by it).
    if (channels == 0 || channels > 8) {
        info.problem = formatString("it is a WAVE file of %u channels, and the game plays sounds of one to eight",
                                    unsigned(channels));
        return;
    }
    if (rate == 0 || rate > kMaxSampleRate) {
        info.problem = formatString("it is a WAVE file of %u samples a second, and the game plays sounds of 1 to %u",
                                    unsigned(rate), unsigned(kMaxSampleRate));
        return;
    }
    // Bytes per sample of one channel, in halves: the ADPCM codings take four bits a sample.
    uint64_t halfBytes = 0;
    switch (tag) {
    case 1: // integer PCM
    case 3: // floating-point PCM
        if (bits >= 1 && bits <= 32)
            halfBytes = 2 * ((bits + 7) / 8);
        break;
    case 6: // A-law
    case 7: // mu-law
        halfBytes = 2;
        break;
    case 2:    // Microsoft ADPCM
    case 0x11: // IMA ADPCM
        halfBytes = 1;
        break;
    default:
        break;
    }
    if (halfBytes == 0)
        return; // a coding the game does not know
    const uint64_t frames = uint64_t(dataBytes) * 2 / (halfBytes * channels);
    info.seconds = info.mostSeconds = double(frames) / double(rate);
}

// --- Ogg Vorbis ---------------------------------------------------------------------------------

// The checksum of an Ogg page, over the page with its checksum field taken as zero.
uint32_t oggPageCrc(const uint8_t* page, size_t size)
{
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n << 24;
            for (int k = 0; k < 8; ++k)
                c = c & 0x80000000u ? c << 1 ^ 0x04c11db7u : c << 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0;
    for (size_t i = 0; i < size; ++i)
        c = c << 8 ^ table[(c >> 24 ^ (i >= 22 && i < 26 ? 0 : page[i])) & 0xff];
    return c;
}

int ilog(uint64_t v)
{
    int n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

// Vorbis packs its header fields least significant bit first.
class VorbisBits {
public:
    VorbisBits(const uint8_t* data, size_t size) : m_data(data), m_bits(uint64_t(size) * 8) {}
    // The next n bits (at most 32); false once a read passes the end.
    uint32_t read(int n)
    {
        if (m_at + uint64_t(n) > m_bits) {
            m_ok = false;
            m_at = m_bits;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++m_at)
            v |= uint32_t(m_data[m_at >> 3] >> (m_at & 7) & 1) << i;
        return v;
    }
    void skip(uint64_t n)
    {
        if (n > m_bits - m_at) {
            m_ok = false;
            m_at = m_bits;
        } else {
            m_at += n;
        }
    }
    bool ok() const { return m_ok; }

private:
    const uint8_t* m_data;
    uint64_t m_bits;
    uint64_t m_at = 0;
    bool m_ok = true;
};

// The number of values of a lookup table of type 1: the largest r with r^dim <= entries.
uint64_t lookup1Values(uint32_t entries, uint32_t dim)
{
    if (dim == 0)
        return 0;
    uint64_t r = uint64_t(std::floor(std::pow(double(entries), 1.0 / double(dim))));
    auto fits = [&](uint64_t v) {
        uint64_t p = 1;
        for (uint32_t i = 0; i < dim; ++i) {
            p *= v;
            if (p > entries)
                return false;
        }
        return true;
    };
    while (r > 0 && !fits(r))
        --r;
    while (fits(r + 1))
        ++r;
    return r;
}

// The block flag of each mode, from the setup header; empty when the header cannot be read
// (the length then counts every packet as a long block).
std::vector<bool> vorbisModes(const std::string& packet, uint32_t channels)
{
    if (packet.size() < 7 || packet.compare(0, 7, "\x05vorbis", 7) != 0)
        return {};
    VorbisBits in(reinterpret_cast<const uint8_t*>(packet.data()) + 7, packet.size() - 7);
    const uint32_t books = in.read(8) + 1;
    for (uint32_t i = 0; i < books && in.ok(); ++i) {
        if (in.read(24) != 0x564342)
            return {};
        const uint32_t dim = in.read(16);
        const uint32_t entries = in.read(24);
        if (in.read(1)) { // lengths given in runs
            in.read(5);
            for (uint32_t at = 0; at < entries && in.ok();) {
                at += in.read(ilog(entries - at));
                if (at > entries)
                    return {};
            }
        } else {
            const bool sparse = in.read(1);
            for (uint32_t e = 0; e < entries && in.ok(); ++e)
                if (!sparse || in.read(1))
                    in.read(5);
        }
        const uint32_t lookup = in.read(4);
        if (lookup == 1 || lookup == 2) {
            in.skip(64);
            const uint32_t valueBits = in.read(4) + 1;
            in.read(1);
            const uint64_t values = lookup == 1 ? lookup1Values(entries, dim) : uint64_t(entries) * dim;
            in.skip(values * valueBits);
        } else if (lookup != 0) {
            return {};
        }
    }
    const uint32_t times = in.read(6) + 1;
    for (uint32_t i = 0; i < times; ++i)
        if (in.read(16) != 0)
            return {};
    const uint32_t floors = in.read(6) + 1;
    for (uint32_t i = 0; i < floors && in.ok(); ++i) {
        const uint32_t type = in.read(16);
        if (type == 0) {
            in.skip(8 + 16 + 16 + 6 + 8);
            in.skip(uint64_t(in.read(4) + 1) * 8);
        } else if (type == 1) {
            const uint32_t partitions = in.read(5);
            std::vector<uint32_t> classOf(partitions);
            int maxClass = -1;
            for (uint32_t& c : classOf) {
                c = in.read(4);
                maxClass = std::max(maxClass, int(c));
            }
            std::vector<uint32_t> classDim(size_t(maxClass + 1));
            for (uint32_t& d : classDim) {
                d = in.read(3) + 1;
                const uint32_t subclasses = in.read(2);
                if (subclasses)
                    in.read(8);
                in.skip(uint64_t(8) << subclasses);
            }
            in.read(2);
            const uint32_t rangeBits = in.read(4);
            for (uint32_t c : classOf)
                in.skip(uint64_t(classDim[c]) * rangeBits);
        } else {
            return {};
        }
    }
    const uint32_t residues = in.read(6) + 1;
    for (uint32_t i = 0; i < residues && in.ok(); ++i) {
        if (in.read(16) > 2)
            return {};
        in.skip(24 * 3);
        const uint32_t classifications = in.read(6) + 1;
        in.read(8);
        uint64_t books = 0;
        for (uint32_t c = 0; c < classifications; ++c) {
            uint32_t cascade = in.read(3);
            if (in.read(1))
                cascade |= in.read(5) << 3;
            for (; cascade; cascade &= cascade - 1)
                ++books;
        }
        in.skip(books * 8);
    }
    const uint32_t mappings = in.read(6) + 1;
    for (uint32_t i = 0; i < mappings && in.ok(); ++i) {
        if (in.read(16) != 0)
            return {};
        const uint32_t submaps = in.read(1) ? in.read(4) + 1 : 1;
        if (in.read(1))
            in.skip(uint64_t(in.read(8) + 1) * 2 * ilog(channels - 1));
        in.read(2);
        if (submaps > 1)
            in.skip(uint64_t(channels) * 4);
        in.skip(uint64_t(submaps) * 24);
    }
    const uint32_t modeCount = in.read(6) + 1;
    std::vector<bool> modes;
    for (uint32_t i = 0; i < modeCount && in.ok(); ++i) {
        modes.push_back(in.read(1) != 0);
        in.skip(16 + 16 + 8);
    }
    in.read(1);
    return in.ok() ? modes : std::vector<bool>();
}

// One logical stream of an Ogg file, as far as its length goes.
struct OggStream {
    std::string packet; // the packet being put together
    bool inPacket = false;
    int packets = 0;    // complete packets so far
    bool vorbis = false;
    std::string codec;  // what the first packet names
    uint32_t channels = 0, rate = 0;
    uint32_t blockSizes[2] = {0, 0};
    std::vector<bool> modes;
    int64_t previousBlock = -1;
    double samples = 0;
};

std::string oggCodecOf(const std::string& first)
{
    if (first.compare(0, 7, "\x01vorbis", 7) == 0)
        return "vorbis";
    if (first.compare(0, 8, "OpusHead") == 0)
        return "an Ogg Opus sound";
    if (first.compare(0, 5, "\x7f" "FLAC") == 0)
        return "an Ogg FLAC sound";
    if (first.compare(0, 8, "Speex   ") == 0)
        return "an Ogg Speex sound";
    if (first.compare(0, 7, "\x80theora", 7) == 0)
        return "an Ogg Theora video";
    return "an Ogg file of a kind the game does not know";
}

void oggPacket(OggStream& s, const std::string& p)
{
    const int index = s.packets++;
    if (index == 0) {
        s.codec = oggCodecOf(p);
        if (s.codec != "vorbis" || p.size() < 30)
            return;
        const auto* b = reinterpret_cast<const uint8_t*>(p.data());
        s.channels = b[11];
        s.rate = le32(b + 12);
        s.blockSizes[0] = 1u << (b[28] & 15);
        s.blockSizes[1] = 1u << (b[28] >> 4);
        // The decoder takes block sizes of 64 to 8192, the short one no longer than the long one.
        s.vorbis = s.channels > 0 && s.rate > 0 && s.blockSizes[0] >= 64 && s.blockSizes[0] <= s.blockSizes[1] &&
                   s.blockSizes[1] <= 8192;
        return;
    }
    if (!s.vorbis)
        return;
    if (index == 2)
        s.modes = vorbisModes(p, s.channels);
    if (index < 3 || p.empty() || (p[0] & 1))
        return; // a header, or not an audio packet: the decoder skips it
    int64_t block = s.blockSizes[1];
    if (!s.modes.empty()) {
        const uint32_t mode = uint8_t(p[0]) >> 1 & ((1u << ilog(s.modes.size() - 1)) - 1);
        if (mode >= s.modes.size())
            return;
        block = s.blockSizes[s.modes[mode] ? 1 : 0];
    }
    // Each packet after the first gives the overlap of its block and the one before.
    if (s.previousBlock >= 0)
        s.samples += double(s.previousBlock / 4 + block / 4);
    else
        s.samples += double(block / 2);
    s.previousBlock = block;
}

// Every page whose checksum holds is read, as the decoder's sync does; the length is the sum over
// the Vorbis streams of the audio their packets give, whatever the pages' positions claim.
void readOgg(const uint8_t* b, size_t size, SoundFileInfo& info)
{
    std::map<uint32_t, OggStream> streams;
    std::vector<uint32_t> order;
    for (size_t at = 0; size - at >= 27;) {
        if (!std::equal(b + at, b + at + 4, "OggS")) {
            ++at;
            continue;
        }
        // A page cut short or failing its checksum is passed over byte by byte, as the decoder's
        // sync does: what follows may still hold pages.
        const size_t segments = b[at + 26];
        size_t body = 0;
        if (size - at - 27 < segments) {
            ++at;
            continue;
        }
        for (size_t i = 0; i < segments; ++i)
            body += b[at + 27 + i];
        const size_t pageSize = 27 + segments + body;
        if (size - at < pageSize || b[at + 4] != 0 || oggPageCrc(b + at, pageSize) != le32(b + at + 22)) {
            ++at;
            continue;
        }
        const uint8_t flags = b[at + 5];
        const uint32_t serial = le32(b + at + 14);
        auto found = streams.find(serial);
        if (found == streams.end()) {
            if (!(flags & 2)) {
                at += pageSize;
                continue; // a stream whose start is missing is not decoded
            }
            found = streams.emplace(serial, OggStream()).first;
            order.push_back(serial);
        }
        OggStream& s = found->second;
        // A page that does not continue a packet drops the one left unfinished.
        bool skipping = (flags & 1) && !s.inPacket;
        if (!(flags & 1)) {
            s.packet.clear();
            s.inPacket = false;
        }
        const uint8_t* data = b + at + 27 + segments;
        for (size_t i = 0; i < segments; ++i) {
            const uint8_t lace = b[at + 27 + i];
            if (!skipping) {
                // Only the first bytes of an audio packet matter; headers are kept whole.
                if (s.packets < 3 || s.packet.size() < 16)
                    s.packet.append(reinterpret_cast<const char*>(data), lace);
                s.inPacket = true;
            }
            data += lace;
            if (lace < 255) {
                if (!skipping)
                    oggPacket(s, s.packet);
                skipping = false;
                s.packet.clear();
                s.inPacket = false;
            }
        }
        at += pageSize;
    }
    if (order.empty()) {
        info.problem = "it is an Ogg file without a stream that begins in it";
        return;
    }
    double seconds = 0;
    bool vorbis = false;
    for (uint32_t serial : order) {
        const OggStream& s = streams[serial];
        if (s.codec == "vorbis") {
            vorbis = true;
            if (s.rate > kMaxSampleRate) {
                info.problem = formatString("it is an Ogg Vorbis file of %u samples a second, and the game plays "
                                            "sounds of 1 to %u",
                                            unsigned(s.rate), unsigned(kMaxSampleRate));
                return;
            }
            if (s.rate > 0)
                seconds += s.samples / double(s.rate);
        }
    }
    if (!vorbis) {
        const std::string& codec = streams[order[0]].codec;
        info.problem = formatString("it is %s, which the game does not play (%s)",
                                    codec.empty() ? std::string("an Ogg file") : codec, kKindsPlayed);
        return;
    }
    info.kind = SoundFileInfo::Kind::oggVorbis;
    info.seconds = info.mostSeconds = seconds;
}

// --- MP3 ----------------------------------------------------------------------------------------

struct MpegFrame {
    int version = 0; // 1, 2, or 25 for MPEG 2.5
    int layer = 0;
    int bitrate = 0; // kbit/s; 0 for free format
    int rate = 0;
    int padding = 0;
    int samples = 0;
    int size = 0; // bytes; 0 for free format
    bool mono = false;
};

bool mpegFrameAt(const uint8_t* p, MpegFrame& f)
{
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return false;
    const int versionBits = p[1] >> 3 & 3, layerBits = p[1] >> 1 & 3;
    const int bitrateIndex = p[2] >> 4, rateIndex = p[2] >> 2 & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    f.layer = 4 - layerBits;
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 layers II, III
    };
    static const int kRates[3] = {44100, 48000, 32000};
    const int table = f.version == 1 ? f.layer - 1 : f.layer == 1 ? 3 : 4;
    f.bitrate = kBitrates[table][bitrateIndex];
    f.rate = kRates[rateIndex] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
    f.padding = p[2] >> 1 & 1;
    f.mono = (p[3] >> 6) == 3;
    f.samples = f.layer == 1 ? 384 : f.layer == 3 && f.version != 1 ? 576 : 1152;
    if (f.bitrate == 0)
        f.size = 0;
    else if (f.layer == 1)
        f.size = (12000 * f.bitrate / f.rate + f.padding) * 4;
    else
        f.size = f.samples / 8 * 1000 * f.bitrate / f.rate + f.padding;
    return true;
}

// Past the ID3v2 tags and the zero bytes before the first frame; the size when there is nothing
// else.
size_t mpegStart(const uint8_t* b, size_t size)
{
    size_t at = 0;
    while (size - at >= 10 && std::equal(b + at, b + at + 3, "ID3")) {
        const uint64_t tag = uint64_t(b[at + 6] & 0x7f) << 21 | uint64_t(b[at + 7] & 0x7f) << 14 |
                             uint64_t(b[at + 8] & 0x7f) << 7 | uint64_t(b[at + 9] & 0x7f);
        const uint64_t next = at + 10 + tag + ((b[at + 5] & 0x10) ? 10 : 0);
        if (next >= size)
            return size;
        at = size_t(next);
    }
    while (at < size && b[at] == 0)
        ++at;
    return at;
}

bool sameMpegKind(const MpegFrame& a, const MpegFrame& b)
{
    return a.version == b.version && a.layer == b.layer && a.rate == b.rate && a.mono == b.mono;
}

// The frames the decoder is given: from the first frame on, each frame of the first one's kind,
// where the one before ends or, past bytes that are not one, found byte by byte as a decoder finds
// it. take(at, size, frame) is called for each; a last frame cut short is taken as it is. Frames
// in free format (no bit rate, so no size of their own) are left out: from a few of them the
// decoder makes several times the sound they hold.
template <class Take>
void mpegFrames(const uint8_t* b, size_t size, Take&& take)
{
    const size_t start = mpegStart(b, size);
    MpegFrame first;
    if (size - start < 4 || !mpegFrameAt(b + start, first))
        return;
    for (size_t at = start; at < size && size - at >= 4;) {
        MpegFrame f;
        if (!mpegFrameAt(b + at, f) || !sameMpegKind(f, first) || f.size == 0) {
            ++at;
            continue;
        }
        const size_t frameSize = std::min(size_t(f.size), size - at);
        take(at, frameSize, f);
        at += frameSize;
    }
}

// The length is that of the frames the decoder is given; the most a decoder could make of them
// counts a frame at every place in them one could begin.
void readMp3(const uint8_t* b, size_t size, SoundFileInfo& info)
{
    double seconds = 0;
    std::string stream;
    mpegFrames(b, size, [&](size_t at, size_t length, const MpegFrame& f) {
        seconds += double(f.samples) / double(f.rate);
        stream.append(reinterpret_cast<const char*>(b + at), length);
    });
    double most = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(stream.data());
    for (size_t at = 0; at < stream.size() && stream.size() - at >= 4; ++at) {
        MpegFrame f;
        if (mpegFrameAt(s + at, f))
            most += double(f.samples) / double(f.rate);
    }
    info.kind = SoundFileInfo::Kind::mp3;
    info.seconds = seconds;
    info.mostSeconds = std::max(most, seconds);
}

// Whether the bytes are taken for an MP3 file: after its tags, an MPEG audio frame (any layer).
bool looksMpeg(const std::string& bytes, MpegFrame& first)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t start = mpegStart(b, bytes.size());
    return bytes.size() - start >= 4 && mpegFrameAt(b + start, first);
}

} // namespace

SoundFileInfo soundFileInfo(const std::string& bytes)
{
    SoundFileInfo info;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    if (size == 0) {
        info.problem = "the file is empty";
        return info;
    }
    if (size >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0) {
        readWave(b, size, info);
        return info;
    }
    if (bytes.compare(0, 4, "OggS") == 0) {
        readOgg(b, size, info);
        return info;
    }
    const size_t start = mpegStart(b, size);
    MpegFrame first;
    if (looksMpeg(bytes, first)) {
        if (first.layer != 3) {
            info.problem = formatString("it is an MPEG layer %s sound, which the game does not play (%s)",
                                        first.layer == 1 ? "I" : "II", kKindsPlayed);
            return info;
        }
        if (first.bitrate == 0) {
            info.problem = "it is an MP3 file in free format (its frames give no bit rate), which the game does not play";
            return info;
        }
        readMp3(b, size, info);
        return info;
    }
    if (bytes.compare(0, 3, "ID3") == 0) {
        // Tags, then what they were put in front of.
        const FileKind* inner = start < size ? fileKindOf(bytes.substr(start, 64)) : nullptr;
        if (inner)
            info.problem = formatString("it is %s with MP3 tags in front of it, which the game cannot play", inner->what);
        else
            info.problem = "it holds MP3 tags but no MP3 sound after them";
        return info;
    }
    const FileKind* kind = fileKindOf(bytes);
    if (kind && kind->sound)
        info.problem = formatString("it is %s, which the game does not play (%s)", kind->what, kKindsPlayed);
    else if (kind)
        info.problem = formatString("it is %s, not a sound", kind->what);
    else
        info.problem = formatString("it is not a sound file the game knows (%s)", kKindsPlayed);
    return info;
}

std::string soundDecoderBytes(const std::string& bytes)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0) {
        // The decoder sets aside what the data chunk declares before it reads: it is told what
        // the file holds of it.
        const WaveChunks w = waveChunks(b, bytes.size());
        const size_t held = w.dataAt ? bytes.size() - w.dataAt - 4 : 0;
        if (!w.dataAt || w.dataLength <= held)
            return bytes;
        std::string out = bytes;
        for (int i = 0; i < 4; ++i)
            out[w.dataAt + size_t(i)] = char(held >> (8 * i));
        return out;
    }
    MpegFrame first;
    if (bytes.compare(0, 4, "OggS") == 0 || !looksMpeg(bytes, first))
        return bytes;
    std::string stream;
    mpegFrames(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
               [&](size_t at, size_t length, const MpegFrame&) { stream.append(bytes, at, length); });
    return stream;
}

std::string soundLengthInWords(double seconds)
{
    auto count = [](long long n, const char* unit) {
        return formatString("%lld %s%s", n, unit, n == 1 ? "" : "s");
    };
    if (!(seconds < 1e12))
        return "longer than the game can count";
    if (seconds < 120)
        return count((long long)std::ceil(seconds), "second");
    if (seconds < 59.5 * 60)
        return count((long long)std::lround(seconds / 60), "minute");
    const double hours = double(std::lround(seconds / 360)) / 10;
    return hours == 1 ? std::string("1 hour") : formatString("%g hours", hours);
}
