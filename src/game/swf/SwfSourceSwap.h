#pragma once
#include <string>

class CoTempl;
class GameObject;

// SWF art that was drawn ahead of time: an object whose "swfSource" sprite has a pre-rendered
// image gets a sprite source and sprite render for that image instead (registered with the
// template creation at start-up).

// Whether "/assets/swfSprites" holds a pre-rendered image for the SWF sprite name.
bool hasPreRenderedSwfImage(const std::string& spriteName);
// Replaces a "swfSource" whose sprite has a pre-rendered image by a sprite source and sprite
// render for that image; true when it did.
bool swapSwfSourceForSprite(CoTempl* swfSourceTempl, GameObject* go);
