#pragma once
#include "base/RefCounted.h"

// The object an input handler, a focus group, a cursor or the fast-forward request acts for, as
// the platform services see it: the object model's game objects are such owners.
class InputOwner : public RefCounted {
public:
    // Killed: its handlers go quiet and are dropped.
    virtual bool isInputOwnerGone() const = 0;
    // It and all its ancestors are active: queued calls run only then.
    virtual bool isInputOwnerActive() const = 0;
    // A cursor object is expected to draw a sprite; a missing one is reported.
    virtual void expectCursorSprite() = 0;
};
