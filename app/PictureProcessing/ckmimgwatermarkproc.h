// CKMImgWatermarkProc: puts the picture watermark on preview frames through
// a "VideoComposite" filter, rebuilding its layer when the picture changes.
#pragma once

#include "dravik.h"

#include <QString>

#include <string>

class CKMImgWatermarkProc {
public:
    explicit CKMImgWatermarkProc(IAVManager* manager);
    ~CKMImgWatermarkProc();
    CKMImgWatermarkProc(const CKMImgWatermarkProc&) = delete;
    CKMImgWatermarkProc& operator=(const CKMImgWatermarkProc&) = delete;

    void SetEnabled(bool on) { enabled_ = on; }
    void SetPath(QString path) { path_ = path.toUtf8().toStdString(); }
    void SetX(int x) { x_ = x; }
    void SetY(int y) { y_ = y; }
    void SetBox(int x, int y, int width, int height)
    {
        box_[0] = x;
        box_[1] = y;
        box_[2] = width;
        box_[3] = height;
    }
    void Reset();
    // Draws on the frame in place.
    void Apply(IAVFrame** frame);

private:
    void FillRecord(KMLayerRecord* record) const;

    IAVManager* manager_;
    IAVVideoFilter* filter_ = nullptr;
    bool enabled_ = false;
    std::string path_;
    std::string loadedPath_;
    int32_t layer_ = -1;
    int x_ = 0, y_ = 0;
    int box_[4] = {0, 0, 64, 63};
    uint32_t lastTime_ = 0;
};
