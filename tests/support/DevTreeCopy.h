#pragma once
// A developer's tree made from the repository's own sources in a fresh temporary folder:
// "objects" and "assets" are copied, and the install folder holds only "setup.py", so the game's
// data build fills it on the first start, as it does for a clean clone.
#include "fs/fileSystem.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

inline std::string makeDevTreeCopy(const std::string& sourceDir)
{
    namespace sfs = std::filesystem;
    char tmpl[] = "/tmp/hvDevTreeXXXXXX";
    const sfs::path root = mkdtemp(tmpl);
    for (const char* folder : {"objects", "assets"})
        sfs::copy(sfs::path(sourceDir) / folder, root / folder, sfs::copy_options::recursive);
    sfs::create_directories(root / "install");
    std::ofstream(root / "install/setup.py") << "";
    return root.string();
}

// A copy mounted as the game's install folder, with a fresh save folder; both are removed when it
// goes.
class MountedDevTreeCopy {
public:
    explicit MountedDevTreeCopy(const std::string& sourceDir) : m_tree(makeDevTreeCopy(sourceDir))
    {
        char tmpl[] = "/tmp/hvSaveXXXXXX";
        m_save = mkdtemp(tmpl);
        fs::initMounts(m_tree + "/install/", m_save);
    }
    ~MountedDevTreeCopy()
    {
        std::filesystem::remove_all(m_save);
        std::filesystem::remove_all(m_tree);
    }
    MountedDevTreeCopy(const MountedDevTreeCopy&) = delete;
    MountedDevTreeCopy& operator=(const MountedDevTreeCopy&) = delete;

    std::string m_tree;
    std::string m_save;
};
