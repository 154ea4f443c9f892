#include "swf/SwfChar.h"

SwfChar::~SwfChar() = default;
