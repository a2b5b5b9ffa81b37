// What the Dravik tests share: owning pointers for the library's objects
// and a media manager over the program folder.
#pragma once

#include "dravik.h"
#include "released.h"
#include "test_environment.h"

namespace dravikfixtures {

template <typename T>
using Ptr = testsupport::Released<T>;

inline Ptr<IAVManager> Manager()
{
    return Ptr<IAVManager>(CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
}

} // namespace dravikfixtures
