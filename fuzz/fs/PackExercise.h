#pragma once
// What the pack fuzzer does with one input; the regression tests replay saved inputs through it.
#include "fs/MountImplPack.h"
#include "fs/fileSystem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

inline void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "pack exercise: %s\n", what);
        std::abort();
    }
}

// Every file below a folder, by its virtual path. The walk itself carries the folder down, as
// glob does: a folder with an empty name must not send it back to the top.
inline fs::WalkInfo listInfo(const std::string& folder, std::vector<std::string>& out)
{
    return fs::WalkInfo([&out, folder](const std::string& n) { out.push_back(folder + "/" + n); },
                        [&out, folder](const std::string& n) { return listInfo(folder + "/" + n, out); });
}

inline void listFiles(const std::string& folder, std::vector<std::string>& out)
{
    fs::walk(folder, listInfo(folder, out));
}

// Reads a member whole, at once and in small pieces; both must give its size.
inline void readMember(const std::string& path)
{
    fs::OpenOpts o(path);
    o.m_reportErrors = false;
    StrongPtr<fs::File> f = o.open();
    if (!f)
        return;
    int size = f->size();
    check(size >= 0, "negative member size");
    std::vector<char> buf(size_t(size) + 16);
    check(f->read(buf.data(), size + 16) == size, "whole read differs from the size");
    f->seek(0);
    int total = 0;
    for (int n; (n = f->read(buf.data(), 7)) > 0;)
        total += n;
    check(total == size, "piecewise read differs from the size");
    fs::modTime(path);
}

// Loads the bytes as a pack file in the folder, mounted at "/pk", and reads everything it lists.
// A pack that loads must also take a new member and read back after its table is rewritten.
inline void exercisePack(const std::string& folder, const uint8_t* data, size_t size)
{
    std::string path = folder + "/p.pack";
    FILE* out = std::fopen(path.c_str(), "wb");
    check(out != nullptr, "cannot write the input");
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);

    StrongPtr<fs::MountImplPack> pack(new fs::MountImplPack(path));
    fs::mount("/pk", pack);
    std::vector<std::string> files;
    listFiles("/pk", files);
    for (const std::string& f : files)
        readMember(f);

    if (!pack->isDamaged()) {
        pack->setFrozen(false);
        check(fs::writeFileAtomic("/pk/fuzz/new.bin", "abc"), "member not added");
        check(pack->writeToc(), "table not written");
        pack->setFrozen(true);
        StrongPtr<fs::MountImplPack> again(new fs::MountImplPack(path));
        check(!again->isDamaged(), "a written pack does not read back");
        fs::mount("/pk", again);
        std::string bytes;
        check(fs::readFile(fs::OpenOpts("/pk/fuzz/new.bin"), bytes) && bytes == "abc", "new member lost");
        std::vector<std::string> after;
        listFiles("/pk", after);
        for (const std::string& f : after)
            readMember(f);
    }
    fs::mount("/pk", StrongPtr<fs::MountImpl>());
}

} // namespace fuzz
