// CQuillon_Object: base of every object that crosses the C interface as a
// QUILLON_HANDLE and ends through Quillon_ObjectDestroy.
#pragma once

#include "quillon_types.h"

class CQuillon_Object {
public:
    virtual ~CQuillon_Object() = default;

    QUILLON_HANDLE Handle() { return reinterpret_cast<QUILLON_HANDLE>(this); }
    // The object behind a handle as the asked class; null for a null handle
    // or an object of another class.
    template <class T>
    static T* FromHandle(QUILLON_HANDLE handle)
    {
        return handle ? dynamic_cast<T*>(reinterpret_cast<CQuillon_Object*>(handle)) : nullptr;
    }
};
