// Draws a segment's elements on its canvas: effects in creation order, the
// slideshow transition, then overlays (pictures, text, looping videos)
// stably sorted by layer, with their motion and alpha over time.
#pragma once

#include "clip_source.h"
#include "picture.h"
#include "seix_model.h"

#include <QImage>

class QPainter;

#include <memory>
#include <vector>

namespace MediaCore {

class VideoEffect;

class ElementPainter {
public:
    // `menu`: the segment is a menu's; its videos (thumbnails) take their
    // pictures from the thumbnail share, made once for every overlay and
    // page showing them.
    ElementPainter(const SeixSegment& segment, const NestingChain& chain, bool menu = false);
    ~ElementPainter();
    ElementPainter(const ElementPainter&) = delete;
    ElementPainter& operator=(const ElementPainter&) = delete;

    // The canvas with every element drawn at `offsetUs` into a segment of
    // `lengthUs`, whose pictures last `frameUs` each. The input picture is
    // never changed. Effects keep a YUV picture in YUV where they can;
    // overlays are blended into it in YUV with `blendYuv`, else drawn on the
    // picture converted to BGRA (as the live filters draw on BGRA frames).
    Picture Paint(const Picture& canvas, int64_t offsetUs, int64_t lengthUs, int64_t frameUs, bool blendYuv = false);
    // Draws only the overlays, in place, as Paint draws them at `offsetUs`
    // (the live "VideoComposite" filter shares this with the timeline).
    void DrawOverlays(QImage& target, int64_t offsetUs);
    // The same on a BGRA or planar YUV picture, in place; YUV pictures are
    // blended in their own colours, with no conversion of the whole picture.
    void DrawOverlays(const Picture& picture, int64_t offsetUs);
    // True when there are overlays to draw.
    bool HasOverlays() const { return !overlays_.empty(); }
    // True when the segment has nothing to draw.
    bool Empty() const { return effects_.empty() && !transition_ && overlays_.empty(); }
    // Lets go of the pictures made for the segment so far (the show has
    // moved on); they are made again when asked.
    void Release();
    // The size Paint gives a width x height canvas: each quarter turn swaps the sides.
    void PaintedSize(int* width, int* height) const;

private:
    struct Transition;
    struct Overlay;
    // `canvas`: the size of the picture it is drawn on, which bounds a text.
    void PrepareOverlay(Overlay& overlay, const QSize& canvas);
    // The canvas with the transition's picture before (0) or after (1)
    // fitted onto it, made once per canvas (null when there is no picture
    // after).
    Picture TransitionPicture(Transition& transition, int which, const Picture& canvas);
    // Where an overlay is drawn at a time, and with what.
    struct Placed {
        QImage content;
        QRectF box;
        int alpha = 255;
        QSize thumb;   // the thumbnail's size inside a frame picture
    };
    bool PlaceOverlay(Overlay& overlay, int64_t offsetUs, const QSize& canvas, Placed* placed);
    static void DrawPlaced(const Overlay& overlay, const Placed& placed, QPainter& painter);
    void DrawOverlay(Overlay& overlay, QImage& target, int64_t offsetUs);
    void BlendOverlay(Overlay& overlay, AVFrame* target, int64_t offsetUs);
    // A video's picture at source time `us`, `size` big.
    QImage VideoPicture(Overlay& overlay, int64_t us, const QSize& size);

    NestingChain chain_;
    bool menu_ = false;
    std::vector<std::unique_ptr<VideoEffect>> effects_;
    std::unique_ptr<Transition> transition_;
    std::vector<std::unique_ptr<Overlay>> overlays_;
    Scaler bgra_;
};

// Draws the picture fitted into a width x height box (aspect kept, centred).
void DrawFitted(QImage& target, const QImage& picture);
// Mixes two equally sized pictures for a transition kind by name at
// progress 0..1 (0: all `from`, 1: all `to`).
Picture MixTransition(const std::string& name, const Picture& from, const Picture& to, double progress);

} // namespace MediaCore
