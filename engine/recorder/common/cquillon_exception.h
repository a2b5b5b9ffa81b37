// CQuillon_Exception: the recording library's internal error object. It is
// thrown as a pointer and caught (and deleted) only by the C boundary
// (quillon_boundary.h), which turns it into an exception number.
#pragma once

#include "quillon_types.h"

#include <cstdarg>
#include <cstdint>
#include <memory>

class CQuillon_Exception {
public:
    static constexpr uint32_t kTextSize = 4096;

    // Makes the object with a printf-formatted text (zero-filled first).
    // Returns null when memory runs out; throwing that null is how the
    // boundary learns of it (number 12).
    static CQuillon_Exception* Create(uint32_t number, uint32_t systemError, const char* format,
                                      ...) noexcept __attribute__((format(printf, 3, 4)));
    // Number 8: carries a copy of the failed command's failure block.
    static CQuillon_Exception* CreateCommandFailure(const ScsiFailureInfo& failure,
                                                    const char* format, ...) noexcept
        __attribute__((format(printf, 2, 3)));

    virtual ~CQuillon_Exception();
    CQuillon_Exception(const CQuillon_Exception&) = delete;
    CQuillon_Exception& operator=(const CQuillon_Exception&) = delete;

    uint32_t Number() const { return number_; }
    const char* Text() const { return text_; }
    // Meaningful for number 5.
    uint32_t SystemError() const { return systemError_; }
    // The failure block of number 8, or null.
    const ScsiFailureInfo* FailureInfo() const { return failure_.get(); }

private:
    CQuillon_Exception(uint32_t number, uint32_t systemError, const char* format, va_list args);

    uint32_t number_;
    char text_[kTextSize];
    uint32_t systemError_;
    std::unique_ptr<ScsiFailureInfo> failure_;
};

// Throw sites: the text begins with "Class::Method(): ".
#define QUILLON_THROW(number, systemError, ...) \
    throw CQuillon_Exception::Create((number), (systemError), __VA_ARGS__)
