#pragma once
#include "base/RefCounted.h"

#include <map>
#include <string>

// One unlock message: a localised text and the values of its "$(name)" parameters.
class UnlockInfo : public RefCounted {
public:
    std::string m_text;
    std::map<std::string, std::string> m_params;
    // What the progress notes it by once shown (see CoPlayerData::markUnlockShown).
    std::string m_name;
};
