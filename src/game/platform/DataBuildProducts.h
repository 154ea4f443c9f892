#pragma once
#include <string>

// The data files the developer data build produced this run: the writers of built files mark
// theirs, and the build deletes the data files nobody marked.

// Marks a data file as produced by this run's build.
void dataBuildKeepFile(const std::string& dataPath);
bool isDataBuildProduct(const std::string& dataPath);
// Forgets every mark (the build is over).
void clearDataBuildProducts();
