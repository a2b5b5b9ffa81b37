/*
 * Keeps each button state's picture loaded from its file and, while recolouring is on, repaints
 * every visible pixel of it in one colour; ApplyColor does this for all three states at once.
 */
#include "ckmbuttonstatestyle.h"

void CKMButtonStateStyle::State::SetImagePath(const QString& path)
{
    // The same path reloads nothing once an image exists; the first call always creates the image
    // before loading.
    if (path == path_ && image_)
        return;
    path_ = path;
    if (!image_)
        image_ = std::make_unique<QImage>();
    image_->load(path_);
}

void CKMButtonStateStyle::State::Recolour()
{
    if (!image_)
        return;
    // The file is reloaded first, so each recolour starts from the original picture and not from
    // an earlier colour.
    image_->load(path_);
    if (!recolour_ || image_->isNull())
        return;
    QImage argb = image_->convertToFormat(QImage::Format_ARGB32);
    QRgb value = colour_.rgba();
    for (int y = 0; y < argb.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        // A pixel above 0x00FFFFFF has a nonzero alpha byte, so every visible pixel takes the
        // colour and fully transparent ones stay clear.
        for (int x = 0; x < argb.width(); ++x)
            if (line[x] > 0x00FFFFFFu)
                line[x] = value;
    }
    *image_ = argb;
}

void CKMButtonStateStyle::ApplyColor(const QColor& colour)
{
    for (State& state : states_) {
        state.SetFlag(true);
        state.SetColor(colour);
        state.Recolour();
    }
}
