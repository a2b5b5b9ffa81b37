// Owning pointers for objects that end their life with Release() rather
// than delete (profiles, converters, media managers, frames...).
#pragma once

#include <memory>

namespace testsupport {

struct Releaser {
    template <typename T>
    void operator()(T* object) const
    {
        object->Release();
    }
};

template <typename T>
using Released = std::unique_ptr<T, Releaser>;

} // namespace testsupport
