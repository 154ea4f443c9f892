// The templates generated from exported SWF sprites, over a temporary install folder.
#include "SwfFixtures.h"

#include "fs/FsTestTree.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "core/TemplDir.h"
#include "fs/MountImplFopen.h"
#include "swf/SwfTemplContext.h"

#include <tinyxml.h>

#include <filesystem>
#include <fstream>

using namespace swftest;

namespace {

std::string templFile(const std::string& gos) { return "<gos>" + gos + "</gos>"; }

} // namespace

class SwfTemplTest : public SwfTest {
protected:
    FsTestTree tree;
    std::string objects(const std::string& rel) const { return tree.install() + "data/objects/" + rel; }
    std::string assetPath(const std::string& name) const { return tree.install() + "data/assets" + name; }
    void putObjects(const std::string& rel, const std::string& text) const { tree.put("proj/bin/data/objects/" + rel, text); }
    void putSwf(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        tree.put("proj/bin/data/assets" + name, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(SwfTemplTest, GeneratedTemplates)
{
    putObjects("swfBases/a/bases.xml", templFile("<go name=\"c\"><placement/><swfRender/></go>"));
    putObjects("swfBases/a/b/bases.xml", templFile("<go name=\"default\"><placement/><swfRender/></go>"));
    putObjects("swfBases/s/bases.xml",
               templFile("<go name=\"scaleParent\"><swfRender><scale>0.05</scale></swfRender></go>"
                         "<go name=\"holder\" templs=\"/swfBases/s/scaleParent\"><placement/></go>"
                         "<go name=\"kid\"><placement/><swfRender/></go>"));
    putObjects("plain.xml", templFile("<go name=\"top\"><placement/><swfRender/></go>"));
    putObjects("swf/old.xml", "<gos/>");
    putObjects("swf/deep/old.xml", "<gos/>");
    putObjects("swf/keep.txt", "kept");
    putObjects("other/keep.xml", "<gos/>");

    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 100, 100));
    swfw::Tags kid;
    kid.placeObject2(placeChar(1, 1));
    kid.showFrame();
    kid.end();
    t.defineSprite(10, 1, kid);
    swfw::Tags holder;
    holder.placeObject2(placeAt(1, 10, 200, 400));
    swfw::Place named = placeAt(2, 10, 20, 0);
    named.name = "wheel";
    holder.placeObject2(named);
    holder.placeObject2(placeAt(3, 10, 0, 60));
    holder.placeObject2(placeChar(4, 1));
    holder.showFrame();
    holder.placeObject2(placeAt(5, 10, 0, 0));  // only from frame 1 on: no child
    holder.showFrame();
    holder.end();
    t.defineSprite(11, 2, holder);
    t.defineSprite(12, 1, kid);
    t.defineSprite(13, 1, kid);
    t.defineSprite(14, 1, kid);
    t.defineSprite(15, 1, kid);
    t.exportAssets({{10, "s/kid"}, {11, "s/holder"}, {12, "a/b/c"}, {13, "top"}, {14, "x/../escape"}, {15, "y/./dot"}});
    putSwf("/one.swf", fileOf(t));
    // A cache of an older version: stale.
    tree.put("proj/bin/data/swfCache/one.swf", std::string("\2\0\0\0", 4));
    swfw::Tags t2;
    t2.defineShape(32, 1, rectShape(0, 0, 100, 100));
    t2.defineSprite(2, 1, kid);
    t2.exportAssets({{2, "a/b/d"}});
    putSwf("/sub/two.swf", fileOf(t2));

    ErrorCapture errors;
    LogRecorder tesing("tesing");
    // The first template directory opened in the process runs the generation pass.
    StrongPtr<TemplDir> dir(new TemplDir);
    dir->open("/objects/");
    // One report for the file, naming both exports that would leave their folders.
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains(assetPath("/one.swf") + " exports sprites in a folder \".\" or \"..\"")) << errors.messages()[0];
    EXPECT_TRUE(errors.contains("so they make none: x/../escape, y/./dot.")) << errors.messages()[0];
    // Both stale files' shapes were tessellated at the scale their sprites' bases gave them.
    EXPECT_EQ(tesing.texts(), (std::vector<std::string>(2, "scale 1000.000000")));

    EXPECT_FALSE(std::filesystem::exists(objects("swf/old.xml")));
    EXPECT_FALSE(std::filesystem::exists(objects("swf/deep/old.xml")));
    EXPECT_TRUE(std::filesystem::exists(objects("swf/keep.txt")));
    EXPECT_TRUE(std::filesystem::exists(objects("other/keep.xml")));
    EXPECT_FALSE(std::filesystem::exists(objects("escape")));
    EXPECT_FALSE(std::filesystem::exists(objects("swf/x")));
    EXPECT_FALSE(std::filesystem::exists(objects("swf/y")));

    // /a/b/c: the default of the deeper folder wins over the name in the shallower one; /a/b/d
    // from the second file joins the same document.
    TiXmlDocument ab;
    ASSERT_TRUE(ab.Parse(readOs(objects("swf/a/b/objects.xml")).c_str()));
    std::vector<std::pair<std::string, std::string>> gos;
    for (TiXmlElement* e = ab.RootElement()->FirstChildElement("go"); e; e = e->NextSiblingElement("go"))
        gos.emplace_back(e->Attribute("name"), e->Attribute("templs"));
    ASSERT_EQ(gos.size(), 2u);
    EXPECT_EQ(gos[0].first, "c");
    EXPECT_NE(gos[0].second.find("swfBases/a/b"), std::string::npos) << gos[0].second;
    EXPECT_NE(gos[0].second.find("default"), std::string::npos) << gos[0].second;
    EXPECT_EQ(gos[1].first, "d");
    const char* sprite = ab.RootElement()->FirstChildElement("go")->FirstChildElement("swfSource")->FirstChildElement("sprite")->GetText();
    EXPECT_STREQ(sprite, "/a/b/c");

    // Without a base below swfBases: a template named like the sprite in "/objects/" itself.
    TiXmlDocument root;
    ASSERT_TRUE(root.Parse(readOs(objects("swf/objects.xml")).c_str()));
    ASSERT_NE(root.RootElement()->FirstChildElement("go"), nullptr);
    EXPECT_STREQ(root.RootElement()->FirstChildElement("go")->Attribute("name"), "top");

    // The holder: scale 0.05 from its base's parent; children auto00000, wheel, auto00001 with
    // translations times 0.05; nothing for the frame-1 placement or the shape.
    TiXmlDocument s;
    ASSERT_TRUE(s.Parse(readOs(objects("swf/s/objects.xml")).c_str()));
    TiXmlElement* holderGo = nullptr;
    for (TiXmlElement* e = s.RootElement()->FirstChildElement("go"); e; e = e->NextSiblingElement("go"))
        if (std::string(e->Attribute("name")) == "holder")
            holderGo = e;
    ASSERT_NE(holderGo, nullptr);
    std::vector<std::string> names;
    for (TiXmlElement* e = holderGo->FirstChildElement("go"); e; e = e->NextSiblingElement("go")) {
        names.push_back(e->Attribute("name"));
        EXPECT_STREQ(e->Attribute("templs"), "/swf/s/kid");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"auto00000", "wheel", "auto00001"}));
    TiXmlElement* offset = holderGo->FirstChildElement("go")->FirstChildElement("placement")->FirstChildElement("childOffset");
    ASSERT_NE(offset, nullptr);
    TiXmlPrinter p;
    offset->Accept(&p);
    EXPECT_NE(std::string(p.CStr()).find("10"), std::string::npos) << p.CStr();
    EXPECT_NE(std::string(p.CStr()).find("20"), std::string::npos) << p.CStr();
    SwfSprite* h = findSwfSprite("/s/holder");
    ASSERT_NE(h, nullptr);
    EXPECT_GE(h->m_maxScale, 0.05f);

    // The stale caches were written anew: a second load takes everything from them.
    std::string cache = readOs(tree.install() + "data/swfCache/one.swf");
    ASSERT_GE(cache.size(), 4u);
    EXPECT_EQ(cache.substr(0, 4), std::string("\3\0\0\0", 4));
    StrongPtr<Swf> again(new Swf);
    again->load("/one.swf");
    EXPECT_FALSE(again->m_cacheStale);

    // The next run (a fresh library) tessellates nothing and writes the same templates.
    std::map<std::string, std::string> written;
    for (const char* f : {"swf/objects.xml", "swf/a/b/objects.xml", "swf/s/objects.xml"})
        written[f] = readOs(objects(f));
    swfSpriteMap().clear();
    swfMap().clear();
    tesing.clear();
    generateSwfTemplates();
    EXPECT_TRUE(tesing.texts().empty());
    for (const auto& [f, text] : written)
        EXPECT_EQ(readOs(objects(f)), text) << f;
    // Each of the three loads of the file told it once.
    EXPECT_EQ(errors.count(), 3u);
}

// With the folder links of the program's start-up, the templates go to the install's own folder;
// the template sources are neither written nor cleaned.
TEST_F(SwfTemplTest, OutputStaysInTheInstallsTemplateFolder)
{
    putObjects("swfBases/bases.xml", templFile("<go name=\"default\"><placement/><swfRender/></go>"));
    tree.put("proj/objects/swf/hand.xml", "<gos/>");
    tree.put("proj/bin/data/swfTempls/old.xml", "<gos/>");
    tree.put("proj/bin/data/swfTempls/deep/old.xml", "<gos/>");
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 100, 100));
    swfw::Tags inner;
    inner.placeObject2(placeChar(1, 1));
    inner.showFrame();
    inner.end();
    t.defineSprite(2, 1, inner);
    t.exportAssets({{2, "m/n"}});
    putSwf("/linked.swf", fileOf(t));
    fs::link("/objects/swf", "/data/swfTempls");
    fs::link("/objectsSrc/swf", "/data/swfTempls");

    generateSwfTemplates();
    EXPECT_FALSE(tree.exists("proj/bin/data/swfTempls/old.xml"));
    EXPECT_FALSE(tree.exists("proj/bin/data/swfTempls/deep/old.xml"));
    EXPECT_NE(tree.get("proj/bin/data/swfTempls/m/objects.xml").find("/m/n"), std::string::npos);
    EXPECT_EQ(tree.get("proj/objects/swf/hand.xml"), "<gos/>");
    EXPECT_FALSE(tree.exists("proj/objects/swf/m"));
    EXPECT_FALSE(tree.exists("proj/bin/data/objects/swf"));
}

// Another game over the same data may read the templates while a start writes them anew: each
// file there is found at every moment, and the old output that is not written again goes only
// once the new output is in place.
TEST_F(SwfTemplTest, OldOutputStaysUntilTheNewIsWritten)
{
    // Counts, at every write, the files of the last output that are not there.
    class WatchingMount : public fs::MountImplFopen {
    public:
        using MountImplFopen::MountImplFopen;
        bool writeAtomic(fs::Node* node, const std::string& rest, const void* data, int size, bool textMode) override
        {
            for (const std::string& f : m_watched)
                m_gaps += std::filesystem::exists(f) ? 0 : 1;
            ++m_writes;
            return MountImplFopen::writeAtomic(node, rest, data, size, textMode);
        }
        std::vector<std::string> m_watched;
        int m_gaps = 0;
        int m_writes = 0;
    };
    putObjects("swfBases/bases.xml", templFile("<go name=\"default\"><placement/><swfRender/></go>"));
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 100, 100));
    swfw::Tags inner;
    inner.placeObject2(placeChar(1, 1));
    inner.showFrame();
    inner.end();
    t.defineSprite(2, 1, inner);
    t.defineSprite(3, 1, inner);
    t.exportAssets({{2, "m/n"}, {3, "p/q"}});
    putSwf("/two.swf", fileOf(t));
    generateSwfTemplates();
    putObjects("swf/gone/objects.xml", "<gos/>");

    StrongPtr<WatchingMount> mount(new WatchingMount(tree.install()));
    for (const char* f : {"swf/objects.xml", "swf/m/objects.xml", "swf/p/objects.xml", "swf/gone/objects.xml"})
        mount->m_watched.push_back(objects(f));
    fs::mount("/root", mount);
    swfSpriteMap().clear();
    swfMap().clear();
    generateSwfTemplates();
    EXPECT_GE(mount->m_writes, 3);
    EXPECT_EQ(mount->m_gaps, 0);
    EXPECT_NE(readOs(objects("swf/m/objects.xml")).find("/m/n"), std::string::npos);
    EXPECT_NE(readOs(objects("swf/p/objects.xml")).find("/p/q"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(objects("swf/gone/objects.xml")));
}
