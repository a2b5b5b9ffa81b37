// Library start-up and the common object destroy function.
#include "nembra.h"
#include "quillon_debug.h"
#include "quillon_types.h"

#include "common/cquillon_object.h"

#include <mutex>

extern "C" {

uint32_t QUILLON_CALL Quillon_Startup(void)
{
    // call_once runs the three start-up steps a single time even when several threads call in at
    // once. Later calls return 0 straight away.
    static std::once_flag once;
    std::call_once(once, [] {
        Quillon_InitDebugSettings();
        Nembra_InitDebugSettings();
        Nembra_UpStart();
    });
    return 0;
}

void QUILLON_CALL Quillon_ObjectDestroy(QUILLON_HANDLE* handle)
{
    if (!handle)
        return;
    // The caller's variable is nulled after the delete. Passing a variable that already holds null
    // makes the delete do nothing.
    delete reinterpret_cast<CQuillon_Object*>(*handle);
    *handle = nullptr;
}

} // extern "C"
