#pragma once
// A developer's tree made from the repository's own sources in a fresh temporary folder:
// "objects" and "assets" are copied, and the install folder holds only "setup.py", so the game's
// data build fills it on the first start, as it does for a clean clone.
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
