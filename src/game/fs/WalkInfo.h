#pragma once
#include <functional>
#include <string>

namespace fs {

// How to walk one folder. Callbacks get bare names; the folder they are in is bound into the
// functions by whoever builds the WalkInfo.
struct WalkInfo {
    using OnFile = std::function<void(const std::string& name)>;
    using OnDir = std::function<WalkInfo(const std::string& name)>;

    // 0 walks the folder, anything else skips it. Both functions are empty.
    explicit WalkInfo(int action = 0) : m_action(action) {}
    WalkInfo(OnFile onFile, OnDir onDir) : m_onFile(std::move(onFile)), m_onDir(std::move(onDir)) {}

    bool skips() const { return m_action != 0; }
    // Calls m_onFile when there is one.
    void file(const std::string& name) const;
    // m_onDir's instruction for the subfolder; without m_onDir the subfolder is skipped.
    WalkInfo dir(const std::string& name) const;

    OnFile m_onFile;
    OnDir m_onDir;
    int m_action = 0;
};

} // namespace fs
