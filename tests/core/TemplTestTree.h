#pragma once
// The template fixture tree (tests/core/data/templates) copied into a temporary install folder,
// with the start-up mount table over it: "/objects" holds the templates and "/assets" the
// pre-rendered SWF images.
#include "fs/FsTestTree.h"

#include <filesystem>

class TemplTestTree : public FsTestTree {
public:
    TemplTestTree()
    {
        std::filesystem::copy(HV_TEMPL_TEST_DATA "/data", install() + "data",
                              std::filesystem::copy_options::recursive);
    }
    // The OS path of a virtual path below "/objects".
    std::string objects(const std::string& relative) const { return install() + "data/objects/" + relative; }
};
