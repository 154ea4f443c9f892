#pragma once
// Stands in for an object's animation source in crew tests: records every request its animator
// is handed and keeps the queue a source would hold (a replacing request clears it first).
#include "core/AnimPlayParams.h"
#include "core/ComponentDecl.h"

#include <ostream>
#include <string>
#include <vector>

class CoAnimator;

struct AnimRequest {
    std::string name;
    bool loop = false;
    bool replace = true;
    bool operator==(const AnimRequest&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const AnimRequest& r)
{
    return os << r.name << (r.loop ? " loop" : " once") << (r.replace ? " replace" : " queued");
}

class CoAnimProbe : public Component {
    HV_COMPONENT(CoAnimProbe)
public:
    // Takes over the animator's play function, forwarding to whatever source it had.
    void start(int phase) override;

    CoAnimator* m_animator = nullptr;
    std::vector<AnimRequest> m_requests;
    std::vector<AnimRequest> m_queue;
    // Requests made without the loop override (the crew always sets it).
    int m_unforced = 0;
};
using CoTemplCoAnimProbe = CoTemplOf<CoAnimProbe>;
