// The video player's crop overlay: the crop rectangle kept in step with the
// item's edit, and the shade and handles drawn over the source picture.
#include "ckmvideoplayer.h"

#include "ccroprect.h"
#include "ikmplaysourceitem.h"
#include "ikmvideoeditinfo.h"
#include "kmplayerlockguard.h"

#include <cmath>

namespace {
// Black at alpha 100 over the frame outside the crop.
const uint32_t kCropShade = 0x64000000u;
// Stipple patterns for DrawLine: the solid one draws the handle squares, the dashed one the
// outline between them.
const uint16_t kSolidLine = 0xFFFF;
const uint16_t kDashedLine = 0x3333;
} // namespace

// Refreshes the crop first. Returns false while no crop rectangle has been made, which stays so
// until UpdateCrop's conditions all hold.
bool CKMVideoPlayer::GetCropRect(rect_t& out)
{
    UpdateCrop();
    if (!cropRect_)
        return false;
    cropRect_->MapToRect(out, nullptr);
    return true;
}

// Leaves everything as it is unless editing is shown, an item is opened with a display size, the
// frame is laid out and the source bounds are positive.
void CKMVideoPlayer::UpdateCrop()
{
    if (!cropEditingShown_ || !item_ || !opened_)
        return;
    if (item_->GetDisplayWidth() == 0 || item_->GetDisplayHeight() == 0)
        return;
    // No frame laid out yet: there is nothing to fit the crop to.
    if (primaryFrame_.right - primaryFrame_.left <= 0 || primaryFrame_.bottom - primaryFrame_.top <= 0)
        return;
    if (sourceBounds_.right <= 0 || sourceBounds_.bottom <= 0)
        return;
    // The decoding thread draws the crop rectangle under this same lock in DrawCropOverlay.
    KMPlayerLockGuard guard(outputLock_);
    if (!cropRect_) {
        cropRect_ = new CCropRect(primaryFrame_);
        cropRect_->SetEditable(true);
    }
    // Without edit info, the previous cropCopy_ is set again.
    if (IKMVideoEditInfo* info = EditInfo()) {
        KMCropRect crop = info->GetCropRect();
        cropCopy_ = {crop.x1, crop.y1, crop.x2, crop.y2};
    }
    cropRect_->Rescale(primaryFrame_);
    cropRect_->SetRects(cropCopy_, &sourceBounds_);
}

// Maps the dragged rectangle back to source coordinates and stores it in the edit and in
// cropCopy_, so the next UpdateCrop sets the same rectangle. The frame is refreshed even when
// nothing was stored.
void CKMVideoPlayer::slot_OnFrameCropRectChange()
{
    IKMVideoEditInfo* info = EditInfo();
    if (info && cropRect_) {
        rect_t mapped = cropCopy_;
        {
            KMPlayerLockGuard guard(outputLock_);
            cropRect_->MapToRect(mapped, &sourceBounds_);
        }
        info->SetCropRect(mapped.left, mapped.top, mapped.right, mapped.bottom);
        cropCopy_ = mapped;
    }
    RefreshFrame();
}

// Mirrors the edit's crop the way the flips turn the picture: width 1920, crop x 100..500 and
// mirror give 1420..1820. On an empty crop it returns false and leaves out untouched.
bool CKMVideoPlayer::FlippedCrop(float out[4]) const
{
    IKMVideoEditInfo* info = EditInfo();
    if (!info || !item_)
        return false;
    const KMCropRect crop = info->GetCropRect();
    if (crop.x2 - crop.x1 <= 0 || crop.y2 - crop.y1 <= 0)
        return false;
    const float W = static_cast<float>(item_->GetWidth());
    const float H = static_cast<float>(item_->GetHeight());
    out[0] = crop.x1;
    out[1] = crop.y1;
    out[2] = crop.x2;
    out[3] = crop.y2;
    if (info->IsVertical()) {
        out[1] = H - crop.y2;
        out[3] = H - crop.y1;
    }
    if (info->IsMirror()) {
        out[0] = W - crop.x2;
        out[2] = W - crop.x1;
    }
    return true;
}

void CKMVideoPlayer::DrawCropOverlay()
{
    if (!cropEditingShown_ || !cropRect_)
        return;
    rect_t r;
    cropRect_->MapToRect(r, &primaryFrame_);
    const rect_t f = primaryFrame_;
    // Four bands round the crop (left, top, right, bottom) are placed like a pinwheel, so they
    // cover the frame outside it without overlapping and no area is shaded twice. The crop's right
    // and bottom are exclusive here, the frame's inclusive.
    const float bands[4][4] = {
        {f.left, f.top, r.left, r.bottom - 1},
        {r.left, f.top, f.right + 1, r.top},
        {r.right - 1, r.top, f.right + 1, f.bottom + 1},
        {f.left, r.bottom - 1, r.right - 1, f.bottom + 1},
    };
    for (const auto& band : bands)
        primaryDriver_->FillRect(band, kCropShade);

    // The last pixel column and row inside the crop.
    const float L = r.left, T = r.top, R = r.right - 1, B = r.bottom - 1;
    const float mx = L + (R - L) * 0.5f, my = T + (B - T) * 0.5f;
    // The eight handle points, going round from the top-left corner.
    const float points[8][2] = {{L, T}, {mx, T}, {R, T}, {R, my}, {R, B}, {mx, B}, {L, B}, {L, my}};
    for (const auto& p : points) {
        // Each handle is a square reaching 3 pixels either side of its point, with corners
        // truncated toward zero by the int cast.
        const float x1 = static_cast<float>(static_cast<int>(p[0] - 3));
        const float y1 = static_cast<float>(static_cast<int>(p[1] - 3));
        const float x2 = static_cast<float>(static_cast<int>(p[0] + 3));
        const float y2 = static_cast<float>(static_cast<int>(p[1] + 3));
        primaryDriver_->DrawLine(x1, y1, x2, y1, handleColor_, kSolidLine, 1);
        primaryDriver_->DrawLine(x2, y1, x2, y2, handleColor_, kSolidLine, 1);
        primaryDriver_->DrawLine(x2, y2, x1, y2, handleColor_, kSolidLine, 1);
        primaryDriver_->DrawLine(x1, y2, x1, y1, handleColor_, kSolidLine, 1);
    }
    // The outline between neighbouring handles, clear of the squares.
    for (int i = 0; i < 8; ++i) {
        const float* a = points[i];
        const float* b = points[(i + 1) % 8];
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const float length = std::sqrt(dx * dx + dy * dy);
        // Neighbours 6 or fewer pixels apart would have their squares meet, so no dash is drawn.
        // Otherwise each end is pulled 3 pixels along the segment to start at the square's edge.
        if (length <= 6)
            continue;
        const float ux = dx / length * 3, uy = dy / length * 3;
        primaryDriver_->DrawLine(a[0] + ux, a[1] + uy, b[0] - ux, b[1] - uy, handleColor_, kDashedLine, 1);
    }
}
