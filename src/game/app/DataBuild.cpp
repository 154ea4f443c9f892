#include "app/DataBuild.h"

#include "base/ErrorReport.h"
#include "base/Log.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "fs/MountImplPack.h"
#include "fs/MountImplFopen.h"
#include "fs/fileSystem.h"
#include "os/FileLock.h"
#include "platform/DataBuildProducts.h"
#include "render/SpriteFileWriter.h"

#include <map>
#include <vector>

namespace {

std::map<std::string, std::string>& sourceOf()
{
    static std::map<std::string, std::string> m;
    return m;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Data files are pruned only against a source tree that is there: a missing or empty source
// folder (a moved checkout, an unmounted drive) would otherwise make every data file look stale.
void deleteStaleOf(const std::string& data, const std::string& source)
{
    std::vector<fs::GlobRet> sources;
    fs::glob(source, "", &sources);
    if (sources.empty()) {
        reportError(formatString("Data build: the source folder %s is missing or empty, so nothing is deleted from %s",
                                 source, data));
        return;
    }
    deleteStale(data);
}

// Reads every template file of the tree, so that template errors show at start-up: a directory
// reports each file it cannot read or parse, by its path.
void loadAll(TemplDir& dir)
{
    dir.load();
    for (auto& [name, sub] : dir.m_subdirs)
        loadAll(*sub);
}

// Two starts over one developer's tree build its data one after the other: the lock file lies in
// the build's own folder and is held from the first copy until every template was read (which
// writes the SWF templates). The second start then finds the data current. A tree whose build
// folder is in no OS folder is built without it.
void lockDataBuild(os::FileLock& lock)
{
    if (!fs::isFolder("/projRoot"))
        return;
    const std::string folder = fs::osPath("/buildTemp");
    fs::makeDirs(folder + "/");
    const std::string path = folder + "/dataBuild.lock";
    os::FileLock::Result got = lock.tryLock(path);
    if (got == os::FileLock::Result::Busy) {
        logFormat("dataBuild", "waiting for the data build of another start over %s", path);
        dataBuildStep("waiting");
        got = lock.lock(path);
    }
    if (got == os::FileLock::Result::Failed)
        logFormat("dataBuild", "building without the lock %s: %s", path, lock.errorText());
    dataBuildStep("locked");
}

} // namespace

void dataBuildCopyBack(const std::string& dataPath)
{
    auto it = sourceOf().find(dataPath);
    if (it != sourceOf().end())
        fs::copyFile(it->second, dataPath);
}

void syncNewer(const std::string& source, const std::string& data, const std::string& extensions, bool remember)
{
    std::vector<fs::GlobRet> files;
    fs::glob(source, extensions, &files);
    fs::noteCopiesIn(data, source);
    for (const fs::GlobRet& f : files) {
        std::string rel = f.m_dir + f.m_name;
        std::string target = data + rel;
        std::string origin = source + rel;
        dataBuildKeepFile(target);
        fs::noteCopyOf(target, origin);
        if (remember)
            sourceOf()[target] = origin;
        if (fs::modTime(target) < fs::modTime(origin))
            fs::copyFile(target, origin);
    }
}

void deleteStale(const std::string& data)
{
    std::vector<fs::GlobRet> files;
    fs::glob(data, "", &files);
    for (const fs::GlobRet& f : files) {
        std::string path = data + f.m_dir + f.m_name;
        if (path.size() > 4 && endsWith(path, ".pyc"))
            continue;
        if (isDataBuildProduct(path))
            continue;
        logFormat("dataBuild", "deleting %s", path);
        fs::remove(path);
    }
}

void runDataBuild()
{
    fs::OpenOpts probe("/root/setup.py");
    probe.m_reportErrors = false;
    const bool developer = bool(probe.open());
    // Templates saved while the game runs go back to the sources they were copied from.
    setTemplSavedHook(&dataBuildCopyBack);
    os::FileLock lock;
    if (developer) {
        lockDataBuild(lock);
        syncNewer("/objectsSrc", "/objects", ".xml", true);
        dataBuildStep("objects copied");
        syncNewer("/assetsSrc", "/assets", ".swf.ttf.anm.vert.frag.wav.ogg.mp3.txt", false);
        dataBuildStep("assets copied");
        buildSpriteData();
        dataBuildStep("sprite data built");
        deleteStaleOf("/objects", "/objectsSrc");
        deleteStaleOf("/assets", "/assetsSrc");
        // The packs are made from the asset sources too.
        deleteStaleOf("/spritePack", "/assetsSrc");
        clearDataBuildProducts();
        dataBuildStep("stale files deleted");
    }
    fs::link("/objects/save", "/save/objects");
    fs::link("/objects/swf", "/data/swfTempls");
    fs::link("/objectsSrc/swf", "/data/swfTempls");
    if (developer) {
        StrongPtr<TemplDir> templates(new TemplDir());
        templates->open("/objects/");
        loadAll(*templates);
        dataBuildStep("templates read");
        lock.unlock();
    }
    if (fs::g_pack) {
        fs::g_pack->writeToc();
        fs::g_pack->setFrozen(true);
    }
}
