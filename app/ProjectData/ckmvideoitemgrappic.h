// Snapshots of a video item: GrabVideoItemFrame takes the plain picture at
// the item's trim start; CKMVideoItemGrapPic applies the item's edits
// (effects, watermarks, crop) as the preview and the disc show them.
#pragma once

#include "dravik.h"

#include <memory>
#include <string>

class CKMVideoItem;
class CKMImgWatermarkProc;
class CKMTextWatermarkProc;
struct KMVideoEffectContext;

// Writes the frame at the trim start plus `offsetMs`. With keepAspect the
// size follows the display aspect: the height kept with fitHeight, else the width.
bool GrabVideoItemFrame(CKMVideoItem* video, int32_t offsetMs, const std::string& path, int32_t format,
                        int32_t width, int32_t height, bool keepAspect, bool fitHeight);

// The picture size a snapshot of the item is saved at.
void SnapshotSize(CKMVideoItem* video, bool keepAspect, bool fitHeight, int32_t* width, int32_t* height);

// The item's row picture as the preview and the disc show it: every edit
// applied, at the trim start.
bool GrabEditedSnapshot(IAVManager* manager, CKMVideoItem* video, const std::string& path);

class CKMVideoItemGrapPic {
public:
    CKMVideoItemGrapPic(IAVManager* manager, CKMVideoItem* video);
    ~CKMVideoItemGrapPic();
    CKMVideoItemGrapPic(const CKMVideoItemGrapPic&) = delete;
    CKMVideoItemGrapPic& operator=(const CKMVideoItemGrapPic&) = delete;

    void SetApplyEffects(uint8_t on) { applyEffects_ = on; }
    void SetApplyTextWatermark(uint8_t on) { applyText_ = on; }
    void SetApplyPicWatermark(uint8_t on) { applyPicture_ = on; }
    void SetApplyCrop(uint8_t on) { applyCrop_ = on; }
    bool Grab(const std::string& path, int32_t format, int32_t width, int32_t height, bool keepAspect,
              bool fitHeight);

private:
    IAVManager* manager_;
    std::unique_ptr<KMVideoEffectContext> effects_;
    std::unique_ptr<CKMTextWatermarkProc> text_;
    std::unique_ptr<CKMImgWatermarkProc> picture_;
    CKMVideoItem* video_;
    uint8_t applyEffects_ = 0, applyText_ = 0, applyPicture_ = 0, applyCrop_ = 0;
    IAVPlaySource* playSource_ = nullptr;
};
