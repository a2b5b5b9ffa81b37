// The slide canvas of the slideshow editor: the current picture fitted into
// the view, turned as the picture is, with its caption the user drags; the
// caption's place goes back into the picture, kept inside the image.
#pragma once

#include <QGraphicsView>

class CKMPicItem;
class QGraphicsScene;
class VKMMenuBGItem;
class VKMSimplePicEditItem;

class VKMPicEditWidget : public QGraphicsView {
    Q_OBJECT
public:
    explicit VKMPicEditWidget(QWidget* parent = nullptr);

    void SetPicture(CKMPicItem* picture);
    CKMPicItem* GetPicture() const { return picture_; }
    void UpdateLayout();
    void RefreshCaption();

    // For tests and the dialog: the items on the scene (null when absent).
    VKMMenuBGItem* GetPictureItem() const { return pictureItem_; }
    VKMSimplePicEditItem* GetCaptionItem() const { return caption_; }

public slots:
    void slot_text_moved();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CKMPicItem* picture_ = nullptr;
    VKMMenuBGItem* pictureItem_ = nullptr;
    QGraphicsScene* scene_ = nullptr;
    VKMSimplePicEditItem* caption_ = nullptr;
    bool placingCaption_ = false;
};
