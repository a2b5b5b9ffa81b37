// IKMFrameZoomInfo: how a video or title fits its picture to the disc's
// frame (KMZoomMode values).
#pragma once

#include <cstdint>

class IKMFrameZoomInfo {
public:
    virtual int32_t GetZoomMode() = 0;                      // 0
    virtual void SetZoomMode(int32_t mode) = 0;             // 1

protected:
    ~IKMFrameZoomInfo() = default;
};
