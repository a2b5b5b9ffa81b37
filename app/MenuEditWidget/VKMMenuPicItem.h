// A picture-like element on the menu canvas: a button, a decoration picture
// or video, or a thumbnail drawn inside its frame. It is dragged whole or
// resized by its corner handles at the template's aspect, and only reports:
// the canvas decides and writes the element.
#pragma once

#include <QGraphicsObject>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

class CKMMenuVisibleElem;

class VKMMenuPicItem : public QGraphicsObject {
    Q_OBJECT
public:
    // What a press started: a corner resize, or a move.
    enum DragMode { DragTopLeft = 0, DragTopRight = 1, DragBottomLeft = 2, DragBottomRight = 3, DragMove = 4 };
    static constexpr int kHandleSize = 8;
    static constexpr int kResizeThreshold = 8;
    static constexpr double kMinimumSize = 10.0;

    explicit VKMMenuPicItem(QGraphicsItem* parent = nullptr);

    void SetRect(const QRectF& rect);
    QRectF GetRect() const { return rect_; }
    void SetElement(CKMMenuVisibleElem* element) { element_ = element; }
    CKMMenuVisibleElem* GetElement() const { return element_; }
    void SetAspectRatio(double ratio) { aspect_ = ratio; }
    double GetAspectRatio() const { return aspect_; }
    void SetImagePath(const QString& path);
    QString GetImagePath() const { return imagePath_; }
    void SetFramePath(const QString& path);
    QString GetFramePath() const { return framePath_; }
    void SetThumbnailPath(const QString& path);
    QString GetThumbnailPath() const { return thumbnailPath_; }
    void ReloadThumbnail();
    // A title's picture is shown as the disc draws the title in the
    // thumbnail: fitted by its aspect on black in the title's frame of this
    // size (720 x 540, or 720 x 404 wide). Empty: the picture as it is.
    void SetThumbnailCanvas(const QSize& canvas);
    void SetThumbnailArea(const QRectF& area) { thumbnailArea_ = area; }
    QRectF GetThumbnailArea() const { return thumbnailArea_; }
    // The thumbnail picture as painted: masked by the frame picture.
    const QPixmap& GetMaskedThumbnail() const { return thumbnail_; }
    QRectF GetHandleRect(DragMode corner) const;
    void UpdateHandles();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void signal_ItemMoved();
    void signal_ItemDragResized(QRectF rect, QPointF position);

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void DrawSelectionFrame(QPainter* painter);
    void MaskThumbnail();
    int HandleAt(const QPointF& point) const;

    QRectF rect_;
    QString imagePath_;
    QPixmap image_;
    QString framePath_;
    QRectF thumbnailArea_;
    QPixmap frame_;
    QString thumbnailPath_;
    QSize thumbnailCanvas_;
    QPixmap thumbnail_;
    CKMMenuVisibleElem* element_ = nullptr;
    QPointF corners_[4];
    QRectF handles_[4];
    QPointF pressPoint_;
    QPointF pressPos_;
    QRectF pressRect_;
    int dragMode_ = DragMove;
    double aspect_ = 1.0;
};
