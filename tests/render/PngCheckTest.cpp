#include "render/PngCheck.h"
#include "render/SourceImage.h"

#include "DevTree.h"
#include "PngFiles.h"
#include "render/ImageExercise.h"
#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The image data checks decompress the data themselves: every image the game ships (written by
// Python's zlib) and one the image library writes pass them, with every row found whole.
TEST(PngCheckTest, ImagesOfOtherWritersPassTheChecks)
{
    int count = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(HV_SOURCE_DIR) + "/assets")) {
        if (e.path().extension() != ".png")
            continue;
        const std::string bytes = DevTree::read(e.path());
        EXPECT_EQ(pngProblem(bytes), "") << e.path();
        EXPECT_EQ(pngDataProblem(bytes), "") << e.path();
        ++count;
    }
    EXPECT_GT(count, 100);
    DevTree tree;
    writePng(tree.root / "il.png", 33, 17, rgba(1, 2, 3, 4));
    const std::string il = DevTree::read(tree.root / "il.png");
    EXPECT_EQ(pngProblem(il), "");
    EXPECT_EQ(pngDataProblem(il), "");
}

// An interlaced image has seven passes of rows, each counted for its width: a 5 x 5 RGBA image
// needs 111 bytes, and a row is named by its pass.
TEST(PngCheckTest, InterlacedRowsAreCountedPassByPass)
{
    using namespace pngfile;
    // Each pass's rows: its width in pixels, its row count.
    const int passes[7][2] = {{1, 1}, {1, 1}, {2, 1}, {1, 2}, {3, 1}, {2, 3}, {5, 2}};
    std::string rows;
    for (const auto& p : passes)
        rows += rgbaRows(p[0], p[1]);
    ASSERT_EQ(rows.size(), 111u);
    DevTree tree;
    tree.mount();
    const std::string whole = file({header(5, 5, 8, 6, 1), chunk("IDAT", zlibStored(rows))});
    EXPECT_EQ(pngProblem(whole), "");
    EXPECT_EQ(pngDataProblem(whole), "");
    DevTree::write(tree.assets("interlaced.png"), whole);
    const SourceImage image("/assetsSrc/interlaced.png");
    EXPECT_TRUE(image.m_decoded);
    EXPECT_EQ(image.m_width, 5);

    EXPECT_EQ(pngDataProblem(file({header(5, 5, 8, 6, 1), chunk("IDAT", zlibStored(rows.substr(0, 110)))})),
              "its image data is cut short (it holds 110 of the 111 bytes its rows need)");
    std::string badFilter = rows;
    badFilter[5 + 5 + 9 + 10 + 13 + 9] = 9; // pass 6, row 2
    EXPECT_EQ(pngDataProblem(file({header(5, 5, 8, 6, 1), chunk("IDAT", zlibStored(badFilter))})),
              "its image data is damaged (row 2 of pass 6 has the filter type 9, which PNG does not have)");
}

// The image fuzzer's seeds and every input that once failed it, through its own exercise.
TEST(PngCheckTest, FuzzInputsReplay)
{
    DevTree tree;
    tree.mount();
    replayFuzzInputs({HV_SOURCE_DIR "/fuzz/render/seeds/image", HV_RENDER_TEST_DATA "/image"},
                     [&](const FuzzInput& input) {
                         ErrorCapture quiet;
                         fuzz::exercisePngFile(input.data(), input.bytes.size(), (tree.root / "assets").string());
                     });
}

} // namespace
