/*
 * Draws each cell of the button style list as a background pixmap, chosen by selection state, with
 * the item's decoration pixmap on top. The standard item is drawn first without its icon or focus
 * frame, so only its selection ground lies under the background.
 */
#include "CKMButtonStyleItemDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

// Only the pointers are kept, so both pixmaps have to outlive the delegate.
CKMButtonStyleItemDelegate::CKMButtonStyleItemDelegate(const QPixmap* normalBG, const QPixmap* selectedBG,
                                                       QObject* parent)
    : QStyledItemDelegate(parent), normalBG_(normalBG), selectedBG_(selectedBG)
{
}

QRect CKMButtonStyleItemDelegate::PreviewRect(const QRect& cell, const QSize& picture)
{
    const QRect inner = cell.adjusted(6, 6, -6, -6);
    if (picture.width() <= 0 || picture.height() <= 0 || inner.width() <= 0)
        return QRect();
    const double aspect = double(picture.width()) / picture.height();
    // Example: a 120x80 cell at 0,0 gives a 108x68 inner area; a 160x90 picture gets height
    // int(108/1.78) = 60 and top 6+(68-60)/2 = 10.
    const int height = int(inner.width() / aspect);
    if (height <= 0)
        return QRect();
    return QRect(inner.left(), inner.top() + (inner.height() - height) / 2, inner.width(), height);
}

void CKMButtonStyleItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.state &= ~QStyle::State_HasFocus;
    // The background and the preview are drawn below; the standard item
    // draws only its selection ground.
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QPixmap* bg = (option.state & QStyle::State_Selected) ? selectedBG_ : normalBG_;
    if (bg && !bg->isNull())
        painter->drawPixmap(option.rect, *bg, bg->rect());
    const QPixmap preview = index.data(Qt::DecorationRole).value<QPixmap>();
    const QRect target = PreviewRect(option.rect, preview.size());
    if (target.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawPixmap(target, preview, preview.rect());
    painter->restore();
}
