// Templates missing because no SWF file exports their art, told by the file that should: which
// file that is, once per file with every name the game's templates use, and the files that could
// not be read, whose own report tells what follows from them.
#include "SwfFixtures.h"

#include "core/Env.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/TemplGaps.h"
#include "fs/FsTestTree.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "swf/SwfExportGaps.h"

using namespace swftest;

class SwfExportGapsTest : public SwfTest {
protected:
    FsTestTree tree;

    void SetUp() override { swfMap().clear(); }
    void TearDown() override
    {
        SwfTest::TearDown();
        swfMap().clear();
    }
    std::string assetPath(const std::string& name) const { return tree.install() + "data/assets" + name; }
    void putSwf(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        tree.put("proj/bin/data/assets" + name, std::string(bytes.begin(), bytes.end()));
        Swf::find(name);
    }
};

TEST_F(SwfExportGapsTest, EachFileTellsOnceWhatItLacksOfWhatTheGameUses)
{
    // The templates name art in their references and values; a comment names nothing. The code's
    // listers name art of the game's own folders, none of which this tree has (its dialogue
    // scripts are empty).
    tree.put("proj/bin/data/assets/text/enScript.txt", "");
    tree.put("proj/bin/data/objects/levels/hills.xml",
             "<gos><!-- /swf/hills/land/commented --><go name=\"a\" templs=\"/swf/hills/land/tree /templs/x\"/>"
             "<go name=\"b\" templs=\"/swf/hills/land/sky.cloud\"><art><sprite>/swf/hills/land/hill</sprite></art></go>"
             "<go name=\"c\" templs=\"/swf/hills/sea/wave\"/><go name=\"d\" templs=\"assets/swf/hills/land/near\"/></gos>");
    putSwf("/hills/land.swf", squareSpriteFile({"hills/land/hill"}));
    putSwf("/hills/sea.swf", squareSpriteFile({"hills/sea/wave"}));
    putSwf("/cut/cutscenes.swf", squareSpriteFile({"cut/other"}));
    std::vector<uint8_t> compressed = squareSpriteFile({"broken/art"});
    compressed[0] = 'C';
    ErrorCapture errors;
    putSwf("/broken/art.swf", compressed);
    ASSERT_EQ(errors.count(), 1u);
    const std::string brokenReport = errors.messages()[0];
    errors.clear();

    const std::string land = assetPath("/hills/land.swf");
    const std::string landLacks = "SWF file " + land +
                                  " lacks art the game uses: it does not export hills/land/sky, hills/land/tree (the game "
                                  "finds its art by these names), so what is made of them is missing.";
    // The file whose name is a folder of the export's, with every name the templates use that it
    // lacks, at the first of them; the others, and a child's path, follow from that report.
    for (const char* path : {"/swf/hills/land/tree", "/swf/hills/land/sky.cloud", "/swf/hills/land/tree"}) {
        SCOPED_TRACE(path);
        std::optional<TemplGap> gap = tellSwfExportGap(path);
        ASSERT_TRUE(gap);
        EXPECT_EQ(gap->file, land);
        EXPECT_EQ(gap->told, landLacks);
    }
    EXPECT_EQ(errors.messages(), std::vector<std::string>{landLacks});

    // A name met later that the templates do not use is told in a report of its own; the file's
    // reports then name all of them.
    errors.clear();
    std::optional<TemplGap> late = tellSwfExportGap("/swf/hills/land/late");
    ASSERT_TRUE(late);
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"SWF file " + land +
                                                           " lacks art the game uses: it does not export hills/land/late "
                                                           "either (the game finds its art by these names), so what is "
                                                           "made of them is missing."});
    EXPECT_NE(late->told.find("hills/land/late, hills/land/sky, hills/land/tree"), std::string::npos) << late->told;

    // The only file of the folder the name lies in; the folder when it holds several; nothing
    // when no folder of the name holds one.
    errors.clear();
    struct Case {
        const char* path;
        std::string file;
        std::string told;
    } cases[] = {
        {"/swf/cut/fg", assetPath("/cut/cutscenes.swf"),
         "SWF file " + assetPath("/cut/cutscenes.swf") + " lacks art the game uses: it does not export cut/fg (the game "
                                                         "finds its art by these names), so what is made of them is missing."},
        {"/swf/hills/boat", assetPath("/hills/"),
         "No SWF file in " + assetPath("/hills/") +
             " exports hills/boat (the game finds its art by these names), so what is made of them is missing."},
        {"/swf/nowhere/thing", "", "No SWF file exports "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<TemplGap> gap = tellSwfExportGap(c.path);
        ASSERT_TRUE(gap);
        EXPECT_EQ(gap->file, c.file);
        ASSERT_FALSE(errors.messages().empty());
        EXPECT_EQ(errors.messages().back(), gap->told);
        if (!c.file.empty()) {
            EXPECT_EQ(gap->told, c.told);
            continue;
        }
        // With the game's own names that no folder here holds.
        EXPECT_EQ(gap->told.rfind(c.told, 0), 0u) << gap->told;
        EXPECT_NE(gap->told.find(" nowhere/thing,"), std::string::npos) << gap->told;
        EXPECT_NE(gap->told.find(" cutscenes/textBox,"), std::string::npos) << gap->told;
    }
    EXPECT_EQ(errors.count(), 3u);

    // A file that could not be read told the player itself: what it would export follows from
    // that report, without another.
    errors.clear();
    std::optional<TemplGap> broken = tellSwfExportGap("/swf/broken/art/x");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->file, assetPath("/broken/art.swf"));
    EXPECT_EQ(broken->told, brokenReport);
    EXPECT_EQ(errors.count(), 0u);

    // An exported sprite's template is missing for another reason, and other templates are none
    // of the SWF files'.
    for (const char* path : {"/swf/hills/land/hill", "/swf/hills/sea/wave.child", "/templs/hills/land/tree", "/swf/hills/"})
        EXPECT_FALSE(tellSwfExportGap(path)) << path;
    EXPECT_EQ(errors.count(), 0u);
}

// Templates an SWF file lacks, met where the game meets them (objects made from template files
// that name them as parents, a lookup by path), are told by that file once, in one report with
// every name the templates use; what each reference left out is the log's, and a gatherer learns
// the objects built without their art and the report that told it. A template elsewhere is
// reported as before.
TEST_F(SwfExportGapsTest, TemplatesAFileLacksAreToldOnceByThatFileWhereverTheyAreMet)
{
    tree.put("proj/bin/data/assets/text/enScript.txt", "");
    tree.put("proj/bin/data/objects/levels/art/art.xml",
             "<gos><go name=\"tree\" templs=\"/swf/woods/trees/oak\"/><go name=\"rock\" templs=\"/templs/art/rock\"/>"
             "<go name=\"pine\" templs=\"/swf/woods/trees/pine\"/><go name=\"pine2\" templs=\"/swf/woods/trees/pine\"/>"
             "</gos>");
    putSwf("/woods/trees.swf", squareSpriteFile({"woods/trees/birch"}));
    StrongPtr<TemplDir> root(new TemplDir);
    root->open("/objects/");
    StrongPtr<Env> env(new Env(root));
    LogRecorder log("zibError");
    ErrorCapture errors;
    TemplGaps gaps;
    GameObject* oak = env->findGo("/levels/art/tree");
    GameObject* pine = env->findGo("/levels/art/pine2");
    GameObject* rock = env->findGo("/levels/art/rock");
    ASSERT_NE(oak, nullptr);
    ASSERT_NE(pine, nullptr);
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(env->findGo("/levels/art/pine"), nullptr);
    reportMissingTempl("/swf/woods/trees/oak", "Oak /swf/woods/trees/oak not found");
    reportMissingTempl("/templs/art/bush", "Bush /templs/art/bush not found");

    const std::string art = tree.install() + "data/objects/levels/art/art.xml";
    const std::string lacks = "SWF file " + assetPath("/woods/trees.swf") +
                              " lacks art the game uses: it does not export woods/trees/oak, woods/trees/pine (the game "
                              "finds its art by these names), so what is made of them is missing.";
    EXPECT_EQ(errors.messages(), (std::vector<std::string>{
                                     lacks, "Parent templ /templs/art/rock not found, named by /levels/art/rock in " + art + " line 1",
                                     "Bush /templs/art/bush not found"}));
    for (const std::string& line : {"Parent templ /swf/woods/trees/oak not found, named by /levels/art/tree in " + art + " line 1",
                                    "Parent templ /swf/woods/trees/pine not found, named by /levels/art/pine2 in " + art + " line 1",
                                    std::string("Oak /swf/woods/trees/oak not found")})
        EXPECT_TRUE(log.contains("zibError: " + line)) << line;
    for (GameObject* go : {oak, pine}) {
        ASSERT_NE(gaps.gapOf(go), nullptr) << go->templName();
        EXPECT_EQ(gaps.gapOf(go)->file, assetPath("/woods/trees.swf"));
        EXPECT_EQ(gaps.gapOf(go)->told, lacks);
    }
    EXPECT_EQ(gaps.gapOf(rock), nullptr);
    env->killAll();
}
