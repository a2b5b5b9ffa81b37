// A picture filling a rectangle, turned by a quarter-turn multiple: the page
// background of the menu canvas and the current slide of the slideshow editor.
#pragma once

#include <QGraphicsItem>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QImage;

class VKMMenuBGItem : public QGraphicsItem {
public:
    explicit VKMMenuBGItem(QGraphicsItem* parent = nullptr);

    void SetRect(const QRectF& rect);
    void LoadImage(const QString& path);
    void SetImage(const QImage& image);
    void SetRotation(int angle);

    int GetRotation() const { return rotation_; }
    QString GetFilePath() const { return path_; }
    const QPixmap& GetShownPixmap() const { return shown_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void ShowRotated();

    QRectF rect_;
    QString path_;
    QPixmap source_;
    QPixmap shown_;
    int rotation_ = 0;
};
