#pragma once
#include <string>

class Env;
class GoTempl;

// A template the game names by a fixed path (an effect every level is expected to provide).
// A path that finds nothing is reported once per path for the process, and null is returned so
// that the caller skips the effect.
GoTempl* findFixedTempl(Env* env, const std::string& path);
