#pragma once
#include "core/TemplGaps.h"

#include <optional>
#include <string>

// Templates below "/swf/" are made from the sprites the SWF files export: one that is missing
// because no SWF file exports its sprite is told by the file that should have exported it. That
// is the file whose path without ".swf" is a folder of the export name (scenery/jungle.swf for
// scenery/jungle/sky), else the only SWF file of the deepest folder below "/assets/" the export
// name lies in (cutscenes/cutscenes.swf for cutscenes/fg), else all the SWF files of that folder,
// told as the folder. Each such file (or folder) is told once, in a modder's words, with every
// name that the game's templates and code name below it and that it lacks (a name met later
// and not among them is told in a report of its own); the templates of a file that could not be
// read follow from that file's own report. Answers the file and its report for the missing
// template at the path, and nothing for a path that is not an SWF template or whose sprite is
// exported (its template is missing for another reason).
std::optional<TemplGap> tellSwfExportGap(const std::string& path);

// Forgets the files told so far: a game started again over other data tells them anew.
void forgetSwfExportGaps();
