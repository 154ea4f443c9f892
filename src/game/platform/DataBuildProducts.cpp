/*
 * Holds one process-wide set of marked data paths and one step hook, each a static built on first
 * use; marking a path again keeps a single entry.
 */
#include "platform/DataBuildProducts.h"

#include <unordered_set>
#include <utility>

namespace {

std::unordered_set<std::string>& buildProducts()
{
    static std::unordered_set<std::string> s;
    return s;
}

DataBuildStepHook& stepHook()
{
    static DataBuildStepHook hook;
    return hook;
}

} // namespace

void dataBuildKeepFile(const std::string& dataPath)
{
    buildProducts().insert(dataPath);
}

bool isDataBuildProduct(const std::string& dataPath)
{
    return buildProducts().count(dataPath) != 0;
}

void clearDataBuildProducts()
{
    buildProducts().clear();
}

DataBuildStepHook setDataBuildStepHook(DataBuildStepHook hook)
{
    return std::exchange(stepHook(), std::move(hook));
}

void dataBuildStep(const std::string& step)
{
    // With no hook set, a step is ignored.
    if (stepHook())
        stepHook()(step);
}
