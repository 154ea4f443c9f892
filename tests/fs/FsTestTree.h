#pragma once
// A temporary folder tree with the start-up mount table built over it, for tests: the install
// folder is <tmp>/proj/bin/ (so "/projRoot" is <tmp>/proj/) and the save folder <tmp>/save.
// Nothing outside the tree is touched.
#include "fs/fileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class FsTestTree {
public:
    FsTestTree()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "hvfs.XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        m_dir = mkdtemp(buf.data());
        m_install = m_dir + "/proj/bin/";
        m_save = m_dir + "/save";
        std::filesystem::create_directories(m_install);
        fs::initMounts(m_install, m_save);
    }
    ~FsTestTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    FsTestTree(const FsTestTree&) = delete;
    FsTestTree& operator=(const FsTestTree&) = delete;

    const std::string& dir() const { return m_dir; }
    const std::string& install() const { return m_install; }
    const std::string& save() const { return m_save; }

    // An OS file below the tree, folders made as needed.
    void put(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::path p = m_dir + "/" + relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(m_dir + "/" + relative); }
    std::string get(const std::string& relative) const
    {
        std::ifstream in(m_dir + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names in an OS folder of the tree, hidden ones included.
    std::vector<std::string> list(const std::string& relative) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir + "/" + relative))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::string m_dir;
    std::string m_install;
    std::string m_save;
};
