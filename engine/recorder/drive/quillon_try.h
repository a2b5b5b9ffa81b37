// Runs a drive operation whose failure the caller handles itself (a probe,
// a wait loop, a fallback): the thrown error object is taken apart and
// deleted here.
#pragma once

#include "common/cquillon_exception.h"
#include "transport/scsi_sense.h"

#include <cstdint>
#include <utility>

struct QuillonTryResult {
    uint32_t number = 0; // 0: it succeeded
    uint8_t scsiStatus = 0;
    Quillon::SenseCodes sense;

    bool Ok() const { return number == 0; }
    // A command that failed with CHECK CONDITION and this sense.
    bool IsCheck(uint8_t key, uint8_t asc) const
    {
        return number == QUILLON_ERR_COMMAND_FAILED && scsiStatus == 0x02 && sense.key == key && sense.asc == asc;
    }
    bool NoMedium() const
    {
        return number == QUILLON_ERR_COMMAND_FAILED && scsiStatus == 0x02 && sense.asc == 0x3A;
    }
};

template <class Body>
QuillonTryResult Quillon_Try(Body&& body)
{
    QuillonTryResult result;
    try {
        body();
    } catch (CQuillon_Exception* e) {
        result.number = e ? e->Number() : static_cast<uint32_t>(QUILLON_ERR_NO_EXCEPTION_OBJECT);
        if (e && e->FailureInfo()) {
            result.scsiStatus = e->FailureInfo()->scsiStatus;
            result.sense = Quillon::ParseSense(e->FailureInfo()->sense, sizeof(e->FailureInfo()->sense));
        }
        delete e;
    }
    return result;
}

// Runs a command that a drive may refuse with CHECK CONDITION and the sense
// key and ASC given: that answer returns false; every other failure travels
// on unchanged.
template <class Body>
bool Quillon_UnlessCheck(uint8_t key, uint8_t asc, Body&& body)
{
    try {
        body();
        return true;
    } catch (CQuillon_Exception* e) {
        if (e && e->FailureInfo() && e->FailureInfo()->scsiStatus == 0x02) {
            const Quillon::SenseCodes s = Quillon::ParseSense(e->FailureInfo()->sense, sizeof(e->FailureInfo()->sense));
            if (s.key == key && s.asc == asc) {
                delete e;
                return false;
            }
        }
        throw;
    }
}

// Runs a command on a page or feature that a drive may lack: the answer
// "invalid field in CDB" (5/24/00) returns false.
template <class Body>
bool Quillon_UnlessAbsent(Body&& body)
{
    return Quillon_UnlessCheck(0x5, 0x24, std::forward<Body>(body));
}
