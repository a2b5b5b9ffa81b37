/*
 * Supplies the time images are stamped with and turns it into the 7-byte ISO 9660 date. A clock
 * function and its context installed through Quillon_SetImageClock take priority; without one, the
 * system time broken into local time is used. The installed pair is shared state under one mutex:
 * Quillon_ImageNow copies both under the lock and calls the clock after releasing it, so a clock
 * may itself call Quillon_SetImageClock without deadlock.
 */
#include "image/quillon_image_clock.h"

#include <atomic>
#include <mutex>
#include <sys/time.h>

namespace {

std::mutex g_lock;
QuillonImageClock g_clock = nullptr;
void* g_context = nullptr;

QuillonImageTime FromLocal(time_t seconds, int32_t millisecond)
{
    struct tm local;
    // The reentrant localtime_r keeps concurrent calls from sharing one result buffer; tm_gmtoff
    // in seconds becomes minutes, e.g. 3600 gives 60.
    localtime_r(&seconds, &local);
    QuillonImageTime t;
    t.epochSeconds = seconds;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = millisecond;
    t.gmtOffsetMinutes = static_cast<int32_t>(local.tm_gmtoff / 60);
    return t;
}

} // namespace

QuillonImageTime Quillon_ImageNow()
{
    QuillonImageClock clock;
    void* context;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        clock = g_clock;
        context = g_context;
    }
    if (clock) {
        // The clock fills a zeroed time, so any field it leaves alone reads 0.
        QuillonImageTime t{};
        clock(&t, context);
        return t;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Microseconds are cut to milliseconds, e.g. 123999 gives 123.
    return FromLocal(now.tv_sec, static_cast<int32_t>(now.tv_usec / 1000));
}

void Quillon_IsoDateFromTime(const QuillonImageTime& t, uint8_t date[7])
{
    // The year wraps modulo 256, e.g. 2024 gives 124.
    date[0] = static_cast<uint8_t>((t.year - 1900) & 0xFF);
    date[1] = static_cast<uint8_t>(t.month);
    date[2] = static_cast<uint8_t>(t.day);
    date[3] = static_cast<uint8_t>(t.hour);
    date[4] = static_cast<uint8_t>(t.minute);
    date[5] = static_cast<uint8_t>(t.second);
    // The offset is divided toward zero into 15-minute units: +330 minutes gives 22, -60 gives -4,
    // stored as 0xFC.
    date[6] = static_cast<uint8_t>(static_cast<int8_t>(t.gmtOffsetMinutes / 15));
}

void Quillon_IsoDateFromFileTime(time_t seconds, uint8_t date[7])
{
    Quillon_IsoDateFromTime(FromLocal(seconds, 0), date);
}

extern "C" void Quillon_SetImageClock(QuillonImageClock clock, void* context)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_clock = clock;
    g_context = context;
}
