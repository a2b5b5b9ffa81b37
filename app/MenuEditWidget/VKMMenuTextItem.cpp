/*
 * Makes a menu text a movable, selectable, in-place-editable graphics item that reports edits,
 * moves, removal requests and font-dialog visibility through signals. A press inside the inner
 * rectangle selects all characters for editing. A press on the band selects the item as a whole,
 * so that Delete removes it. Cursor selection changes are deferred with zero-delay timers so they
 * run after the current event's handling returns. Painting hides Qt's own selection frame and
 * draws a dashed outline and a hatched band while the item is selected or hovered.
 */
#include "VKMMenuTextItem.h"

#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"

#include <QAbstractTextDocumentLayout>
#include <QBrush>
#include <QCursor>
#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

VKMMenuTextItem::VKMMenuTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    QFont f = font();
    f.setPixelSize(20);
    setFont(f);
    setAcceptHoverEvents(true);
    connect(document(), &QTextDocument::contentsChanged, this, &VKMMenuTextItem::signal_contentsChanged);
    // Lines in any script keep the baseline the text's font gives them, as
    // the disc's picture of the text does.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        // The flag guards against re-entry, because KeepBaseline can change the layout, which
        // emits documentSizeChanged again.
        if (keepingBaseline_)
            return;
        keepingBaseline_ = true;
        CKMMenuText::KeepBaseline(document(), font());
        keepingBaseline_ = false;
    });
}

void VKMMenuTextItem::SetMovable(bool on)
{
    if (on == movable_)
        return;
    movable_ = on;
    setFlag(ItemIsMovable, on);
}

void VKMMenuTextItem::SetSelectable(bool on)
{
    if (on == selectable_)
        return;
    selectable_ = on;
    setFlag(ItemIsSelectable, on);
}

void VKMMenuTextItem::SetEditable(bool on)
{
    if (on == editable_)
        return;
    editable_ = on;
    // Turning editing off removes all text interaction, including selecting characters with the
    // mouse.
    setTextInteractionFlags(on ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
}

QRectF VKMMenuTextItem::GetInnerRect() const
{
    const QRectF r = boundingRect();
    // With band_ 4, a 100 by 30 box gives an inner rectangle of 92 by 22, offset 4 from each edge.
    return QRectF(r.x() + band_, r.y() + band_, r.width() - 2 * band_, r.height() - 2 * band_);
}

QRectF VKMMenuTextItem::boundingRect() const
{
    return QGraphicsTextItem::boundingRect();
}

void VKMMenuTextItem::slot_selectAllText()
{
    QTextCursor cursor = textCursor();
    cursor.select(QTextCursor::Document);
    setTextCursor(cursor);
}

void VKMMenuTextItem::slot_unselectAllText()
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}

void VKMMenuTextItem::slot_setFocus()
{
    setFocus(Qt::MouseFocusReason);
}

void VKMMenuTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The base class places the cursor first; the deferred select or unselect then overrides that
    // placement once this event returns.
    QGraphicsTextItem::mousePressEvent(event);
    setSelected(true);
    // event->pos() is in item coordinates, the same space as the inner rectangle.
    if (GetInnerRect().contains(event->pos())) {
        emit signal_ShowFontDialog(true);
        QTimer::singleShot(0, this, &VKMMenuTextItem::slot_selectAllText);
        wholeItem_ = false;
    } else {
        emit signal_ShowFontDialog(false);
        QTimer::singleShot(0, this, &VKMMenuTextItem::slot_unselectAllText);
        wholeItem_ = true;
    }
}

QVariant VKMMenuTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // ItemPositionHasChanged is delivered only because the constructor sets
    // ItemSendsGeometryChanges.
    if (change == ItemSelectedChange) {
        if (!value.toBool()) {
            emit signal_ShowFontDialog(false);
            QTimer::singleShot(0, this, &VKMMenuTextItem::slot_unselectAllText);
        } else if (scene()) {
            // A text is selected alone.
            scene()->clearSelection();
        }
    } else if (change == ItemPositionHasChanged) {
        emit signal_ItemMoved();
    }
    return QGraphicsTextItem::itemChange(change, value);
}

void VKMMenuTextItem::keyPressEvent(QKeyEvent* event)
{
    // Delete removes the text only after a press on the band; after a press inside, Delete edits
    // characters as usual.
    if (event->key() == Qt::Key_Delete && wholeItem_) {
        emit signal_RemoveTextItem();
        event->accept();
        return;
    }
    QGraphicsTextItem::keyPressEvent(event);
}

void VKMMenuTextItem::focusOutEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusOutEvent(event);
    // A button's label left empty shows the label the button kept.
    auto* text = dynamic_cast<CKMMenuText*>(element_);
    if (text && dynamic_cast<CKMMenuTextButton*>(text->GetParentElem()) && toPlainText().trimmed().isEmpty())
        setPlainText(text->GetText());
}

void VKMMenuTextItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    update();
    QGraphicsTextItem::hoverEnterEvent(event);
}

void VKMMenuTextItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    update();
    // The cursor shows what a press would do: an I-beam inside for editing, a move cursor on the
    // band for dragging.
    setCursor(GetInnerRect().contains(event->pos()) ? Qt::IBeamCursor : Qt::SizeAllCursor);
    QGraphicsTextItem::hoverMoveEvent(event);
}

void VKMMenuTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    update();
    setCursor(Qt::ArrowCursor);
    QGraphicsTextItem::hoverLeaveEvent(event);
}

void VKMMenuTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QStyleOptionGraphicsItem plain(*option);
    // Masking the selected and focus states stops the base class from drawing its own frame; the
    // frames below replace it.
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QGraphicsTextItem::paint(painter, &plain, widget);
    const bool selected = option->state & QStyle::State_Selected;
    if (!selected && !isUnderMouse())
        return;
    const QPen old = painter->pen();
    painter->setBrush(Qt::NoBrush);
    // The outline is red when selected and blue when only hovered. The band is a 4-pixel white
    // line overdrawn with black diagonal hatching, centred 3 pixels inside the edge.
    painter->setPen(QPen(selected ? Qt::red : Qt::blue, 1, Qt::DashLine));
    painter->drawRect(option->rect);
    const QRectF band = QRectF(option->rect).adjusted(3, 3, -3, -3);
    painter->setPen(QPen(Qt::white, 4));
    painter->drawRect(band);
    painter->setPen(QPen(QBrush(Qt::black, Qt::BDiagPattern), 4));
    painter->drawRect(band);
    painter->setPen(old);
}
