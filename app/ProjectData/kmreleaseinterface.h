// KMReleaseInterface: releases an outside object held in a pointer through
// its own Release slot and clears the pointer; nothing when it is null.
#pragma once

template <typename T>
void KMReleaseInterface(T*& held)
{
    if (held) {
        T* object = held;
        held = nullptr;
        object->Release();
    }
}
