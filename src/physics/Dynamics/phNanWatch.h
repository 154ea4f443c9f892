#pragma once
// TEMPORARY instrumentation: reports the first stage at which a body goes non-finite.
#include "Common/phSettings.h"
class phBody;
class phContact;
struct phSolverVelocity;
extern bool ph_nanWatchOn;
extern bool ph_nanWatchFired;
extern int ph_stepCount;
extern void (*ph_nanWatchDescribe)(phBody* body);
// True when something was found (reported once).
bool phNanWatchBodies(const char* stage, phBody* const* bodies, int32 count, const phSolverVelocity* vel);
bool phNanWatchList(const char* stage, phBody* list);
bool phNanWatchContacts(const char* stage, phContact* list);
