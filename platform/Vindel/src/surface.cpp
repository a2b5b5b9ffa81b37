#include "surface.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <map>

namespace Vindel {

namespace {

std::mutex registryLock;
std::map<uintptr_t, std::shared_ptr<Surface>>& Registry()
{
    static auto* registry = new std::map<uintptr_t, std::shared_ptr<Surface>>();
    return *registry;
}

// Covers its parent window, lets the mouse through to the program's widget
// and paints only the presented buffer: it never calls into a player, so its
// repaints cannot start another frame.
class SurfaceWidget final : public QWidget {
public:
    SurfaceWidget(QWidget* parent, std::weak_ptr<Surface> surface) : QWidget(parent), surface_(std::move(surface))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (auto surface = surface_.lock())
            surface->PaintOnto(painter, rect());
        else
            painter.fillRect(rect(), Qt::black);
    }

private:
    std::weak_ptr<Surface> surface_;
};

// The surface widget of each window id, touched only on the GUI thread.
std::map<uintptr_t, QPointer<SurfaceWidget>>& Widgets()
{
    static auto* widgets = new std::map<uintptr_t, QPointer<SurfaceWidget>>();
    return *widgets;
}

void DropSurface(uintptr_t window)
{
    std::lock_guard<std::mutex> lock(registryLock);
    Registry().erase(window);
}

// On the GUI thread: the window's surface widget, installed on first use.
SurfaceWidget* InstallWidget(uintptr_t window)
{
    QPointer<SurfaceWidget>& widget = Widgets()[window];
    if (widget)
        return widget;
    QWidget* host = QWidget::find(static_cast<WId>(window));
    auto surface = FindSurface(window);
    if (!host || !surface) {
        Widgets().erase(window);
        return nullptr;
    }
    widget = new SurfaceWidget(host, surface);
    // A destroyed window drops its buffer; drivers still holding it draw on
    // into nothing.
    QObject::connect(host, &QObject::destroyed, [window] {
        Widgets().erase(window);
        DropSurface(window);
    });
    widget->show();
    widget->raise();
    return widget;
}

} // namespace

void Surface::Begin(const QRectF& viewport)
{
    QRect area = viewport.toAlignedRect().intersected(QRect(0, 0, 16384, 16384));
    int w = std::max(area.right() + 1, 1);
    int h = std::max(area.bottom() + 1, 1);
    if (back_.isNull() || back_.width() < w || back_.height() < h) {
        if (painter_.isActive())
            painter_.end();
        // Premultiplied: the shades over the picture and the widget's paint
        // take Qt's fast paths; every pixel is opaque, so the bytes are the
        // same as plain ARGB.
        QImage grown(std::max(w, back_.width()), std::max(h, back_.height()), QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::black);
        back_ = grown;
    }
    if (area == back_.rect() && !painter_.isActive())
        back_.fill(Qt::black);
    else
        Painter().fillRect(area, Qt::black);
}

QPainter& Surface::Painter()
{
    if (!painter_.isActive()) {
        painter_.begin(&back_);
        painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    return painter_;
}

void Surface::Present()
{
    if (painter_.isActive())
        painter_.end();
    {
        std::lock_guard<std::mutex> lock(shown_);
        // The buffers trade places: no copy; the next Begin paints anew.
        std::swap(front_, back_);
    }
    RequestPaint();
}

QImage Surface::Shown(uint32_t* paintCount)
{
    std::lock_guard<std::mutex> lock(shown_);
    if (paintCount)
        *paintCount = paints_.load();
    return front_.convertToFormat(QImage::Format_ARGB32);
}

void Surface::PaintOnto(QPainter& painter, const QRect& area)
{
    paintPending_ = false;
    ++paints_;
    std::lock_guard<std::mutex> lock(shown_);
    painter.fillRect(area, Qt::black);
    if (!front_.isNull())
        painter.drawImage(0, 0, front_);
}

void Surface::RequestPaint()
{
    // Without a widget application there is nothing to paint into.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Paints coalesce: one queued request at a time.
    if (paintPending_.exchange(true))
        return;
    uintptr_t window = window_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window] {
            if (SurfaceWidget* widget = InstallWidget(window))
                widget->update();
            else if (auto surface = FindSurface(window))
                surface->paintPending_ = false;
        },
        Qt::QueuedConnection);
}

std::shared_ptr<Surface> SurfaceFor(uintptr_t window)
{
    std::lock_guard<std::mutex> lock(registryLock);
    std::shared_ptr<Surface>& surface = Registry()[window];
    if (!surface)
        surface = std::make_shared<Surface>(window);
    return surface;
}

std::shared_ptr<Surface> FindSurface(uintptr_t window)
{
    std::lock_guard<std::mutex> lock(registryLock);
    auto found = Registry().find(window);
    return found == Registry().end() ? nullptr : found->second;
}

} // namespace Vindel
