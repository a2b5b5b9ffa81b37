// The seek rule of the music previews (slideshow editor, menu background
// music): a trim-bar move seeks only when it lands at least an eighth of
// what one pixel of the bar stands for away from the playing position.
#pragma once

class CKMMusicPlayer;
class VKMVideoTrimBar;

// False while the player holds no music; `value` is in the bar's range.
bool KMMusicSeekNeeded(CKMMusicPlayer* player, VKMVideoTrimBar* bar, int value);
