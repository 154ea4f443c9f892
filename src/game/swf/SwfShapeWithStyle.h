#pragma once
#include "swf/SwfShape.h"

// The shape that DefineShape tags define.
class SwfShapeWithStyle : public SwfShape {};
