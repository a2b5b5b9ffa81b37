/*
 * Exported factory for the engine's root object. It checks that the log and module folders are
 * known, does one-time process setup, and maps an interface name to an object. "IVantor" gets a
 * new CVantor, "IVelmora" gets nullptr, and any other name fails and also gets nullptr.
 */
#include "mastrel.h"

#include "base_exception.h"
#include "crash_dump.h"
#include "cutils.h"
#include "cvantor.h"
#include "quillon_types.h"

#include <cstring>

namespace {

const char* const kSource = "DVD\\Mastrel";
int g_callCount = 0;

} // namespace

MASTREL_API AVBased::IMastrel* CreateMastrel(void* manager, const char* interfaceName)
{
    try {
        if (AVBased::GetLogFolder().empty() || AVBased::GetModuleFolder().empty())
            KALVO_THROW(KALVO_ERR_FAILED, "Ostra variable init failed", kSource);
        // The count is taken only after the folder check passes, so setup runs on the first call
        // that gets this far. A failure to install the crash handler is caught there and does not
        // stop Quillon_Startup.
        if (++g_callCount == 1) {
            try {
                AVBased::InstallCrashHandler(AVBased::GetLogFolder());
            }
            KALVO_CATCH_ALL(kSource)
            // The recording library reads its debug settings once.
            Quillon_Startup();
        }
        if (!interfaceName)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (strcmp(interfaceName, "IVelmora") == 0)
            return nullptr;
        if (strcmp(interfaceName, "IVantor") == 0)
            return new AVBased::CVantor(static_cast<IAVManager*>(manager));
        KALVO_THROW(KALVO_ERR_FAILED, "War: Unknow Mastrel Interface", kSource);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}
