/*
 * Creates the library's error objects without throwing. Both factories use nothrow new and return
 * null when memory runs out. The command-failure factory also attaches a copy of the failure
 * block, and it drops the whole object if that copy cannot be allocated.
 */
#include "common/cquillon_exception.h"

#include <cstdio>
#include <cstring>
#include <new>

CQuillon_Exception::CQuillon_Exception(uint32_t number, uint32_t systemError, const char* format,
                                       va_list args)
    : number_(number), systemError_(systemError)
{
    // Clearing first leaves every byte after the formatted text zero. vsnprintf cuts longer text
    // to 4095 characters plus the terminator.
    memset(text_, 0, sizeof(text_));
    vsnprintf(text_, sizeof(text_), format, args);
}

CQuillon_Exception::~CQuillon_Exception() = default;

CQuillon_Exception* CQuillon_Exception::Create(uint32_t number, uint32_t systemError,
                                               const char* format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    CQuillon_Exception* e = new (std::nothrow) CQuillon_Exception(number, systemError, format, args);
    va_end(args);
    return e;
}

CQuillon_Exception* CQuillon_Exception::CreateCommandFailure(const ScsiFailureInfo& failure,
                                                             const char* format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    CQuillon_Exception* e =
        new (std::nothrow) CQuillon_Exception(QUILLON_ERR_COMMAND_FAILED, 0, format, args);
    va_end(args);
    if (e) {
        e->failure_.reset(new (std::nothrow) ScsiFailureInfo(failure));
        // Deleting the object and returning null gives the caller the same null as a failed first
        // allocation.
        if (!e->failure_) {
            delete e;
            return nullptr;
        }
    }
    return e;
}
