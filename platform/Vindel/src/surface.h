// The drawing side of the video driver: one back buffer per window id under
// its own mutex, and a child widget in that window that paints the last
// presented picture. Drivers draw from any thread and never wait for the
// GUI thread.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Vindel {

class Surface {
public:
    explicit Surface(uintptr_t window) : window_(window) {}

    uintptr_t Window() const { return window_; }
    // The back buffer, grown to cover `viewport`, with the viewport cleared
    // to black; drawn on under the draw lock.
    void Begin(const QRectF& viewport);
    std::mutex& DrawLock() { return draw_; }
    QImage& Back() { return back_; }
    // One painter on the back buffer for a whole picture's drawing (made
    // on first use, ended before the buffer changes), under the draw lock.
    QPainter& Painter();
    // Makes the back buffer the shown picture and asks the widget to paint.
    void Present();
    // A copy of the shown picture and the number of paints so far.
    QImage Shown(uint32_t* paintCount);
    // Called by the surface widget on the GUI thread.
    void PaintOnto(QPainter& painter, const QRect& area);

private:
    void RequestPaint();

    uintptr_t window_;
    std::mutex draw_;
    QImage back_;
    QPainter painter_;   // after back_: ends before it goes
    std::mutex shown_;
    QImage front_;
    std::atomic<bool> paintPending_{false};
    std::atomic<uint32_t> paints_{0};
    bool installRequested_ = false;   // under shown_
};

// The surface of a window id, made on first use.
std::shared_ptr<Surface> SurfaceFor(uintptr_t window);
// The surface of a window id when one exists.
std::shared_ptr<Surface> FindSurface(uintptr_t window);

} // namespace Vindel
