/*
 * Decides whether a trim-bar move should seek the music player. The bar value is mapped onto the
 * track length in ms and compared with the playing position, against a threshold of an eighth of
 * the length times the bar's pixel ratio.
 */
#include "KMMusicSeekNeeded.h"

#include "VKMVideoTrimBar.h"
#include "ckmmusicplayer.h"

#include <cmath>

bool KMMusicSeekNeeded(CKMMusicPlayer* player, VKMVideoTrimBar* bar, int value)
{
    if (!player || !bar || !player->HasSource())
        return false;
    const double lengthMs = player->GetDuration().GetSeconds() * 1000.0;
    // A maximum of zero or below counts as 1, so the division on the next line never divides by
    // zero.
    const int maximum = bar->maximum() > 0 ? bar->maximum() : 1;
    const long long target = static_cast<long long>(lengthMs * value / maximum);
    const long long position = static_cast<long long>(player->GetPosition().GetSeconds() * 1000.0);
    const double threshold = lengthMs * bar->GetPixelRatio() * 0.125;
    return std::fabs(static_cast<double>(target - position)) >= threshold;
}
