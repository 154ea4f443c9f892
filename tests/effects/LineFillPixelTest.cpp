/*
 * Renders a line that runs from red to blue and a green square fill through two whole frames of
 * the frame loop, then samples the read-back pixels at design coordinates. The samples check that
 * the line's colour blends along its length, that the fill covers exactly its shape, and that the
 * grey background shows beside both.
 */
#include "EffectTestSupport.h"

#include "support/ErrorCapture.h"

namespace {

// The colour expected wherever nothing is drawn.
const Rgba kGrey{77, 77, 77, 255};

class LineFillPixelTest : public EffectTest {};

TEST_F(LineFillPixelTest, ALineBlendsItsEndColoursAndAFillCoversItsShape)
{
    ErrorCapture errors;
    objects("<go name=\"line\"><placement /><renderLayer /><spriteSource><sprite>/fx/dot.png</sprite></spriteSource>"
            "<tileLineBetween><p0>200, 300</p0><p1>1000, 300</p1><useSpriteWidth>false</useSpriteWidth>"
            "<width0>60</width0><width1>60</width1><color0>1, 0, 0, 1</color0><color1>0, 0, 1, 1</color1>"
            "</tileLineBetween></go>"
            "<go name=\"fill\"><placement><transform><translate>1300, 700</translate></transform></placement>"
            "<renderLayer /><shapeSource><shape><convexPoly><vertices><entry>0, 0</entry><entry>200, 0</entry>"
            "<entry>200, 200</entry><entry>0, 200</entry></vertices></convexPoly></shape></shapeSource>"
            "<shapeRenderFill><color>0, 1, 0, 1</color></shapeRenderFill></go>");
    go("line");
    go("fill");
    // The framebuffer is smaller than the 1920 by 1080 design area; the samples below are given in
    // design coordinates.
    TestFramebuffer fb(1280, 720);
    readBack(fb);
    // The line is 60 wide about y = 300, so it spans y 270 to 330, and x = 600 is midway between
    // 200 and 1000, where red and blue are about 127 each. The fill covers x 1300 to 1500 and y
    // 700 to 900. The blended line samples get a tolerance of 8, the flat colours 2.
    const struct {
        const char* what;
        float x, y;
        Rgba expected;
        int tolerance;
    } cases[] = {
        {"red at p0", 205, 300, Rgba{255, 0, 0, 255}, 8},
        {"blue at p1", 995, 300, Rgba{0, 0, 255, 255}, 8},
        {"half way", 600, 300, Rgba{127, 0, 127, 255}, 8},
        {"beside the line", 600, 360, kGrey, 2},
        {"inside the fill", 1400, 800, Rgba{0, 255, 0, 255}, 2},
        {"outside the fill", 1520, 800, kGrey, 2},
        {"below the fill", 1400, 920, kGrey, 2},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(fb.atDesign(c.x, c.y), c.expected, c.tolerance)) << c.what << ": " << fb.atDesign(c.x, c.y);
    EXPECT_EQ(errors.count(), 0u);
}

} // namespace
