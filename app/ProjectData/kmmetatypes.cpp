/*
 * Registers CBaseTime and IKMSourceMetaItem* with Qt's meta-type system, once per process, through
 * std::call_once.
 */
#include "kmmetatypes.h"

#include "cbasetime.h"
#include "ikmsourcemetaitem.h"

#include <mutex>

void KMRegisterMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<CBaseTime>("CBaseTime");
        qRegisterMetaType<IKMSourceMetaItem*>("IKMSourceMetaItem*");
    });
}
