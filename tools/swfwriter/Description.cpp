// The front end's description language: one statement a line, words separated by blanks, "#"
// starts a comment. Coordinates are whole twips (20 a pixel), pen positions absolute.
//
//   file [version V] [frame X0 Y0 X1 Y1] [rate FPS]
//   shape ID [code 2|22|32]            a shape; its bounds are those of its points
//     fill solid R G B [A]             a fill style (1-based in order of appearance)
//     fill linear SX R0 R1 SY TX TY stop RATIO R G B A [stop ...]
//     fill radial ...                  as linear, a radial gradient
//     fill bitmap                      a clipped bitmap fill of no bitmap
//     line WIDTH R G B [A]
//     use FILL0 FILL1 [LINE]           selects styles for the edges that follow
//     move X Y | to X Y | curve CX CY X Y
//     rect X0 Y0 X1 Y1                 a closed rectangle (move and four edges)
//     ellipse CX CY RX RY              a closed ellipse of eight curves
//   end
//   sprite ID frames N
//     place DEPTH ID [at X Y] [matrix SX R0 R1 SY TX TY] [name NAME] [color MR MG MB MA AR AG AB AA]
//           [clip DEPTH]               a clip layer up to DEPTH
//     modify DEPTH [at X Y] [matrix ...] [color ...]
//     remove DEPTH
//     show
//   end
//   export ID NAME
//   tag CODE [BYTE ...]                a tag of any code with the given bytes (0 to 255), at the top
//                                      or in a sprite
#include "SwfWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace swfw {
namespace {

struct Parser {
    int lineNo = 0;
    std::vector<std::string> words;
    size_t at = 0;

    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("line " + std::to_string(lineNo) + ": " + what);
    }
    bool more() const { return at < words.size(); }
    std::string word()
    {
        if (!more())
            fail("missing value");
        return words[at++];
    }
    long integer()
    {
        std::string w = word();
        try {
            size_t used = 0;
            long v = std::stol(w, &used);
            if (used != w.size())
                fail("not a whole number: " + w);
            return v;
        } catch (const std::logic_error&) {
            fail("not a whole number: " + w);
        }
    }
    double real()
    {
        std::string w = word();
        try {
            size_t used = 0;
            double v = std::stod(w, &used);
            if (used != w.size() || !std::isfinite(v))
                fail("not a number: " + w);
            return v;
        } catch (const std::logic_error&) {
            fail("not a number: " + w);
        }
    }
    int ranged(long lo, long hi)
    {
        long v = integer();
        if (v < lo || v > hi)
            fail("value out of range: " + std::to_string(v));
        return int(v);
    }
    Color color()
    {
        Color c;
        c.r = uint8_t(ranged(0, 255));
        c.g = uint8_t(ranged(0, 255));
        c.b = uint8_t(ranged(0, 255));
        if (more() && words[at] != "stop")
            c.a = uint8_t(ranged(0, 255));
        return c;
    }
    Matrix matrix()
    {
        double sx = real(), r0 = real(), r1 = real(), sy = real();
        int tx = ranged(-1000000, 1000000), ty = ranged(-1000000, 1000000);
        return Matrix::affine(sx, r0, r1, sy, tx, ty);
    }
};

struct ShapeBuild {
    int id = 0;
    int code = 32;
    Shape shape;
    long penX = 0, penY = 0;
    bool any = false;
    Rect bounds{INT_MAX, INT_MIN, INT_MAX, INT_MIN};
    void point(long x, long y)
    {
        any = true;
        bounds.xmin = int(std::min<long>(bounds.xmin, x));
        bounds.xmax = int(std::max<long>(bounds.xmax, x));
        bounds.ymin = int(std::min<long>(bounds.ymin, y));
        bounds.ymax = int(std::max<long>(bounds.ymax, y));
    }
    void moveTo(long x, long y)
    {
        shape.records.push_back(ShapeRecord::move(int(x), int(y)));
        penX = x;
        penY = y;
        point(x, y);
    }
    void lineTo(long x, long y)
    {
        if (x != penX || y != penY)
            shape.records.push_back(ShapeRecord::line(int(x - penX), int(y - penY)));
        penX = x;
        penY = y;
        point(x, y);
    }
    void curveTo(long cx, long cy, long x, long y)
    {
        shape.records.push_back(ShapeRecord::curve(int(cx - penX), int(cy - penY), int(x - cx), int(y - cy)));
        point(cx, cy);
        penX = x;
        penY = y;
        point(x, y);
    }
};

// A tag of any code, with the bytes that follow on the line.
void rawTag(Parser& p, Tags& tags)
{
    int code = p.ranged(0, 1023);
    Bytes body;
    while (p.more())
        body.u8(unsigned(p.ranged(0, 255)));
    tags.tag(code, body);
}

void placeOptions(Parser& p, Place& pl)
{
    while (p.more()) {
        std::string w = p.word();
        if (w == "at") {
            int x = p.ranged(-1000000, 1000000), y = p.ranged(-1000000, 1000000);
            pl.hasMatrix = true;
            pl.matrix = Matrix::translate(x, y);
        } else if (w == "matrix") {
            pl.hasMatrix = true;
            pl.matrix = p.matrix();
        } else if (w == "name") {
            pl.name = p.word();
        } else if (w == "clip") {
            pl.clipDepth = p.ranged(1, 65535);
        } else if (w == "color") {
            pl.hasCxForm = true;
            pl.cxform.hasMult = pl.cxform.hasAdd = true;
            for (int& m : pl.cxform.mult)
                m = p.ranged(-32768, 32767);
            for (int& a : pl.cxform.add)
                a = p.ranged(-32768, 32767);
        } else {
            p.fail("unknown place option " + w);
        }
    }
}

} // namespace

std::vector<uint8_t> swfFromDescription(const std::string& text)
{
    Parser p;
    Tags top;
    int version = 10, rate = 24;
    Rect frame{0, 11000, 0, 8000};
    std::vector<std::pair<int, std::string>> exports;
    ShapeBuild* shape = nullptr;
    ShapeBuild shapeStore;
    Tags spriteTags;
    int spriteId = -1, spriteFrames = 0;
    // A reader keeps one of two characters of the same ID, so the other's drawing is lost.
    std::set<int> definedIds;
    const auto define = [&](int id) {
        if (!definedIds.insert(id).second)
            p.fail("character " + std::to_string(id) + " is defined twice");
        return id;
    };

    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++p.lineNo;
        if (size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream ws(line);
        p.words.clear();
        p.at = 0;
        for (std::string w; ws >> w;)
            p.words.push_back(w);
        if (p.words.empty())
            continue;
        std::string cmd = p.word();
        if (shape) {
            ShapeBuild& s = *shape;
            if (cmd == "fill") {
                std::string kind = p.word();
                if (kind == "solid") {
                    s.shape.fills.push_back(FillStyle::solid(p.color()));
                } else if (kind == "bitmap") {
                    FillStyle b;
                    b.type = 0x41;
                    s.shape.fills.push_back(b);
                } else if (kind == "linear" || kind == "radial") {
                    Matrix m = p.matrix();
                    std::vector<GradientRecord> stops;
                    while (p.more()) {
                        if (p.word() != "stop")
                            p.fail("expected stop");
                        GradientRecord r;
                        r.ratio = uint8_t(p.ranged(0, 255));
                        r.color = p.color();
                        stops.push_back(r);
                    }
                    if (stops.empty() || stops.size() > 15)
                        p.fail("a gradient has 1 to 15 stops");
                    s.shape.fills.push_back(FillStyle::linear(m, stops));
                    if (kind == "radial")
                        s.shape.fills.back().type = 0x12;
                } else {
                    p.fail("unknown fill " + kind);
                }
            } else if (cmd == "line") {
                LineStyle l;
                l.width = p.ranged(0, 65535);
                l.color = p.color();
                s.shape.lines.push_back(l);
            } else if (cmd == "use") {
                int f0 = p.ranged(0, int(s.shape.fills.size())), f1 = p.ranged(0, int(s.shape.fills.size()));
                int l = p.more() ? p.ranged(0, int(s.shape.lines.size())) : -1;
                s.shape.records.push_back(ShapeRecord::styles(f0, f1, l));
            } else if (cmd == "move") {
                long x = p.ranged(-1000000, 1000000), y = p.ranged(-1000000, 1000000);
                s.moveTo(x, y);
            } else if (cmd == "to") {
                long x = p.ranged(-1000000, 1000000), y = p.ranged(-1000000, 1000000);
                s.lineTo(x, y);
            } else if (cmd == "curve") {
                long cx = p.ranged(-1000000, 1000000), cy = p.ranged(-1000000, 1000000);
                long x = p.ranged(-1000000, 1000000), y = p.ranged(-1000000, 1000000);
                s.curveTo(cx, cy, x, y);
            } else if (cmd == "rect") {
                long x0 = p.ranged(-1000000, 1000000), y0 = p.ranged(-1000000, 1000000);
                long x1 = p.ranged(-1000000, 1000000), y1 = p.ranged(-1000000, 1000000);
                s.moveTo(x0, y0);
                s.lineTo(x1, y0);
                s.lineTo(x1, y1);
                s.lineTo(x0, y1);
                s.lineTo(x0, y0);
            } else if (cmd == "ellipse") {
                long cx = p.ranged(-1000000, 1000000), cy = p.ranged(-1000000, 1000000);
                long rx = p.ranged(1, 1000000), ry = p.ranged(1, 1000000);
                // Eight quadratic arcs of 45 degrees: the control point lies on the tangents'
                // meeting point, 1/cos(22.5 degrees) out.
                const double k = 1.0 / std::cos(M_PI / 8);
                s.moveTo(cx + rx, cy);
                for (int i = 1; i <= 8; ++i) {
                    double a = M_PI / 4 * i, m = a - M_PI / 8;
                    long px = cx + std::lround(rx * std::cos(a)), py = cy + std::lround(ry * std::sin(a));
                    if (i == 8) {
                        px = cx + rx;
                        py = cy;
                    }
                    s.curveTo(cx + std::lround(rx * k * std::cos(m)), cy + std::lround(ry * k * std::sin(m)), px, py);
                }
            } else if (cmd == "end") {
                if (s.any)
                    s.shape.bounds = s.bounds;
                top.defineShape(s.code, s.id, s.shape);
                shape = nullptr;
            } else {
                p.fail("unknown shape statement " + cmd);
            }
        } else if (spriteId >= 0) {
            if (cmd == "place" || cmd == "modify") {
                Place pl;
                pl.depth = p.ranged(1, 65535);
                if (cmd == "place") {
                    pl.hasChar = true;
                    pl.charId = p.ranged(0, 65535);
                } else {
                    pl.move = true;
                }
                placeOptions(p, pl);
                spriteTags.placeObject2(pl);
            } else if (cmd == "remove") {
                spriteTags.removeObject2(p.ranged(1, 65535));
            } else if (cmd == "tag") {
                rawTag(p, spriteTags);
            } else if (cmd == "show") {
                spriteTags.showFrame();
            } else if (cmd == "end") {
                spriteTags.end();
                top.defineSprite(spriteId, spriteFrames, spriteTags);
                spriteTags = Tags();
                spriteId = -1;
            } else {
                p.fail("unknown sprite statement " + cmd);
            }
        } else if (cmd == "file") {
            while (p.more()) {
                std::string w = p.word();
                if (w == "version")
                    version = p.ranged(1, 255);
                else if (w == "rate")
                    rate = p.ranged(1, 255);
                else if (w == "frame") {
                    frame.xmin = p.ranged(-1000000, 1000000);
                    frame.ymin = p.ranged(-1000000, 1000000);
                    frame.xmax = p.ranged(-1000000, 1000000);
                    frame.ymax = p.ranged(-1000000, 1000000);
                } else
                    p.fail("unknown file option " + w);
            }
        } else if (cmd == "shape") {
            shapeStore = ShapeBuild();
            shapeStore.id = define(p.ranged(1, 65535));
            while (p.more()) {
                std::string w = p.word();
                if (w != "code")
                    p.fail("unknown shape option " + w);
                shapeStore.code = p.ranged(2, 32);
                if (shapeStore.code != 2 && shapeStore.code != 22 && shapeStore.code != 32)
                    p.fail("shape code is 2, 22 or 32");
            }
            shape = &shapeStore;
        } else if (cmd == "sprite") {
            spriteId = define(p.ranged(1, 65535));
            if (p.word() != "frames")
                p.fail("expected frames");
            spriteFrames = p.ranged(0, 65535);
        } else if (cmd == "tag") {
            rawTag(p, top);
        } else if (cmd == "export") {
            int id = p.ranged(1, 65535);
            exports.emplace_back(id, p.word());
        } else {
            p.fail("unknown statement " + cmd);
        }
        if (p.more())
            p.fail("unexpected " + p.words[p.at]);
    }
    if (shape || spriteId >= 0)
        p.fail("missing end");
    if (!exports.empty())
        top.exportAssets(exports);
    top.showFrame();
    top.end();
    return swfFile(top, version, frame, rate << 8, 1);
}

} // namespace swfw
