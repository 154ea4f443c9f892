#include "platform/DataBuildProducts.h"

#include <unordered_set>

namespace {

std::unordered_set<std::string>& buildProducts()
{
    static std::unordered_set<std::string> s;
    return s;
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
