// Holding a frame player still on one picture, for tests that grab what it
// shows: the picture sought has painted and no other follows for a while.
// Header-only; the test links Preview and Vindel.
#pragma once

#include "vindel.h"
#include "vkmframeplayer.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QTest>

#include <cstdint>
#include <utility>

namespace frameplayerhold {

// How many times the player's surface has painted.
inline uint32_t Paints(VKMFramePlayer* screen)
{
    QImage shown;
    uint32_t paints = 0;
    VindelCopySurface(static_cast<uintptr_t>(screen->winId()), &shown, &paints);
    return paints;
}

// The player paused at `ms`; false when the picture never came or the
// paints did not settle within a minute.
inline bool HoldAt(VKMFramePlayer* screen, uint32_t ms)
{
    screen->Pause();
    const uint32_t before = Paints(screen);
    if (!screen->Seek(ms) || !QTest::qWaitFor([&] { return Paints(screen) > before; }, 60000))
        return false;
    uint32_t last = Paints(screen);
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
        QTest::qWait(400);
        if (std::exchange(last, Paints(screen)) == last)
            return true;
    }
    return false;
}

} // namespace frameplayerhold
