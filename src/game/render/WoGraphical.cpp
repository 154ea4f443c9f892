#include "render/WoGraphical.h"

WoGraphical::WoGraphical(Env* env) : m_env(env) {}

WoGraphical::~WoGraphical() = default;
