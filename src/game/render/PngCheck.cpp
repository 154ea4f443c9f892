/*
 * Checks PNG bytes in two stages that share pngReadChunks. pngProblem walks the chunks from the
 * signature to IEND, testing lengths, checksums, names, order, the header against the size bounds
 * and a palette image's palette, and decompresses nothing. pngDataProblem is meant for bytes that
 * passed: it joins the IDAT bodies, tests the zlib header and inflates them with PngInflate. Its
 * sink counts rows pass by pass, checks each filter byte and stops the inflater at the last row.
 * Only a 32 KB window of the output is ever held.
 */
#include "render/PngCheck.h"

#include "base/FileKind.h"
#include "base/Format.h"

#include <array>
#include <vector>

uint32_t pngCrc(const uint8_t* data, size_t size)
{
    // Built on the first call only, as a function-local static, and shared by every later call.
    // Entry n holds the eight shift-and-xor steps already applied for byte value n, so the loop
    // below handles a whole byte per lookup.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

namespace {

// Reads four bytes as a big-endian value, the byte order of PNG lengths and header fields: 00 00
// 01 2C gives 300.
uint32_t pngBe32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The header chunk's fields.
struct PngHeader {
    int64_t width = 0, height = 0;
    int depth = 0, colorType = 0, compression = 0, filter = 0, interlace = 0;
};

// Zero marks a colour type PNG lacks, which pngHeaderProblem uses as its test of the type.
int pngChannels(int colorType)
{
    switch (colorType) {
    case 0: return 1; // greyscale
    case 2: return 3; // colour
    case 3: return 1; // palette index
    case 4: return 2; // greyscale with alpha
    case 6: return 4; // colour with alpha
    default: return 0;
    }
}

const char* pngColorWords(int colorType)
{
    switch (colorType) {
    case 0: return "greyscale";
    case 2: return "colour";
    case 3: return "palette colour";
    case 4: return "greyscale with alpha";
    default: return "colour with alpha";
    }
}

// Why the header's fields are not a PNG image the game decodes; empty when they are.
std::string pngHeaderProblem(const PngHeader& h)
{
    if (h.width == 0 || h.height == 0)
        return formatString("it has no pixels (%lld x %lld)", (long long)h.width, (long long)h.height);
    if (pngChannels(h.colorType) == 0)
        return formatString("its colour type %d is not one PNG has", h.colorType);
    const int depth = h.depth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return formatString("its bit depth %d is not one PNG allows", depth);
    // Greyscale takes any of the five depths, palette images only 1 to 8, and the other types only
    // 8 or 16, so colour at depth 4 is refused here.
    const bool allowed = h.colorType == 0 || (h.colorType == 3 ? depth <= 8 : depth >= 8);
    if (!allowed)
        return formatString("its bit depth %d is not one PNG allows for %s", depth, pngColorWords(h.colorType));
    if (h.compression != 0)
        return formatString("its compression method %d is not one PNG has", h.compression);
    if (h.filter != 0)
        return formatString("its filter method %d is not one PNG has", h.filter);
    if (h.interlace > 1)
        return formatString("its interlace method %d is not one PNG has", h.interlace);
    // The side tests come first, so the product is only taken of sides of at most kMaxImageSide.
    // 8192 x 8192 passes both side tests, but its 67,108,864 pixels exceed kMaxImagePixels.
    if (h.width > kMaxImageSide || h.height > kMaxImageSide || h.width * h.height > kMaxImagePixels)
        return formatString("it is %lld x %lld pixels, larger than the game takes (at most %d pixels a side "
                            "and %lld pixels in all)",
                            (long long)h.width, (long long)h.height, kMaxImageSide, (long long)kMaxImagePixels);
    // For example, 4096 x 4096 at 8-bit colour with alpha is 4096 x 4096 x 4 x 1 = 64 MB, exactly
    // the bound, and is accepted. The same image at 16 bits is 128 MB and is refused. The message
    // rounds megabytes up.
    const int64_t bytes = h.width * h.height * pngChannels(h.colorType) * (depth == 16 ? 2 : 1);
    if (bytes > kMaxImageBytes)
        return formatString("it is %lld x %lld pixels of %d-bit %s, %lld MB decoded, larger than the game takes "
                            "(at most %lld MB decoded)",
                            (long long)h.width, (long long)h.height, depth, pngColorWords(h.colorType),
                            (long long)((bytes + (1 << 20) - 1) >> 20), (long long)(kMaxImageBytes >> 20));
    return {};
}

bool pngChunkNameIsLetters(const uint8_t* name)
{
    for (int i = 0; i < 4; ++i) {
        // Clearing bit 5 folds lower case onto upper case, so only the 26 ASCII letters in either
        // case land in A..Z.
        const uint8_t c = name[i] & 0xdf; // upper case
        if (c < 'A' || c > 'Z')
            return false;
    }
    return true;
}

// The chunks of a file whose signature holds, from IHDR to IEND: the header, and the image data
// put together. Returns why the chunks are not a PNG image (the reasons of pngProblem).
std::string pngReadChunks(const std::string& text, PngHeader& header, std::string* imageData)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    // Starts past the eight signature bytes, which the callers have already matched. Each chunk is
    // a 4-byte length, a 4-byte name, the body and a 4-byte checksum, hence the 12 bytes of
    // overhead below.
    size_t at = 8;
    bool first = true, palette = false, data = false;
    while (true) {
        if (size - at < 12)
            return "it is cut short";
        const uint32_t length = pngBe32(bytes + at);
        const uint8_t* name = bytes + at + 4;
        const std::string type(text, at + 4, 4);
        // The test compares against what is left rather than adding at + length + 12, so a huge
        // length cannot overflow a sum. A chunk is stepped over only once it fits, so at never
        // passes size.
        if (length > size - at - 12)
            return "it is cut short";
        // The checksum covers the name and the body (length + 4 bytes from the name) and is stored
        // right after the body.
        if (pngCrc(name, size_t(length) + 4) != pngBe32(bytes + at + 8 + length))
            return formatString("it is damaged (the checksum of its %s chunk does not match)", type);
        const uint8_t* body = bytes + at + 8;
        if (first) {
            if (type != "IHDR" || length != 13)
                return "it is damaged (it does not begin with its header chunk)";
            header.width = pngBe32(body);
            header.height = pngBe32(body + 4);
            header.depth = body[8];
            header.colorType = body[9];
            header.compression = body[10];
            header.filter = body[11];
            header.interlace = body[12];
            std::string why = pngHeaderProblem(header);
            if (!why.empty())
                return why;
            first = false;
        } else if (!pngChunkNameIsLetters(name)) {
            return "it is damaged (it has a chunk whose name is not four letters)";
        } else if (type == "IHDR") {
            return "it is damaged (it has two header chunks)";
        } else if (type == "PLTE") {
            if (header.colorType == 3 && (length % 3 != 0 || length > 3 * 256))
                return formatString("its palette is damaged (its chunk holds %u bytes, not whole colours, at most 256)",
                                    unsigned(length));
            // Only a PLTE met before the first IDAT counts, and that first IDAT is the one the
            // check below is made at.
            palette = palette || !data;
        } else if (type == "IDAT") {
            if (!data && header.colorType == 3 && !palette)
                return "it is a palette image without its palette";
            data = true;
            // The bodies of all IDAT chunks are joined in file order, since the compressed stream
            // runs across them.
            if (imageData)
                imageData->append(text, at + 8, length);
        } else if (type == "IEND") {
            return data ? std::string() : std::string("it has no image data");
        } else if (!(name[0] & 0x20)) {
            // A chunk whose name begins in upper case is one a decoder must understand.
            return formatString("it has the chunk %s, which PNG does not define and no decoder can do without", type);
        }
        at += 12 + size_t(length);
    }
}

// Deflate, as the image data is compressed, read only to tell whether it is whole and sound.
class PngInflate {
public:
    // Each byte of output goes to the sink, which returns false to stop (the rows are complete).
    explicit PngInflate(const std::string& in) : m_in(in) {}

    // done means the final block ended, stopped that the sink returned false, and cutShort that
    // the input ran out. damaged covers every malformed code, length or distance.
    enum class Result { done, stopped, damaged, cutShort };

    // Reads blocks until one flagged last ends or a block returns anything but done. Only the
    // window is reset here, so a second run would continue where the first stopped.
    template <class Sink>
    Result run(Sink&& sink)
    {
        m_window.assign(kWindow, 0);
        while (true) {
            const int last = bits(1);
            const int type = bits(2);
            if (m_short)
                return Result::cutShort;
            Result r = Result::done;
            if (type == 0)
                r = stored(sink);
            else if (type == 1)
                r = fixedBlock(sink);
            else if (type == 2)
                r = dynamicBlock(sink);
            else
                return Result::damaged;
            if (r != Result::done)
                return r;
            if (last)
                return Result::done;
        }
    }

    // Counts every byte handed to the sink, including the one whose false return stopped the run.
    size_t produced() const { return m_produced; }
    void skipBytes(size_t n) { m_at += n; }

private:
    // This is the largest back-reference deflate can make: distance code 29 is 24577 plus 13 extra
    // bits of up to 8191, 32768 in all.
    static constexpr size_t kWindow = 32768;
    static constexpr int kMaxBits = 15;

    struct Codes {
        std::array<uint16_t, kMaxBits + 1> count{};
        std::vector<uint16_t> symbols;
    };

    // Takes n bits least significant first, the order deflate packs its fields: from the byte 0x06
    // at bit 0, bits(3) gives 6. Past the end it sets m_short, which nothing clears, and returns
    // 0. Callers therefore check m_short after a group of reads.
    int bits(int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (m_at >= m_in.size()) {
                m_short = true;
                return 0;
            }
            v |= (uint8_t(m_in[m_at]) >> m_bit & 1) << i;
            if (++m_bit == 8) {
                m_bit = 0;
                ++m_at;
            }
        }
        return v;
    }

    // The code of the lengths; false for lengths that are not a code: over-subscribed, or
    // incomplete unless they are a single code of one bit (or no code at all, which only fails
    // when it is used).
    static bool build(Codes& c, const uint8_t* lengths, int n)
    {
        c.count.fill(0);
        for (int i = 0; i < n; ++i)
            ++c.count[lengths[i]];
        const int used = n - c.count[0];
        c.count[0] = 0;
        // left is how many codes are still free at each length: it doubles per length and loses
        // that length's codes. For lengths 1, 1, 1 it is 2 - 3 = -1 at length 1, an
        // over-subscribed set.
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= c.count[len];
            if (left < 0)
                return false;
        }
        std::array<uint16_t, kMaxBits + 2> offsets{};
        for (int len = 1; len <= kMaxBits; ++len)
            offsets[size_t(len + 1)] = uint16_t(offsets[size_t(len)] + c.count[size_t(len)]);
        c.symbols.assign(size_t(used), 0);
        for (int i = 0; i < n; ++i)
            if (lengths[i])
                c.symbols[offsets[lengths[i]]++] = uint16_t(i);
        return left == 0 || used == 0 || (used == 1 && c.count[1] == 1);
    }

    // The next symbol, or -1 when the bits are no code of the set.
    int decode(const Codes& c)
    {
        // Reads the code most significant bit first. first is the smallest code of the current
        // length and index the slot of its first symbol. For lengths A=1, B=2, C=2 the codes are A
        // 0, B 10, C 11. Bits 1 then 0 miss at length 1, since 1 is not below 0 + 1. At length 2
        // the code is 2, which is below 2 + 2, so the result is symbols[1 + 0], B.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= bits(1);
            if (m_short)
                return -1;
            const int count = c.count[size_t(len)];
            if (code - count < first)
                return c.symbols[size_t(index + (code - first))];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }

    template <class Sink>
    bool put(uint8_t byte, Sink& sink)
    {
        m_window[m_produced % kWindow] = byte;
        ++m_produced;
        return sink(byte);
    }

    template <class Sink>
    Result stored(Sink& sink)
    {
        if (m_bit) {
            m_bit = 0;
            ++m_at;
        }
        if (m_in.size() - std::min(m_at, m_in.size()) < 4)
            return Result::cutShort;
        const auto* p = reinterpret_cast<const uint8_t*>(m_in.data()) + m_at;
        // LEN and its complement NLEN are both little-endian: a length of 5 must come with 0xFFFA.
        const unsigned len = p[0] | p[1] << 8, nlen = p[2] | p[3] << 8;
        if (len != (~nlen & 0xffff))
            return Result::damaged;
        m_at += 4;
        for (unsigned i = 0; i < len; ++i) {
            if (m_at >= m_in.size())
                return Result::cutShort;
            if (!put(uint8_t(m_in[m_at++]), sink))
                return Result::stopped;
        }
        return Result::done;
    }

    template <class Sink>
    Result codes(Sink& sink, const Codes& lengthCodes, const Codes& distanceCodes)
    {
        // Length symbol 257 + i stands for kLengthBase[i] plus kLengthExtra[i] extra bits: symbol
        // 266 gives 13 or 14, and 285 gives exactly 258. The distance tables map codes 0 to 29 the
        // same way.
        static const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                   33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        while (true) {
            const int symbol = decode(lengthCodes);
            if (m_short)
                return Result::cutShort;
            if (symbol < 0)
                return Result::damaged;
            if (symbol < 256) {
                if (!put(uint8_t(symbol), sink))
                    return Result::stopped;
                continue;
            }
            if (symbol == 256)
                return Result::done;
            if (symbol > 285)
                return Result::damaged;
            // If the extra bits run out here, bits returns 0 and the distance decode fails on
            // m_short, which is caught just below.
            const int length = kLengthBase[symbol - 257] + bits(kLengthExtra[symbol - 257]);
            const int d = decode(distanceCodes);
            if (m_short)
                return Result::cutShort;
            if (d < 0 || d > 29)
                return Result::damaged;
            const size_t distance = size_t(kDistanceBase[d]) + size_t(bits(kDistanceExtra[d]));
            if (m_short)
                return Result::cutShort;
            if (distance > m_produced)
                return Result::damaged;
            // Bytes are copied one at a time, so a distance shorter than the length repeats bytes
            // just written: distance 1 with length 4 repeats the last byte four times.
            for (int i = 0; i < length; ++i)
                if (!put(m_window[(m_produced - distance) % kWindow], sink))
                    return Result::stopped;
        }
    }

    template <class Sink>
    Result fixedBlock(Sink& sink)
    {
        uint8_t lengths[288 + 30];
        for (int i = 0; i < 288; ++i)
            lengths[i] = uint8_t(i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8);
        for (int i = 0; i < 30; ++i)
            lengths[288 + i] = 5;
        // The fixed distance code leaves two of its 32 codes unused.
        Codes lengthCodes, distanceCodes;
        build(lengthCodes, lengths, 288);
        build(distanceCodes, lengths + 288, 30);
        return codes(sink, lengthCodes, distanceCodes);
    }

    template <class Sink>
    Result dynamicBlock(Sink& sink)
    {
        static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        // The counts are stored less their minimum, giving 257 to 288 length codes, 1 to 32
        // distance codes and 4 to 19 code-length codes. Counts past 286 and 30 are refused.
        const int nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4;
        if (m_short)
            return Result::cutShort;
        if (nlen > 286 || ndist > 30)
            return Result::damaged;
        uint8_t lengths[320] = {};
        for (int i = 0; i < ncode; ++i)
            lengths[kOrder[i]] = uint8_t(bits(3));
        if (m_short)
            return Result::cutShort;
        Codes lengthLengths;
        if (!build(lengthLengths, lengths, 19))
            return Result::damaged;
        // Cleared so that the 19 code-length lengths left in the array do not become lengths of
        // symbols the block never sends.
        std::fill(std::begin(lengths), std::end(lengths), uint8_t(0));
        // Literal/length and distance lengths form one run, so a repeat may cross from one into
        // the other.
        for (int at = 0; at < nlen + ndist;) {
            const int symbol = decode(lengthLengths);
            if (m_short)
                return Result::cutShort;
            if (symbol < 0)
                return Result::damaged;
            if (symbol < 16) {
                lengths[at++] = uint8_t(symbol);
                continue;
            }
            int repeat = 0;
            uint8_t value = 0;
            // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and 18 writes
            // 11 to 138 zeros. A 16 with nothing before it has nothing to repeat.
            if (symbol == 16) {
                if (at == 0)
                    return Result::damaged;
                value = lengths[at - 1];
                repeat = 3 + bits(2);
            } else if (symbol == 17) {
                repeat = 3 + bits(3);
            } else {
                repeat = 11 + bits(7);
            }
            if (m_short)
                return Result::cutShort;
            if (at + repeat > nlen + ndist)
                return Result::damaged;
            while (repeat--)
                lengths[at++] = value;
        }
        // A block that cannot end is no block.
        if (lengths[256] == 0)
            return Result::damaged;
        Codes lengthCodes, distanceCodes;
        if (!build(lengthCodes, lengths, nlen) || !build(distanceCodes, lengths + nlen, ndist))
            return Result::damaged;
        return codes(sink, lengthCodes, distanceCodes);
    }

    // Held by reference, so the string passed in must outlive the inflater.
    const std::string& m_in;
    std::vector<uint8_t> m_window;
    size_t m_at = 0;
    int m_bit = 0;
    bool m_short = false;
    size_t m_produced = 0;
};

} // namespace

std::string pngProblem(const std::string& text)
{
    if (text.empty())
        return "the file is empty";
    if (text.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) {
        if (const FileKind* kind = fileKindOf(text))
            return formatString("it is %s, not a PNG", kind->what);
        return text.size() < 8 ? "it is cut short" : "it is not a PNG image";
    }
    PngHeader header;
    return pngReadChunks(text, header, nullptr);
}

std::string pngDataProblem(const std::string& text)
{
    // Files that fail the signature or the chunk walk give empty here, because those faults are
    // pngProblem's to report. The result only means something after pngProblem has passed.
    if (text.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0)
        return {};
    PngHeader h;
    std::string data;
    if (!pngReadChunks(text, h, &data).empty())
        return {};
    // The zlib wrapper: deflate, a window of at most 32 KB, no preset dictionary.
    if (data.size() < 2)
        return "its image data is cut short (it holds no compressed stream)";
    // The two bytes read as a big-endian number must be a multiple of 31. The common 78 9C gives
    // 30876, which is 31 x 996, and 0x78 gives method 8 with window code 7.
    const unsigned cmf = uint8_t(data[0]), flg = uint8_t(data[1]);
    if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf << 8 | flg) % 31 != 0 || (flg & 0x20))
        return "its image data is damaged (its compressed stream does not begin as one)";

    // The rows the decoder needs, pass by pass: a filter byte, then the pixels' bytes.
    struct Pass {
        int64_t rows, rowBytes;
    };
    std::vector<Pass> passes;
    const int64_t bitsPerPixel = int64_t(pngChannels(h.colorType)) * h.depth;
    auto addPass = [&](int64_t x0, int64_t y0, int64_t dx, int64_t dy) {
        // Ceiling divisions give a pass's columns and rows, and rowBytes rounds bits up to bytes:
        // a 10-pixel row at 2 bits is 20 bits, or 3 bytes. In a 3-pixel-wide image the second pass
        // has (3 - 4 + 7) / 8 = 0 columns and is left out.
        const int64_t w = (h.width - x0 + dx - 1) / dx, rows = (h.height - y0 + dy - 1) / dy;
        if (w > 0 && rows > 0)
            passes.push_back({rows, (w * bitsPerPixel + 7) / 8});
    };
    if (h.interlace == 0) {
        addPass(0, 0, 1, 1);
    } else {
        addPass(0, 0, 8, 8), addPass(4, 0, 8, 8), addPass(0, 4, 4, 8), addPass(2, 0, 4, 4);
        addPass(0, 2, 2, 4), addPass(1, 0, 2, 2), addPass(0, 1, 1, 2);
    }
    int64_t needed = 0;
    for (const Pass& p : passes)
        needed += p.rows * (1 + p.rowBytes);

    size_t pass = 0;
    int64_t row = 0, column = 0;
    std::string badFilter;
    // Tracks pass, row and column in the expected stream; column 0 is each row's filter byte,
    // which must be 0 to 4. After the last byte of the last row it returns false, so the inflater
    // stops and nothing beyond the rows is read.
    auto sink = [&](uint8_t byte) {
        if (column == 0 && byte > 4) {
            badFilter = formatString("its image data is damaged (row %lld%s has the filter type %d, which PNG "
                                     "does not have)",
                                     (long long)row + 1,
                                     passes.size() > 1 ? formatString(" of pass %d", int(pass) + 1) : std::string(),
                                     int(byte));
            return false;
        }
        if (++column == 1 + passes[pass].rowBytes) {
            column = 0;
            if (++row == passes[pass].rows) {
                row = 0;
                if (++pass == passes.size())
                    return false;
            }
        }
        return true;
    };
    // passes is not empty here. Both sides are at least one, and the first pass starts at column
    // 0, row 0, so the sink may index passes[pass] from the first byte.
    PngInflate inflate(data);
    inflate.skipBytes(2);
    const PngInflate::Result result = inflate.run(sink);
    // A bad filter byte is reported first. Next, all rows present counts as sound, even when the
    // run ended stopped. Then comes a damaged stream. Anything else, including a stream that ended
    // before its rows did, is reported as cut short.
    if (!badFilter.empty())
        return badFilter;
    if (pass == passes.size())
        return {};
    if (result == PngInflate::Result::damaged)
        return "its image data is damaged (it cannot be decompressed)";
    return formatString("its image data is cut short (it holds %lld of the %lld bytes its rows need)",
                        (long long)inflate.produced(), (long long)needed);
}
