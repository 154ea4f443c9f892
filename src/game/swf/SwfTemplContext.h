#pragma once

// Writes the object templates of the sprites exported by the SWF files below "/assets/" into
// "/objects/swf"; run once per process, by the first template directory opened.
void generateSwfTemplates();
