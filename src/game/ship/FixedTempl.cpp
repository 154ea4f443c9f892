/*
 * Looks up a template by path, turning a missing template or a null environment into null, and
 * reports each missing path only once for the whole process.
 */
#include "ship/FixedTempl.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/Env.h"
#include "core/TemplDir.h"

#include <set>

GoTempl* findFixedTempl(Env* env, const std::string& path)
{
    GoTempl* templ = nullptr;
    if (env) {
        try {
            templ = env->findTempl(path);
        } catch (const TemplNotFoundException&) {
            templ = nullptr;
        }
    }
    if (!templ) {
        static std::set<std::string> reported;
        if (reported.insert(path).second)
            reportError(formatString("Effect template %s not found", path));
    }
    return templ;
}
