#include "fs/fileSystem.h"

#include "fs/HeldSaves.h"
#include "fs/MountImplError.h"
#include "fs/MountImplFopen.h"
#include "os/Files.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"

#include <algorithm>
#include <map>

// A source-position trace line.
#define FS_TLOG() logFormat("tlog", "%s %d", __FILE__, __LINE__)

namespace fs {

namespace {

bool isPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool endsInSeparator(const std::string& s)
{
    return !s.empty() && isPathSeparator(s.back());
}

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && isPathSeparator(path[i]))
            ++i;
        size_t end = i;
        while (end < path.size() && !isPathSeparator(path[end]))
            ++end;
        if (end > i)
            out.push_back(path.substr(i, end - i));
        i = end;
    }
    return out;
}

Node::Resolved resolve(const std::string& path, bool create)
{
    return rootNode()->resolve(path, create);
}

// Keeps a file when its name ends in one of the pieces of the extensions text.
bool matchesExtensions(const std::string& name, const std::string& extensions)
{
    if (extensions.empty())
        return true;
    size_t start = 0;
    while (start < extensions.size()) {
        size_t end = extensions.find('.', start + 1);
        if (end == std::string::npos)
            end = extensions.size();
        size_t len = end - start;
        if (len <= name.size() && name.compare(name.size() - len, len, extensions, start, len) == 0)
            return true;
        start = end;
    }
    return false;
}

WalkInfo globInfo(const std::string& relative, const std::string& extensions, std::vector<GlobRet>* out)
{
    return WalkInfo(
        [relative, extensions, out](const std::string& name) {
            if (matchesExtensions(name, extensions))
                out->push_back({relative, name});
        },
        [relative, extensions, out](const std::string& name) {
            return globInfo(relative + name + "/", extensions, out);
        });
}

} // namespace

namespace {

// The data build's copies by their path, each with the path of its source.
std::map<std::string, std::string>& copiesMade()
{
    static std::map<std::string, std::string> copies;
    return copies;
}

// The data build's folders of copies by their virtual path, each with the folder of its sources.
std::map<std::string, std::string>& copyFolders()
{
    static std::map<std::string, std::string> folders;
    return folders;
}

// The operating-system path that a mount gives a virtual path, with no "/" at its end.
std::string mountedPath(const std::string& path)
{
    Node::Resolved r = resolve(path, false);
    std::string os = r.node->nearestMount()->osPath(r.node.get(), r.rest);
    while (os.size() > 1 && os.back() == '/')
        os.pop_back();
    return os;
}

std::string copyKey(const std::string& path)
{
    std::string key;
    for (const std::string& part : components(path))
        key += "/" + part;
    return key;
}

bool sameBytes(const std::string& a, const std::string& b)
{
    OpenOpts oa(a), ob(b);
    oa.m_reportErrors = ob.m_reportErrors = false;
    std::string bytesA, bytesB;
    return readFile(oa, bytesA) && readFile(ob, bytesB) && bytesA == bytesB;
}

} // namespace

std::string installDir()
{
    std::string dir;
    auto env = os::getEnv("CORVATH_DIR");
    if (env && !env->empty()) {
        dir = *env;
    } else {
        dir = os::executablePath();
        while (!dir.empty() && !isPathSeparator(dir.back()))
            dir.pop_back();
        if (dir.empty())
            dir = "./";
    }
    if (!endsInSeparator(dir))
        dir += '/';
    return dir;
}

std::string parentFolder(const std::string& folder)
{
    if (folder.empty())
        return folder;
    std::string dir = folder.substr(0, folder.size() - 1);
    while (!dir.empty() && !isPathSeparator(dir.back()))
        dir.pop_back();
    return dir;
}

std::string projRootDir()
{
    return parentFolder(installDir());
}

std::string saveDir()
{
    return os::userDataDir() + "/halvoreen/save";
}

void init()
{
    initMounts(installDir(), saveDir());
}

void initMounts(const std::string& installFolder, const std::string& saveFolder)
{
    logFormat("fs", "init start");
    FS_TLOG();
    copiesMade().clear();
    copyFolders().clear();
    dropHeldSaves();
    Node* root = rootNode();
    root->m_children.clear();
    root->m_mount = new MountImplError();
    root->m_mount->m_node = root;

    logFormat("fs", "save path %s", saveFolder);
    mount("/root", new MountImplFopen(installFolder));
    mount("/save", new MountImplFopen(saveFolder));
    mount("/projRoot", new MountImplFopen(parentFolder(installFolder)));
    link("/data", "/root/data");
    link("/assets", "/data/assets");
    link("/objects", "/data/objects");
    FS_TLOG();
    link("/swfCache", "/data/swfCache");
    FS_TLOG();
    link("/buildTemp", "/projRoot/code/temp");
    link("/spritePack", "/buildTemp/spritePackWindows");
    link("/dataSrc", "/projRoot/data");
    FS_TLOG();
    link("/objectsSrc", "/projRoot/objects");
    FS_TLOG();
    link("/assetsSrc", "/projRoot/assets");
    link("/assetsSrc/swfSprites", "/projRoot/swfSprites/windows");
    link("/thumbnails", "/root/save/thumbnails");
    FS_TLOG();
    link("/config", "/save/config");
    FS_TLOG();
    link("/pyCo", "/root/pyCo");
    link("/pyCoSrc", "/projRoot/code/game/src/pyCo");
    link("/util", "/root/util");
    link("/utilSrc", "/projRoot/code/game/src/util");
    link("/pngifiedSwfs", "/save/pngifiedSwfs");
}

StrongPtr<File> OpenOpts::open() const
{
    Node::Resolved r = resolve(m_path, false);
    // A save the game could not write yet is what the file holds for the rest of the run.
    if (m_read)
        if (StrongPtr<File> held = openHeld(r.node.get(), r.rest))
            return held;
    return r.node->nearestMount()->open(r.node.get(), r.rest, *this);
}

int64_t modTime(const std::string& path)
{
    Node::Resolved r = resolve(path, false);
    if (int64_t since = heldSince(r.node.get(), r.rest))
        return since;
    return r.node->nearestMount()->modTime(r.node.get(), r.rest);
}


void noteCopyOf(const std::string& copy, const std::string& source)
{
    copiesMade()[copyKey(copy)] = source;
}

void noteCopiesIn(const std::string& folder, const std::string& sourceFolder)
{
    copyFolders()[copyKey(folder)] = sourceFolder;
}

std::string osPath(const std::string& path)
{
    // A copy that differs from its source was changed on its own: it is the file at fault.
    auto copy = copiesMade().find(copyKey(path));
    if (copy != copiesMade().end()) {
        if (sameBytes(path, copy->second))
            return osPath(copy->second);
    } else if (!copyFolders().empty() && modTime(path) == 0 && !isFolder(path)) {
        // A file missing from a folder of copies has no source either: a developer puts it among
        // the sources. Compared by the folders' own places, so that a link into another folder
        // (the save folder's templates) is not taken for a copy.
        const std::string os = mountedPath(path);
        for (const auto& [folder, source] : copyFolders()) {
            const std::string copies = mountedPath(folder);
            if (!copies.empty() && os.size() > copies.size() && os.compare(0, copies.size(), copies) == 0 && os[copies.size()] == '/')
                return mountedPath(source) + os.substr(copies.size());
        }
    }
    return mountedPath(path);
}

void remove(const std::string& path)
{
    Node::Resolved r = resolve(path, false);
    forgetHeld(r.node.get(), r.rest);
    r.node->nearestMount()->remove(r.node.get(), r.rest);
}

bool existsButCannotBeRead(const std::string& path)
{
    if (modTime(path) == 0)
        return false;
    OpenOpts opts(path);
    opts.m_reportErrors = false;
    StrongPtr<File> f = opts.open();
    if (!f)
        return true;
    f->close();
    return false;
}

bool isFolder(const std::string& path)
{
    Node::Resolved r = resolve(path, false);
    return r.node->nearestMount()->isFolder(r.node.get(), r.rest);
}

bool setAside(const std::string& path, std::string& keptOut)
{
    keptOut = path + ".unreadable";
    for (int n = 2; modTime(keptOut) != 0 || isFolder(keptOut); ++n)
        keptOut = formatString("%s.unreadable%d", path, n);
    if (isFolder(path)) {
        Node::Resolved from = resolve(path, false);
        Node::Resolved to = resolve(keptOut, false);
        MountImpl* mount = from.node->nearestMount();
        return from.node == to.node && mount->rename(from.node.get(), from.rest, to.rest);
    }
    // The caller tells the player what became of the file: the copy's own failure is detail,
    // for the log.
    HeldReports held;
    if (!copyFile(keptOut, path))
        return false;
    remove(path);
    return true;
}

namespace {

// Reads an open file whole; false on a short read.
bool readOpenFile(File& f, std::string& out)
{
    int size = f.size();
    if (size < 0)
        size = 0;
    out.resize(size_t(size));
    int got = size > 0 ? f.read(out.data(), size) : 0;
    f.close();
    if (got != size) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace

bool readFile(const OpenOpts& opts, std::string& out)
{
    out.clear();
    StrongPtr<File> f = opts.open();
    return f && readOpenFile(*f, out);
}

bool readFile(const OpenOpts& opts, os::LargeBlock& out)
{
    out = os::LargeBlock();
    StrongPtr<File> f = opts.open();
    if (!f)
        return false;
    int size = std::max(f->size(), 0);
    if (size > 0)
        out = os::LargeBlock(size_t(size));
    int got = out.empty() ? 0 : f->read(out.data(), size);
    f->close();
    if (got != size) {
        out = os::LargeBlock();
        return false;
    }
    return true;
}

bool copyFile(const std::string& destination, const std::string& source)
{
    StrongPtr<File> in = OpenOpts(source).open();
    if (!in)
        return false;
    std::string bytes;
    if (!readOpenFile(*in, bytes)) {
        reportError(formatString("Bad File at %s, %d %d %d: read failed", source, 1, 0, 1));
        return false;
    }
    return writeFileAtomic(destination, bytes);
}

bool writeFileAtomic(const std::string& path, const void* data, int size, bool textMode)
{
    Node::Resolved r = resolve(path, false);
    if (!r.node->nearestMount()->writeAtomic(r.node.get(), r.rest, data, size, textMode))
        return false;
    noteWritten(r.node.get(), r.rest);
    return true;
}

bool writeFileAtomic(const std::string& path, const std::string& bytes, bool textMode)
{
    return writeFileAtomic(path, bytes.data(), int(bytes.size()), textMode);
}

void mount(const std::string& path, StrongPtr<MountImpl> m)
{
    Node::Resolved r = resolve(path, true);
    r.node->m_mount = m;
    if (m) {
        m->m_node = r.node.get();
        m->removeStaleTemporaries();
    }
}

void link(const std::string& alias, const std::string& target)
{
    std::vector<std::string> parts = components(alias);
    if (parts.empty())
        return; // linking the root itself has no meaning
    // The entry to replace is the one the alias path names in the node its parent path reaches,
    // which differs from the creating parent when the alias already runs through a link.
    std::string name = parts.back();
    std::string parentPath;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        parentPath += "/" + parts[i];
    StrongPtr<Node> parent = resolve(parentPath, true).node;
    // The alias path exists before the target is resolved, as a plain node when it is new.
    if (!parent->m_children.count(name))
        parent->m_children[name] = new Node(name, parent.get());
    StrongPtr<Node> targetNode = resolve(target, true).node;
    parent->m_children[name] = targetNode;
}

void walk(const std::string& folder, const WalkInfo& info)
{
    std::string path = folder;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    Node::Resolved r = resolve(path, false);
    r.node->walk(r.rest, info);
}

void glob(const std::string& folder, const std::string& extensions, std::vector<GlobRet>* out)
{
    walk(folder, globInfo("/", extensions, out));
}

} // namespace fs
