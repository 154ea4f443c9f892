#pragma once
#include "physical/CoBody.h"

#include <boost/intrusive/list.hpp>

// The body components whose fixtures one engine body carries, in the order they joined; the
// engine body's user data. The last one rebuilds the fixtures of all of them.
class CoBodyList {
public:
    using List = boost::intrusive::list<
        CoBody, boost::intrusive::member_hook<CoBody, CoBodyHook, &CoBody::m_bodyHook>,
        boost::intrusive::constant_time_size<false>>;

    CoBodyList() = default;
    CoBodyList(const CoBodyList&) = delete;
    CoBodyList& operator=(const CoBodyList&) = delete;

    // The engine body is going away with its world: every component lets go of it and of the
    // joints on it.
    void forgetBody();

    List m_bodies;
};
