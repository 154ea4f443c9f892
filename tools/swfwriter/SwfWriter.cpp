/*
 * Turns shapes, sprites and placements into SWF binary. Bytes gathers little-endian bytes and bit
 * fields packed from the high bit down, and each byte-level write first ends any partly filled bit
 * byte. The write functions encode rectangles, matrices, color transforms, styles and shape
 * records into a Bytes. Tags puts a code-and-length header on each body and appends it to its own
 * buffer, and defineSprite nests one Tags stream inside another. swfFile puts the header in front
 * of a finished tag stream and patches in the total length.
 */
#include "SwfWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace swfw {

void Bytes::u8(unsigned v)
{
    // Closing the bit byte first means a byte never shares storage with earlier bit fields; the
    // next ub starts a fresh byte.
    flush();
    m_b.push_back(uint8_t(v));
}
void Bytes::u16(unsigned v)
{
    // Little-endian, low byte first: 0x1234 is written as 34 12.
    u8(v & 0xff);
    u8((v >> 8) & 0xff);
}
void Bytes::u32(uint32_t v)
{
    u16(v & 0xffff);
    u16(v >> 16);
}
void Bytes::i32(int32_t v) { u32(uint32_t(v)); }
void Bytes::f32(float v)
{
    uint32_t u;
    // Copies the float's bit pattern into an integer so it is written as four little-endian bytes.
    std::memcpy(&u, &v, 4);
    u32(u);
}
void Bytes::str(const std::string& s)
{
    for (char c : s)
        u8(uint8_t(c));
    // A zero byte ends the string.
    u8(0);
}
void Bytes::append(const std::vector<uint8_t>& b)
{
    flush();
    m_b.insert(m_b.end(), b.begin(), b.end());
}
void Bytes::ub(uint32_t v, int n)
{
    // Writes the low n bits of v, most significant first, filling each byte from bit 7 down. For
    // example, ub(5, 3) on a fresh byte gives 0xA0 and leaves three bits used.
    for (int i = n - 1; i >= 0; --i) {
        if (m_bitsUsed == 0)
            m_b.push_back(0);
        if ((v >> i) & 1u)
            m_b.back() |= uint8_t(0x80u >> m_bitsUsed);
        m_bitsUsed = (m_bitsUsed + 1) & 7;
    }
}
void Bytes::encodedU32(uint32_t v)
{
    // Seven bits per byte, lowest group first, with the high bit set while more follow: 300
    // becomes 0xAC 0x02.
    do {
        uint8_t byte = v & 0x7f;
        v >>= 7;
        u8(v ? (byte | 0x80) : byte);
    } while (v);
}
// Only resets the counter, because the partial byte is already in m_b.
void Bytes::flush() { m_bitsUsed = 0; }

int signedBits(int64_t v)
{
    // Finds the smallest n with -2^(n-1) <= v < 2^(n-1): 0 and -1 need 1 bit, 1 needs 2, 255 needs
    // 9.
    int n = 1;
    while (v < -(int64_t(1) << (n - 1)) || v >= (int64_t(1) << (n - 1)))
        ++n;
    return n;
}
int unsignedBits(uint64_t v)
{
    // Counts significant bits: 0 gives 0, 3 gives 2, 4 gives 3.
    int n = 0;
    while (v >> n)
        ++n;
    return n;
}

void writeRect(Bytes& b, const Rect& r)
{
    // All four fields share one width, stored in 5 bits.
    int n = std::max({signedBits(r.xmin), signedBits(r.xmax), signedBits(r.ymin), signedBits(r.ymax)});
    b.ub(n, 5);
    b.sb(r.xmin, n);
    b.sb(r.xmax, n);
    b.sb(r.ymin, n);
    b.sb(r.ymax, n);
    b.flush();
}

Matrix Matrix::translate(int x, int y)
{
    Matrix m;
    m.tx = x;
    m.ty = y;
    return m;
}

Matrix Matrix::affine(double sx, double r0, double r1, double sy, int x, int y)
{
    Matrix m = translate(x, y);
    // Stores 16.16 fixed point, so 1.5 becomes 98304. The scale block is left out only when both
    // factors round to exactly 1.0.
    m.scaleX = int32_t(std::lround(sx * 65536.0));
    m.scaleY = int32_t(std::lround(sy * 65536.0));
    m.hasScale = m.scaleX != 0x10000 || m.scaleY != 0x10000;
    m.rotate0 = int32_t(std::lround(r0 * 65536.0));
    m.rotate1 = int32_t(std::lround(r1 * 65536.0));
    m.hasRotate = m.rotate0 != 0 || m.rotate1 != 0;
    return m;
}

void writeMatrix(Bytes& b, const Matrix& m)
{
    b.ub(m.hasScale, 1);
    if (m.hasScale) {
        int n = std::max(signedBits(m.scaleX), signedBits(m.scaleY));
        b.ub(n, 5);
        b.sb(m.scaleX, n);
        b.sb(m.scaleY, n);
    }
    b.ub(m.hasRotate, 1);
    if (m.hasRotate) {
        int n = std::max(signedBits(m.rotate0), signedBits(m.rotate1));
        b.ub(n, 5);
        b.sb(m.rotate0, n);
        b.sb(m.rotate1, n);
    }
    // A negative translateBits means the width is computed, giving 0 only when both offsets are
    // zero; otherwise the caller's width is used as given.
    int n = m.translateBits;
    if (n < 0)
        n = (m.tx == 0 && m.ty == 0) ? 0 : std::max(signedBits(m.tx), signedBits(m.ty));
    b.ub(n, 5);
    if (n) {
        b.sb(m.tx, n);
        b.sb(m.ty, n);
    }
    b.flush();
}

void writeCxForm(Bytes& b, const CxForm& c)
{
    // Starts at 1 because the width is written in 4 bits even when both parts are absent.
    int n = 1;
    for (int i = 0; i < 4; ++i) {
        if (c.hasMult)
            n = std::max(n, signedBits(c.mult[i]));
        if (c.hasAdd)
            n = std::max(n, signedBits(c.add[i]));
    }
    // The add flag comes before the mult flag, yet the values are written mult first.
    b.ub(c.hasAdd, 1);
    b.ub(c.hasMult, 1);
    b.ub(n, 4);
    if (c.hasMult)
        for (int v : c.mult)
            b.sb(v, n);
    if (c.hasAdd)
        for (int v : c.add)
            b.sb(v, n);
    b.flush();
}

FillStyle FillStyle::solid(Color c)
{
    FillStyle f;
    f.color = c;
    return f;
}

FillStyle FillStyle::linear(const Matrix& m, std::vector<GradientRecord> records)
{
    FillStyle f;
    f.type = 0x10;
    f.matrix = m;
    f.gradient = std::move(records);
    return f;
}

static void writeColor(Bytes& b, const Color& c, int code)
{
    b.u8(c.r);
    b.u8(c.g);
    b.u8(c.b);
    // Alpha is written only for code 32 and above.
    if (code >= 32)
        b.u8(c.a);
}

static void writeCount(Bytes& b, size_t n, int code, bool forceLong)
{
    // For code 22 and above, a count of 255 or more, or a forced long form, is written as 255
    // followed by a u16; otherwise it is a single byte.
    if (code >= 22 && (n >= 255 || forceLong)) {
        b.u8(255);
        b.u16(unsigned(n));
    } else {
        b.u8(unsigned(n));
    }
}

void writeFillStyles(Bytes& b, const std::vector<FillStyle>& fills, int code, bool forceLong)
{
    writeCount(b, fills.size(), code, forceLong);
    for (const FillStyle& f : fills) {
        b.u8(f.type);
        // Type 0 writes a color. Types 0x10 to 0x13 write a matrix and gradient, types 0x40 and
        // above write a bitmap ID and matrix, and any other type writes only its type byte.
        if (f.type == 0) {
            writeColor(b, f.color, code);
        } else if (f.type >= 0x10 && f.type <= 0x13) {
            writeMatrix(b, f.matrix);
            b.ub(0, 2);  // spread: pad
            b.ub(0, 2);  // interpolation: normal RGB
            // The stop count takes 4 bits, so at most 15 stops fit.
            b.ub(unsigned(f.gradient.size()), 4);
            for (const GradientRecord& r : f.gradient) {
                b.u8(r.ratio);
                writeColor(b, r.color, code);
            }
        } else if (f.type >= 0x40) {
            b.u16(f.bitmapId);
            writeMatrix(b, f.matrix);
        }
    }
}

void writeLineStyles(Bytes& b, const std::vector<LineStyle>& lines, int code, bool forceLong)
{
    writeCount(b, lines.size(), code, forceLong);
    for (const LineStyle& l : lines) {
        b.u16(l.width);
        writeColor(b, l.color, code);
    }
}

ShapeRecord ShapeRecord::move(int x, int y)
{
    ShapeRecord r;
    r.moveTo = true;
    r.moveX = x;
    r.moveY = y;
    return r;
}
ShapeRecord ShapeRecord::styles(int fill0, int fill1, int line)
{
    ShapeRecord r;
    r.setFill0 = r.setFill1 = true;
    r.fill0 = fill0;
    r.fill1 = fill1;
    if (line >= 0) {
        r.setLine = true;
        r.lineStyle = line;
    }
    return r;
}
ShapeRecord ShapeRecord::line(int dx, int dy)
{
    ShapeRecord r;
    r.kind = Straight;
    r.dx = dx;
    r.dy = dy;
    return r;
}
ShapeRecord ShapeRecord::curve(int cdx, int cdy, int adx, int ady)
{
    ShapeRecord r;
    r.kind = Curve;
    r.dx = cdx;
    r.dy = cdy;
    r.ax = adx;
    r.ay = ady;
    return r;
}

void writeShapeRecords(Bytes& b, const Shape& s, int code)
{
    // Index widths come from the style counts. With 3 fills, indexes 0 to 3 take 2 bits; with no
    // fills the width is 0 and fill selections are dropped.
    int fillBits = unsignedBits(s.fills.size());
    int lineBits = unsignedBits(s.lines.size());
    b.ub(fillBits, 4);
    b.ub(lineBits, 4);
    for (const ShapeRecord& r : s.records) {
        if (r.kind == ShapeRecord::StyleChange) {
            b.ub(0, 1);
            b.ub(r.newStyles, 1);
            b.ub(r.setLine && lineBits, 1);
            b.ub(r.setFill1 && fillBits, 1);
            b.ub(r.setFill0 && fillBits, 1);
            b.ub(r.moveTo, 1);
            // If all five flags were zero, the six zero bits would read as the end-of-shape
            // record.
            if (!r.newStyles && !(r.setLine && lineBits) && !(r.setFill1 && fillBits) && !(r.setFill0 && fillBits) &&
                !r.moveTo)
                throw std::runtime_error("a style change that changes nothing would end the shape");
            if (r.moveTo) {
                int n = std::max(signedBits(r.moveX), signedBits(r.moveY));
                if (n > 31)
                    throw std::runtime_error("a move reaches at most 2^30 twips");
                b.ub(n, 5);
                b.sb(r.moveX, n);
                b.sb(r.moveY, n);
            }
            if (r.setFill0 && fillBits)
                b.ub(r.fill0, fillBits);
            if (r.setFill1 && fillBits)
                b.ub(r.fill1, fillBits);
            if (r.setLine && lineBits)
                b.ub(r.lineStyle, lineBits);
            // A new style block resets the index widths for every record after it.
            if (r.newStyles) {
                writeFillStyles(b, r.fills, code);
                writeLineStyles(b, r.lines, code);
                fillBits = unsignedBits(r.fills.size());
                lineBits = unsignedBits(r.lines.size());
                b.ub(fillBits, 4);
                b.ub(lineBits, 4);
            }
        } else if (r.kind == ShapeRecord::Straight) {
            // The width is stored as n-2 in 4 bits, so n ranges from 2 to 17.
            int n = std::max({signedBits(r.dx), signedBits(r.dy), 2});
            if (n > 17)
                throw std::runtime_error("an edge moves at most 65535 twips an axis");
            b.ub(1, 1);
            b.ub(1, 1);
            b.ub(n - 2, 4);
            // An edge moving on both axes writes both deltas. Otherwise a flag gives the axis (1
            // when dx is 0) and only that delta follows. For dx=0 and dy=100: n=8, giving bits 1 1
            // 0110 0 1 and then 100 in 8 bits.
            if (r.dx != 0 && r.dy != 0) {
                b.ub(1, 1);
                b.sb(r.dx, n);
                b.sb(r.dy, n);
            } else {
                b.ub(0, 1);
                b.ub(r.dx == 0, 1);
                b.sb(r.dx == 0 ? r.dy : r.dx, n);
            }
        } else {
            int n = std::max({signedBits(r.dx), signedBits(r.dy), signedBits(r.ax), signedBits(r.ay), 2});
            if (n > 17)
                throw std::runtime_error("an edge moves at most 65535 twips an axis");
            // A curve edge is marked 1 then 0, followed by control and anchor deltas that share
            // one width.
            b.ub(1, 1);
            b.ub(0, 1);
            b.ub(n - 2, 4);
            b.sb(r.dx, n);
            b.sb(r.dy, n);
            b.sb(r.ax, n);
            b.sb(r.ay, n);
        }
    }
    // Six zero bits read as a style change with no flags, which ends the shape.
    b.ub(0, 6);  // end of shape
    b.flush();
}

void Tags::tag(int code, const Bytes& body, bool longForm)
{
    size_t n = body.size();
    // The short header holds the length in its low 6 bits, and 63 marks the long form with a
    // 32-bit length. Code 26 with 10 bytes gives 26<<6|10 = 1674.
    if (n >= 63 || longForm) {
        m_bytes.u16(unsigned(code << 6 | 63));
        m_bytes.u32(uint32_t(n));
    } else {
        m_bytes.u16(unsigned(code << 6 | int(n)));
    }
    m_bytes.append(body.data());
}

void Tags::defineShape(int code, int id, const Shape& s)
{
    Bytes b;
    b.u16(id);
    writeRect(b, s.bounds);
    writeFillStyles(b, s.fills, code, s.forceLongCount);
    writeLineStyles(b, s.lines, code, s.forceLongCount);
    writeShapeRecords(b, s, code);
    tag(code, b);
}

void Tags::defineSprite(int id, int frameCount, const Tags& inner)
{
    Bytes b;
    b.u16(id);
    b.u16(frameCount);
    // A sprite body is its ID and frame count followed by the inner tag stream, which is written
    // unchanged.
    b.append(inner.bytes().data());
    tag(39, b);
}

void Tags::placeObject2(const Place& p)
{
    Bytes b;
    // Flags are written from the high bit down, and the fields that follow appear in a fixed order
    // set by those flags.
    b.ub(0, 1);  // clip actions
    b.ub(p.clipDepth != 0, 1);
    b.ub(!p.name.empty(), 1);
    b.ub(p.hasRatio, 1);
    b.ub(p.hasCxForm, 1);
    b.ub(p.hasMatrix, 1);
    b.ub(p.hasChar, 1);
    b.ub(p.move, 1);
    b.u16(p.depth);
    if (p.hasChar)
        b.u16(p.charId);
    if (p.hasMatrix)
        writeMatrix(b, p.matrix);
    if (p.hasCxForm)
        writeCxForm(b, p.cxform);
    if (p.hasRatio)
        b.u16(p.ratio);
    if (!p.name.empty())
        b.str(p.name);
    if (p.clipDepth)
        b.u16(p.clipDepth);
    tag(26, b);
}

void Tags::removeObject2(int depth)
{
    Bytes b;
    b.u16(depth);
    tag(28, b);
}

void Tags::showFrame() { tag(1, Bytes()); }

void Tags::exportAssets(const std::vector<std::pair<int, std::string>>& names)
{
    Bytes b;
    b.u16(unsigned(names.size()));
    for (const auto& [id, name] : names) {
        b.u16(id);
        b.str(name);
    }
    tag(56, b);
}

void Tags::end() { tag(0, Bytes()); }

std::vector<uint8_t> swfFile(const Tags& tags, int version, Rect frame, int frameRate88, int frameCount)
{
    Bytes b;
    b.u8('F');
    b.u8('W');
    b.u8('S');
    b.u8(version);
    // A placeholder for the total length, which is filled in below once the size is known.
    b.u32(0);  // length, patched below
    writeRect(b, frame);
    // The rate is 8.8 fixed point: 24 frames per second arrives as 24<<8 = 6144.
    b.u16(frameRate88);
    b.u16(frameCount);
    b.append(tags.bytes().data());
    std::vector<uint8_t> out = b.data();
    uint32_t n = uint32_t(out.size());
    // Writes the finished byte count little-endian into offsets 4 to 7.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(n >> (8 * i));
    return out;
}

} // namespace swfw
