/*
 * Exports the library's C entry points: they create players and video drivers, report whether the
 * sound server answers, and copy the picture last shown on a window's surface into a caller's
 * QImage.
 */
#include "vindel.h"

#include "audio_sink.h"
#include "base_exception.h"
#include "player.h"
#include "surface.h"
#include "video_driver.h"

#include <QImage>

VINDEL_API IPlayer* CreatePlayer()
{
    return Vindel::NewPlayer();
}

VINDEL_API bool VindelSoundServerAnswers()
{
    return Vindel::SoundServerAnswers();
}

VINDEL_API IVideoDriver* CreateVideoDriver(const VindelDriverDesc* desc)
{
    return Vindel::NewVideoDriver(desc);
}

VINDEL_API bool VindelCopySurface(uintptr_t window, void* image, uint32_t* paintCount)
{
    try {
        // A window with no surface gives false, and neither the image nor the count is touched.
        std::shared_ptr<Vindel::Surface> surface = Vindel::FindSurface(window);
        if (!surface)
            return false;
        QImage shown = surface->Shown(paintCount);
        if (image)
            *static_cast<QImage*>(image) = shown;
        return true;
    }
    KALVO_CATCH_ALL("Vindel\\Surface")
    return false;
}
