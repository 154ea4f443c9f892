#pragma once
// A writer of uncompressed SWF files, written from the public file format. It knows nothing of
// the game's reader: the game's tests check the reader against the bytes this writes, and the
// art under assets/ is written by its command-line front end from our own shape descriptions.
#include <cstdint>
#include <string>
#include <vector>

namespace swfw {

// Bytes with a bit cursor. Bit fields go most significant bit first; every byte-aligned write
// first pads the partly written byte with zero bits.
class Bytes {
public:
    void u8(unsigned v);
    void u16(unsigned v);
    void u32(uint32_t v);
    void f32(float v);
    void i32(int32_t v);
    // The text and its terminating 0 byte.
    void str(const std::string& s);
    void append(const std::vector<uint8_t>& b);
    void append(const Bytes& b) { flush(); append(b.data()); }
    // n bits of v, unsigned (UB) or two's complement (SB): the low n bits of v.
    void ub(uint32_t v, int n);
    void sb(int32_t v, int n) { ub(uint32_t(v), n); }
    // EncodedU32: 7 bits a byte, least significant group first.
    void encodedU32(uint32_t v);
    void flush();
    const std::vector<uint8_t>& data() const { return m_b; }
    std::vector<uint8_t>& data() { return m_b; }
    size_t size() const { return m_b.size(); }

private:
    std::vector<uint8_t> m_b;
    int m_bitsUsed = 0;
};

// Bits an SB field needs to hold v (at least 1); bits a UB field needs (0 for 0).
int signedBits(int64_t v);
int unsignedBits(uint64_t v);

struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Rect {
    int xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
void writeRect(Bytes& b, const Rect& r);

// A MATRIX: scale and rotate-skew as 16.16 fixed values, translation in twips. A negative
// translateBits writes the bits the values need (0 when both are 0).
struct Matrix {
    bool hasScale = false;
    int32_t scaleX = 0x10000, scaleY = 0x10000;
    bool hasRotate = false;
    int32_t rotate0 = 0, rotate1 = 0;
    int tx = 0, ty = 0;
    int translateBits = -1;
    static Matrix translate(int x, int y);
    // Scale, rotate-skew and translation from floats (1.0 = 0x10000).
    static Matrix affine(double sx, double r0, double r1, double sy, int x, int y);
};
void writeMatrix(Bytes& b, const Matrix& m);

// CXFORMWITHALPHA: multipliers are 8.8 fixed values (256 is 1.0).
struct CxForm {
    bool hasMult = false, hasAdd = false;
    int mult[4] = {256, 256, 256, 256};
    int add[4] = {0, 0, 0, 0};
};
void writeCxForm(Bytes& b, const CxForm& c);

struct GradientRecord {
    uint8_t ratio = 0;
    Color color;
};

struct FillStyle {
    int type = 0;  // 0 solid, 0x10 linear, 0x12 radial, 0x13 focal, 0x40..0x43 bitmap
    Color color;
    Matrix matrix;
    std::vector<GradientRecord> gradient;
    int bitmapId = 0xffff;
    static FillStyle solid(Color c);
    static FillStyle linear(const Matrix& m, std::vector<GradientRecord> records);
};

struct LineStyle {
    int width = 20;
    Color color;
};

// One shape record. A style change may move the pen (absolute), select styles (1-based
// indices into the current style group, 0 for none) and start a new style group; edges move the
// pen relatively.
struct ShapeRecord {
    enum Kind { StyleChange, Straight, Curve } kind = StyleChange;
    bool moveTo = false;
    int moveX = 0, moveY = 0;
    bool setFill0 = false, setFill1 = false, setLine = false;
    int fill0 = 0, fill1 = 0, lineStyle = 0;
    bool newStyles = false;
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    int dx = 0, dy = 0;          // straight edge; curve: control delta
    int ax = 0, ay = 0;          // curve: anchor delta
    static ShapeRecord move(int x, int y);
    static ShapeRecord styles(int fill0, int fill1, int line = -1);
    static ShapeRecord line(int dx, int dy);
    static ShapeRecord curve(int cdx, int cdy, int adx, int ady);
};

struct Shape {
    Rect bounds;
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<ShapeRecord> records;
    // Style array counts of 255 and more use the escape byte 255 and a UI16 count (DefineShape2
    // and later); forceLongCount writes the escape even for smaller counts.
    bool forceLongCount = false;
};

// The style arrays and records of a DefineShape tag of the given code (2, 22 or 32 decide RGB or
// RGBA colours and whether counts may be extended).
void writeFillStyles(Bytes& b, const std::vector<FillStyle>& fills, int code, bool forceLong = false);
void writeLineStyles(Bytes& b, const std::vector<LineStyle>& lines, int code, bool forceLong = false);
void writeShapeRecords(Bytes& b, const Shape& s, int code);

struct Place {
    int depth = 1;
    bool hasChar = false;
    int charId = 0;
    bool hasMatrix = false;
    Matrix matrix;
    bool hasCxForm = false;
    CxForm cxform;
    bool hasRatio = false;
    int ratio = 0;
    std::string name;  // written when not empty
    bool move = false;
    int clipDepth = 0;  // a clip layer up to this depth when not 0
};

// A stream of tags: the body of the file or of a DefineSprite.
class Tags {
public:
    // A tag header and its body; the long form (length 63 and a UI32 length) is used when the
    // body has 63 bytes or more or longForm is set.
    void tag(int code, const Bytes& body, bool longForm = false);
    void defineShape(int code, int id, const Shape& s);
    void defineSprite(int id, int frameCount, const Tags& inner);
    void placeObject2(const Place& p);
    void removeObject2(int depth);
    void showFrame();
    void exportAssets(const std::vector<std::pair<int, std::string>>& names);
    void end();
    const Bytes& bytes() const { return m_bytes; }
    Bytes& bytes() { return m_bytes; }

private:
    Bytes m_bytes;
};

// The whole file: "FWS", version, file length, frame RECT, frame rate 8.8, frame count, then
// the tags (an End tag is not added: callers end the stream themselves).
std::vector<uint8_t> swfFile(const Tags& tags, int version = 10, Rect frame = {0, 11000, 0, 8000},
                             int frameRate88 = 24 << 8, int frameCount = 1);

// The description language of the front end (see tools/swfwriter/README.md); throws
// std::runtime_error with the line number on a mistake.
std::vector<uint8_t> swfFromDescription(const std::string& text);

} // namespace swfw
