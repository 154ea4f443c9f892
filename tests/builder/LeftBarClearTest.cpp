// The left bar's clear button over the game's level list: "Yes" puts the level's starting ship in
// place of the player's copy and restarts the level straight into building; every case in which
// the starting ship cannot be copied keeps the copy and restarts nothing. A save folder that
// cannot take the copy yet holds it, and the level restarts with it all the same.
#include "GameLevels.h"
#include "LeftBarXml.h"

#include "builder/CoBuilderLeftBar.h"
#include "flow/CoDirector.h"
#include "support/ErrorCapture.h"
#include "support/FileSizeLimit.h"
#include "support/LogRecorder.h"
#include "support/RefusingMount.h"
#include "support/ShippedFile.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiDispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace {

const std::string kBuilt = "<gos><go name=\"ship\"><placement/><go name=\"built\"><placement/></go></go></gos>";

class LeftBarClear : public GameLevelsTest {
protected:
    LeftBarClear()
    {
        g_skipIntro = false;
        tree.put("proj/bin/data/objects/templs/lbar/parts.xml", leftBarXml::kBarParts);
        // The confirmation as the game ships it, with the bases of its art; the templates its art
        // would make stand in without the drawing, which these tests do not look at.
        tree.put("proj/bin/data/objects/templs/ui/builderHud/leftBar.xml", shippedFile("templs/ui/builderHud/leftBar.xml"));
        tree.put("proj/bin/data/objects/swfBases/ui/builderBar/builderBar.xml",
                 shippedFile("swfBases/ui/builderBar/builderBar.xml"));
        tree.templ("swf/ui/builderBar/objects.xml",
                   "<go name=\"confirmPanel\" templs=\"/swfBases/ui/builderBar/confirmPanel\"><placement/></go>"
                   "<go name=\"confirmButton\" templs=\"/swfBases/ui/builderBar/confirmButton\"><placement/></go>");
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        tree.put("proj/bin/data/assets/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
    }
    ~LeftBarClear() override { g_skipIntro = false; }

    // The level of that folder with its logic and a bar, the progress's last level set to index
    // (the level logic plays that one) and started, so no cutscene comes first.
    CoBuilderLeftBar* level(const std::string& folder, int index)
    {
        load();
        progress()->m_lastLevel = index;
        progress()->save();
        tree.templ(gamelevels::kWorld + folder + "/level/level.xml",
                   "<go name=\"logic\"><levelLogic/></go>" + leftBarXml::bar(0, 0, "", ""));
        load(levelPath(folder) + "/level");
        think(0.1f);
        return componentOf<CoBuilderLeftBar>(g_currentEnv->findGo("/activeLevel/leftBar"));
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(tree.dir() + "/" + relative);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void pressConfirm(CoBuilderLeftBar* bar, const char* button)
    {
        bar->onClearPressed();
        ASSERT_TRUE(bar->m_clearConfirm);
        auto* answer = componentOf<CoUiButton>(bar->m_clearConfirm->findDescendant(button));
        ASSERT_NE(answer, nullptr) << "the clear box has no button " << button;
        answer->m_pressEvent->fire();
    }
};

TEST_F(LeftBarClear, YesCopiesTheStartingShipAndRestartsTheLevelIntoBuilding)
{
    ErrorCapture errors;
    tree.put(shipCopy("alpha") + "/ship.xml", kBuilt);
    CoBuilderLeftBar* bar = level("01_alpha", 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(progress()->isLevelStarted("alpha"));

    ASSERT_NO_FATAL_FAILURE(pressConfirm(bar, "buttonNo"));
    EXPECT_TRUE(bar->m_clearConfirm->isDestroyed());
    EXPECT_EQ(read(shipCopy("alpha") + "/ship.xml"), kBuilt);
    EXPECT_TRUE(game()->m_nextLevel.empty());
    // Esc, the box's cancel, takes "No" as well.
    bar->onClearPressed();
    ASSERT_TRUE(bar->m_clearConfirm);
    auto* dispatch = componentOf<CoUiDispatch>(bar->m_clearConfirm.get());
    ASSERT_NE(dispatch, nullptr);
    dispatch->onCancel();
    EXPECT_TRUE(bar->m_clearConfirm->isDestroyed());
    EXPECT_EQ(read(shipCopy("alpha") + "/ship.xml"), kBuilt);
    EXPECT_TRUE(game()->m_nextLevel.empty());

    ASSERT_NO_FATAL_FAILURE(pressConfirm(bar, "buttonYes"));
    EXPECT_TRUE(bar->m_clearConfirm->isDestroyed());
    EXPECT_EQ(read(shipCopy("alpha") + "/ship.xml"), gamelevels::kShipXml);
    EXPECT_EQ(game()->m_nextLevel, levelPath("01_alpha") + "/level");
    EXPECT_EQ(game()->m_nextParams["/playerShip"], "/save/playerShips/levelShip_alpha");
    EXPECT_TRUE(g_skipIntro);
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
}

TEST_F(LeftBarClear, WithoutAShipToCopyTheClearIsReportedAndTheCopyKept)
{
    const struct {
        const char* what;
        const char* folder;
        int index;
        const char* key;
        const char* report;
    } cases[] = {
        {"no starting ship", "03_canopy", 2, "canopy", "has no starting ship"},
        {"a starting ship that cannot be read", "01_alpha", 0, "alpha", "could not be saved in place of your ship"},
        {"an unsafe key", "01_alpha", 0, "al/pha", "cannot name a ship folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorCapture errors;
        const bool unsafe = std::string(c.key) == "al/pha";
        if (unsafe)
            tree.templ("templs/levelInfos/levelInfos.xml",
                       "<go name=\"stub\"/>" + gamelevels::levelInfo("1-1", "Al/pha") +
                           gamelevels::levelInfo("1-2", "Big Fish") + gamelevels::levelInfo("1-3", "Canopy"));
        else
            tree.put(shipCopy(c.key) + "/ship.xml", kBuilt);
        CoBuilderLeftBar* bar = level(c.folder, c.index);
        ASSERT_NE(bar, nullptr);
        {
            // The level's own folder refuses to be read.
            const bool unreadable = std::string(c.what).find("cannot be read") != std::string::npos;
            StrongPtr<RefusingMount> mount(new RefusingMount(tree.install()));
            mount->m_unreadable.insert("data/objects/" + gamelevels::kWorld + "01_alpha/playerShip/ship.xml");
            if (unreadable)
                fs::mount("/root", mount);
            pressConfirm(bar, "buttonYes");
            if (unreadable)
                fs::mount("/root", new fs::MountImplFopen(tree.install()));
        }
        int reported = 0;
        for (const std::string& m : errors.messages())
            reported += m.find(c.report) != std::string::npos;
        EXPECT_EQ(reported, 1);
        // The folder is named where it is, in the save folder.
        if (std::string(c.report).find("your ship") != std::string::npos) {
            EXPECT_TRUE(errors.contains("cannot write to " + tree.save() + "/objects/playerShips/levelShip_alpha.\n"))
                << ::testing::PrintToString(errors.messages());
        }
        // A copy that cannot be made is one report, in the player's words: why each read failed
        // is the log's.
        if (std::string(c.report).find("your ship") != std::string::npos) {
            EXPECT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
        }
        if (unsafe)
            EXPECT_FALSE(std::filesystem::exists(tree.dir() + "/save/objects/playerShips/levelShip_al"));
        else
            EXPECT_EQ(read(shipCopy(c.key) + "/ship.xml"), kBuilt);
        EXPECT_TRUE(game()->m_nextLevel.empty());
        EXPECT_FALSE(g_skipIntro);
    }
}

// A save folder that cannot take the starting ship yet (a full disk, a folder the player may only
// read) holds it: the level restarts with it straight into building, the player is told once, by
// the folder, and the copy reaches the disk with the first save that can be written there.
TEST_F(LeftBarClear, ACopyTheSaveFolderCannotTakeYetIsHeldAndTheLevelRestartsWithIt)
{
    for (const char* what : {"a full disk", "a save folder the player may only read"}) {
        SCOPED_TRACE(what);
        g_skipIntro = false;
        tree.put(shipCopy("alpha") + "/ship.xml", kBuilt);
        CoBuilderLeftBar* bar = level("01_alpha", 0);
        ASSERT_NE(bar, nullptr);
        ErrorCapture errors;
        LogRecorder log;
        {
            // Only the copy's files, and the progress, are larger than this.
            std::optional<FileSizeLimit> limit;
            StrongPtr<RefusingMount> mount(new RefusingMount(tree.save()));
            mount->m_readOnly = true;
            if (std::string(what) == "a full disk")
                limit.emplace(10);
            else
                fs::mount("/save", mount);
            pressConfirm(bar, "buttonYes");
            EXPECT_EQ(game()->m_nextLevel, levelPath("01_alpha") + "/level");
            EXPECT_TRUE(g_skipIntro);
            CoGame::tick();
            EXPECT_NE(g_currentEnv->findGo("/activeLevel/ship.hull"), nullptr);
            EXPECT_EQ(g_currentEnv->findGo("/activeLevel/ship.built"), nullptr);
            EXPECT_EQ(read(shipCopy("alpha") + "/ship.xml"), kBuilt);
            fs::mount("/save", new fs::MountImplFopen(tree.save()));
        }
        EXPECT_TRUE(progress()->save());
        EXPECT_EQ(read(shipCopy("alpha") + "/ship.xml"), gamelevels::kShipXml);
        ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
        // Without a strings file (this tree has none), in the few words the game keeps for that.
        EXPECT_EQ(errors.messages()[0].rfind("The game cannot save to\n" + tree.save() + ".\n", 0), 0u)
            << errors.messages()[0];
        // Why each write failed is logged, not as an error.
        for (const std::string& line : log.lines())
            EXPECT_EQ(line.rfind("zibError: Bad File", 0), std::string::npos) << line;
    }
}

} // namespace
