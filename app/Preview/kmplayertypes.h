// Types the players, the crop rectangle and the editor's previews pass
// between them: a float rectangle, the run state and the watermark drag kind.
#pragma once

#include <QMetaType>

#include <cstdint>

// Left, top, right, bottom; width = right - left, height = bottom - top.
struct rect_t {
    float left;
    float top;
    float right;
    float bottom;
};

// What a player reports: 3 when no media was accepted.
enum KMPlayerRunState : int32_t {
    KM_PLAYER_PLAYING = 0,
    KM_PLAYER_PAUSED = 1,
    KM_PLAYER_STOPPED = 2,
    KM_PLAYER_CLOSED = 3,
};

// Which watermark part a drag in the result preview holds.
enum KMDragWatermarkType : int32_t {
    KM_DRAG_WATERMARK_NONE = 0,
    KM_DRAG_WATERMARK_TEXT = 1,
    KM_DRAG_WATERMARK_IMAGE = 2,
};

Q_DECLARE_METATYPE(rect_t)
Q_DECLARE_METATYPE(KMPlayerRunState)
Q_DECLARE_METATYPE(KMDragWatermarkType)
