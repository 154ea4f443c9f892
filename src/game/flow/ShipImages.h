#pragma once
#include <string>

class Env;

// A developer operation: pictures of the ships the levels hold, rendered off the frame loop into
// "save/ship<template path with "/" as "_">.png" below the working folder.

// For each level of the level list in order, every template of its "level" folder that is a ship
// (itself or through its parents) gives the path of its first parent template and whether its
// placement mirrors it; each such ship is rendered.
void renderShipImages(Env* env);
// Renders one ship template, mirrored or not, centred on its bounds at zoom 0.4, over the level
// "/levels/shipImageUtil" in an environment of its own, and writes the window's pixels as a PNG,
// replacing any earlier image whole. False (after a report) when nothing was written.
bool renderShipImage(const std::string& templPath, bool mirrored);
// The file a ship's image goes to: the path's "/" become "_", so the name holds no separator.
std::string shipImageFileName(const std::string& templPath);
