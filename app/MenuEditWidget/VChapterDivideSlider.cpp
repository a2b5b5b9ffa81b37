/*
 * Paints the base slider and then draws the marker pixmap at each marker's share of the groove
 * width; nothing extra is drawn when there are no markers or no pixmap is loaded.
 */
#include "VChapterDivideSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

VChapterDivideSlider::VChapterDivideSlider(QWidget* parent) : VPlayerSlider(parent) {}

VChapterDivideSlider::~VChapterDivideSlider() = default;

void VChapterDivideSlider::setInsertMarkerImg(const QString& path)
{
    if (path == markerPath_)
        return;
    markerPath_ = path;
    // Reset first so that a path which fails to load leaves no old pixmap behind.
    marker_ = QPixmap();
    marker_.load(path);
    update();
}

void VChapterDivideSlider::SetMarkers(const QList<double>& markers)
{
    // Taken as given: unlike AddMarker, no sort follows.
    markers_ = markers;
}

void VChapterDivideSlider::AddMarker(double marker)
{
    markers_.append(marker);
    SortMarkers();
}

void VChapterDivideSlider::SortMarkers()
{
    std::sort(markers_.begin(), markers_.end());
}

void VChapterDivideSlider::paintEvent(QPaintEvent* e)
{
    VPlayerSlider::paintEvent(e);
    if (markers_.isEmpty() || marker_.isNull())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->proxy()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int width = groove.right() - groove.left() + 1;
    QPainter painter(this);
    for (double f : markers_) {
        // Groove 200 px wide at left 10, marker 16 px wide: share 0.25 gives x 50 and the left
        // edge 10 + 50 - 8 = 52, 3 px above the groove top.
        const int x = static_cast<int>(f * width);
        const QRect target(groove.left() + x - marker_.width() / 2, groove.top() - 3, marker_.width(),
                           marker_.height());
        painter.drawPixmap(target, marker_);
    }
}
