// The failure fields that every call of the recording library fills (text,
// system status, failure block) and the one way to make such a call: clear
// them, call, and log a failure.
#pragma once

#include "kalvo_log.h"
#include "quillon_types.h"

#include <cstdint>
#include <cstring>

namespace AVBased {

struct QuillonCall {
    uint32_t result = 0;
    char text[1024] = {};
    uint32_t status = 0;
    ScsiFailureInfo failure{};

    // call(text, textSize, status, failure) -> the library's result.
    template <class Call>
    uint32_t Run(Call&& call)
    {
        text[0] = 0;
        status = 0;
        std::memset(&failure, 0, sizeof(failure));
        result = call(text, static_cast<uint32_t>(sizeof(text) - 1), &status, &failure);
        text[sizeof(text) - 1] = 0;
        if (result)
            KALVO_LOG(KALVO_LOG_WARNING, "Quillon result %u: %s", result, text);
        return result;
    }
};

} // namespace AVBased
