// VChapterDivideSlider: the chapter dialog's position slider; it draws the
// insert marker above the groove at every chapter start. Markers are shares
// of the title length, for display only.
#pragma once

#include "vplayerslider.h"

#include <QList>
#include <QPixmap>
#include <QString>

class VChapterDivideSlider : public VPlayerSlider {
    Q_OBJECT
    Q_PROPERTY(QString insertMarkerImg READ insertMarkerImg WRITE setInsertMarkerImg)
public:
    explicit VChapterDivideSlider(QWidget* parent = nullptr);
    ~VChapterDivideSlider() override;

    QString insertMarkerImg() const { return markerPath_; }
    void setInsertMarkerImg(const QString& path);
    // The owner repaints (update) after changing the markers.
    void SetMarkers(const QList<double>& markers);
    void ClearMarkers() { markers_.clear(); }
    void AddMarker(double marker);
    void SortMarkers();
    const QList<double>& Markers() const { return markers_; }
    const QPixmap& MarkerPixmap() const { return marker_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QList<double> markers_;
    QString markerPath_;
    QPixmap marker_;
};
