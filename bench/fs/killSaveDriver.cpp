// The saving side of the kill-during-save run (kill_during_save.py): saves a template file of
// about 500 KB and a pack member over and over, as the game saves them, and between the saves
// creates a new pack anew (the kill may land in its creation, before its first table), until it
// is killed; then, in a new process, checks what the kill left.
//
//   kill_save_driver <folder> init            the first versions of both targets
//   kill_save_driver <folder> save <version>  versions <version>, <version> + 1, ... until killed
//   kill_save_driver <folder> check           one line: "ok <template version> <pack version>
//                                             <template temporaries> <pack temporaries> <pack bytes>",
//                                             or "FAIL <reason>" with exit status 1; the new
//                                             pack, when there is one, must open empty and take
//                                             a member
//
// Every version's bytes follow from its number, so the check can tell whether a target is whole
// and equal to one of the saved versions. Temporaries are counted before anything is mounted,
// since mounting removes the stale ones.

#include "base/ErrorReport.h"
#include "fs/MountImplPack.h"
#include "fs/XmlFile.h"
#include "fs/fileSystem.h"
#include "os/Files.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kTemplate = "/save/objects/big/objects.xml";
const char* const kMember = "/pk/ships/current.bin";
const char* const kKept = "/pk/kept.txt";
const char* const kKeptText = "written once, never again";
// The pack made anew between the saves.
const char* const kFreshPack = "/fresh.pack";

// A template document of about 500 KB whose every element depends on the version.
void buildTemplate(TiXmlDocument& doc, long version)
{
    TiXmlElement* root = doc.LinkEndChild(new TiXmlElement("gos"))->ToElement();
    root->SetAttribute("version", std::to_string(version));
    for (int i = 0; i < 3000; ++i) {
        TiXmlElement* go = root->LinkEndChild(new TiXmlElement("go"))->ToElement();
        go->SetAttribute("name", "piece" + std::to_string(i));
        go->SetAttribute("templs", "/templs/ship/plank");
        TiXmlElement* placement = go->LinkEndChild(new TiXmlElement("placement"))->ToElement();
        TiXmlElement* transform = placement->LinkEndChild(new TiXmlElement("transform"))->ToElement();
        TiXmlElement* translate = transform->LinkEndChild(new TiXmlElement("translate"))->ToElement();
        translate->LinkEndChild(new TiXmlText(std::to_string((version * 7 + i) % 1000) + ", " + std::to_string(i)));
        TiXmlElement* rotate = transform->LinkEndChild(new TiXmlElement("rotate"))->ToElement();
        rotate->LinkEndChild(new TiXmlText(std::to_string((version + i) % 360)));
    }
}

std::string printed(const TiXmlDocument& doc)
{
    std::string text;
    os::printToString([&doc](FILE* f) { doc.SaveFile(f); }, text);
    return text;
}

// 100 KB that start with the version.
std::string memberBytes(long version)
{
    std::string bytes = "version " + std::to_string(version) + "\n";
    unsigned state = unsigned(version) * 2654435761u + 1;
    while (bytes.size() < 100000) {
        state = state * 1103515245u + 12345u;
        bytes += char('a' + (state >> 16) % 26);
    }
    return bytes;
}

StrongPtr<fs::MountImplPack> mountPack(const std::string& save)
{
    StrongPtr<fs::MountImplPack> pack(new fs::MountImplPack(save + "/p.pack"));
    fs::mount("/pk", pack);
    pack->setFrozen(false);
    return pack;
}

bool saveVersion(fs::MountImplPack& pack, long version)
{
    TiXmlDocument doc;
    buildTemplate(doc, version);
    if (!fs::saveXml(doc, kTemplate))
        return false;
    return fs::writeFileAtomic(kMember, memberBytes(version)) && pack.writeToc();
}

// Removes the new pack and creates it again, closed before its first table.
bool createFreshPack(const std::string& save)
{
    os::removeFile(save + kFreshPack);
    StrongPtr<fs::MountImplPack> fresh(new fs::MountImplPack(save + kFreshPack));
    return !fresh->isDamaged();
}

int countTemporaries(const std::string& folder, const std::string& target)
{
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        n += os::isTempNameOf(e.path().filename().string(), target) ? 1 : 0;
    return n;
}

int fail(const std::string& reason)
{
    std::printf("FAIL %s\n", reason.c_str());
    return 1;
}

int check(const std::string& save)
{
    int templateTemps = countTemporaries(save + "/objects/big", "objects.xml");
    int packTemps = countTemporaries(save, "p.pack");

    std::ifstream in(save + "/objects/big/objects.xml", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    TiXmlDocument doc;
    if (!fs::parseXml(doc, text) || !doc.RootElement() || !doc.RootElement()->Attribute("version"))
        return fail("template does not parse");
    long templateVersion = std::atol(doc.RootElement()->Attribute("version"));
    TiXmlDocument expected;
    buildTemplate(expected, templateVersion);
    if (printed(expected) != text)
        return fail("template differs from its version " + std::to_string(templateVersion));

    std::string failure;
    setErrorReportHook([&failure](const std::string&, const std::string& message) { failure += message + "; "; });
    StrongPtr<fs::MountImplPack> pack = mountPack(save);
    std::string member, kept;
    bool read = fs::readFile(fs::OpenOpts(kMember), member) && fs::readFile(fs::OpenOpts(kKept), kept);
    if (pack->isDamaged() || !read || !failure.empty())
        return fail("pack unreadable: " + failure);
    long packVersion = std::atol(member.c_str() + 8);
    if (member != memberBytes(packVersion) || kept != kKeptText)
        return fail("pack member differs from its version " + std::to_string(packVersion));
    if (std::filesystem::exists(save + kFreshPack)) {
        StrongPtr<fs::MountImplPack> fresh(new fs::MountImplPack(save + kFreshPack));
        fs::mount("/fresh", fresh);
        fresh->setFrozen(false);
        std::vector<fs::GlobRet> members;
        fs::glob("/fresh", "", &members);
        if (fresh->isDamaged() || !members.empty() || !fs::writeFileAtomic("/fresh/a.txt", std::string("a")) ||
            !fresh->writeToc() || !failure.empty())
            return fail("new pack unusable: " + failure);
        // What the check wrote is not the saver's: a run killed before it made the pack anew
        // finds none.
        fs::mount("/fresh", StrongPtr<fs::MountImpl>());
        fresh = nullptr;
        os::removeFile(save + kFreshPack);
    }
    std::printf("ok %ld %ld %d %d %lld\n", templateVersion, packVersion, templateTemps, packTemps,
                (long long)std::filesystem::file_size(save + "/p.pack"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return fail("usage: kill_save_driver <folder> init | save <version> | check");
    std::string folder = argv[1];
    std::string mode = argv[2];
    std::string save = folder + "/save";
    if (mode == "check")
        return check(save);

    setErrorReportHook([](const std::string&, const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });
    std::filesystem::create_directories(folder + "/proj/bin");
    std::filesystem::create_directories(save);
    fs::initMounts(folder + "/proj/bin/", save);
    StrongPtr<fs::MountImplPack> pack = mountPack(save);
    if (mode == "init")
        return fs::writeFileAtomic(kKept, std::string(kKeptText)) && saveVersion(*pack, 1) ? 0 : fail("first save");
    if (mode != "save" || argc < 4)
        return fail("unknown mode");
    for (long version = std::atol(argv[3]);; ++version) {
        if (!saveVersion(*pack, version))
            return fail("save " + std::to_string(version));
        if (!createFreshPack(save))
            return fail("new pack");
    }
}
