/*
 * Turns whatever exception is in flight into the library's error number and copies its details
 * into the caller's failure arguments. Library error objects are deleted on the way.
 */
#include "common/quillon_boundary.h"

#include "common/cquillon_exception.h"

#include <algorithm>
#include <exception>
#include <new>

namespace {

void CopyText(const QuillonFailureArgs& args, const char* text)
{
    if (!args.text || args.textSize == 0)
        return;
    // The copy is bounded by textSize. For example, with textSize 8 and a 20-character text, 8
    // bytes are copied with no terminator.
    const size_t length = strlen(text);
    // Terminated when it fits; a full buffer is read by size.
    memcpy(args.text, text, std::min<size_t>(length + 1, args.textSize));
}

} // namespace

uint32_t Quillon_ReportCaught(const QuillonFailureArgs& args) noexcept
{
    try {
        // Rethrowing the current exception lets the handlers below sort it by type. Outside a
        // catch block this would call std::terminate.
        throw;
    } catch (CQuillon_Exception* e) {
        if (!e)
            return QUILLON_ERR_NO_EXCEPTION_OBJECT;
        const uint32_t number = e->Number();
        CopyText(args, e->Text());
        if (number == QUILLON_ERR_SYSTEM && args.systemError)
            *args.systemError = e->SystemError();
        if (number == QUILLON_ERR_COMMAND_FAILED && args.failure && e->FailureInfo())
            *args.failure = *e->FailureInfo();
        delete e;
        return number;
    } catch (const std::bad_alloc&) {
        CopyText(args, "Failed to allocate memory");
        return QUILLON_ERR_NO_MEMORY;
    } catch (const std::exception& e) {
        CopyText(args, e.what());
        return QUILLON_ERR_INVALID_STATE;
    } catch (...) {
        return QUILLON_ERR_NO_EXCEPTION_OBJECT;
    }
}
