// swfwrite: turns shape descriptions into SWF files.
//   swfwrite IN.swfd OUT.swf      writes OUT.swf when its bytes change
//   swfwrite --tree SRC DST        every SRC/**.swfd becomes DST/**.swf, likewise
#include "SwfWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

namespace stdfs = std::filesystem;

std::string readText(const stdfs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + p.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes through a temporary file and a rename, and only when the bytes differ, so a data build
// that compares times has nothing to do after an unchanged run.
bool writeIfChanged(const stdfs::path& p, const std::vector<uint8_t>& bytes)
{
    if (stdfs::exists(p)) {
        std::string old = readText(p);
        if (old.size() == bytes.size() && std::equal(old.begin(), old.end(), bytes.begin(),
                                                     [](char a, uint8_t b) { return uint8_t(a) == b; }))
            return false;
    }
    if (!p.parent_path().empty())
        stdfs::create_directories(p.parent_path());
    stdfs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + tmp.string());
    }
    stdfs::rename(tmp, p);
    return true;
}

void convert(const stdfs::path& in, const stdfs::path& out)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = swfw::swfFromDescription(readText(in));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(in.string() + ": " + e.what());
    }
    if (writeIfChanged(out, bytes))
        std::printf("wrote %s\n", out.string().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::string(argv[1]) == "--tree") {
            stdfs::path src = argv[2], dst = argv[3];
            std::vector<stdfs::path> files;
            for (const auto& e : stdfs::recursive_directory_iterator(src))
                if (e.is_regular_file() && e.path().extension() == ".swfd")
                    files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const stdfs::path& f : files)
                convert(f, (dst / stdfs::relative(f, src)).replace_extension(".swf"));
            return 0;
        }
        if (argc == 3) {
            convert(argv[1], argv[2]);
            return 0;
        }
        std::fprintf(stderr, "usage: swfwrite IN.swfd OUT.swf | swfwrite --tree SRC DST\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "swfwrite: %s\n", e.what());
        return 1;
    }
}
