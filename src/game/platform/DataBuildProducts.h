#pragma once
#include <functional>
#include <string>

// The data files the developer data build produced this run: the writers of built files mark
// theirs, and the build deletes the data files nobody marked.

// Marks a data file as produced by this run's build.
void dataBuildKeepFile(const std::string& dataPath);
bool isDataBuildProduct(const std::string& dataPath);
// Forgets every mark (the build is over).
void clearDataBuildProducts();

// The build names the steps it reaches ("objects copied", "sprite pack written", ...) to a hook,
// so that a test can stop it at a known one. Returns the hook it replaces.
using DataBuildStepHook = std::function<void(const std::string& step)>;
DataBuildStepHook setDataBuildStepHook(DataBuildStepHook hook);
void dataBuildStep(const std::string& step);
