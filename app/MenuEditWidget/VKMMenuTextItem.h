// A menu text on the canvas: its characters are edited in place from the
// inner rectangle, the 4-pixel band around it selects the text as a whole
// (to drag it, or to remove it with Delete). It reports to the canvas.
#pragma once

#include <QGraphicsTextItem>

class CKMMenuVisibleElem;

class VKMMenuTextItem : public QGraphicsTextItem {
    Q_OBJECT
public:
    explicit VKMMenuTextItem(QGraphicsItem* parent = nullptr);

    void SetElement(CKMMenuVisibleElem* element) { element_ = element; }
    CKMMenuVisibleElem* GetElement() const { return element_; }
    void SetMovable(bool on);
    void SetSelectable(bool on);
    void SetEditable(bool on);
    bool IsMovable() const { return movable_; }
    bool IsSelectable() const { return selectable_; }
    bool IsEditable() const { return editable_; }
    bool IsWholeItemSelected() const { return wholeItem_; }
    int GetBandWidth() const { return band_; }
    // The bounding rectangle less the band on every side.
    QRectF GetInnerRect() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void signal_ShowFontDialog(bool show);
    void signal_ItemMoved();
    void signal_contentsChanged();
    void signal_RemoveTextItem();

public slots:
    void slot_selectAllText();
    void slot_unselectAllText();
    void slot_setFocus();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    CKMMenuVisibleElem* element_ = nullptr;
    bool keepingBaseline_ = false;
    bool movable_ = true;
    bool selectable_ = true;
    bool editable_ = true;
    int band_ = 4;
    bool wholeItem_ = false;
};
