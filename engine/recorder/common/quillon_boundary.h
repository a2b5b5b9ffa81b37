// The C boundary of the recording library: every C function runs its body
// through Quillon_Guard, so no exception crosses the interface.
#pragma once

#include "quillon_types.h"

#include <cstdint>
#include <cstring>

// The caller's four failure arguments; any of them may be null.
struct QuillonFailureArgs {
    char* text = nullptr;
    uint32_t textSize = 0;
    uint32_t* systemError = nullptr;
    ScsiFailureInfo* failure = nullptr;
};

// Turns the exception in flight into its number, filling the failure
// arguments: the text (at most textSize characters, terminated when it
// fits), the system error for number 5, the failure block for number 8.
// A CQuillon_Exception is deleted; a null one gives 12; std::bad_alloc 4;
// anything else 3. Call it only inside a catch block.
uint32_t Quillon_ReportCaught(const QuillonFailureArgs& args) noexcept;

// Zeroes the failure block, runs the body, and returns 0 or the number of
// what it threw.
template <class Body>
uint32_t Quillon_Guard(const QuillonFailureArgs& args, Body&& body) noexcept
{
    if (args.failure)
        memset(args.failure, 0, sizeof(*args.failure));
    try {
        body();
        return QUILLON_OK;
    } catch (...) {
        return Quillon_ReportCaught(args);
    }
}
