/*
 * Paints each menu-style tile in three layers. The normal or selected background fills the tile,
 * the item's preview picture is drawn inset, and the item's text is centred on a translucent dark
 * band over the bottom quarter of the preview.
 */
#include "CKMMenuStyleItemDelegate.h"

#include <QPainter>
#include <QPixmap>

CKMMenuStyleItemDelegate::CKMMenuStyleItemDelegate(const QPixmap* normalBG, const QPixmap* selectedBG,
                                                   QObject* parent)
    : QStyledItemDelegate(parent), normalBG_(normalBG), selectedBG_(selectedBG)
{
}

void CKMMenuStyleItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    // Saved and restored so that the render hint and the pen do not leak into the view's other
    // painting.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRect r = option.rect;
    const QPixmap* bg = (option.state & QStyle::State_Selected) ? selectedBG_ : normalBG_;
    if (bg && !bg->isNull())
        painter->drawPixmap(r, *bg, bg->rect());
    // Inset 7 px on the left and 6 px on the other sides, so the background shows as a border
    // around the preview.
    const QRect inner = r.adjusted(7, 6, -6, -6);
    const QPixmap preview = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!preview.isNull())
        painter->drawPixmap(inner, preview, preview.rect());
    const int h = inner.height();
    // With an inner height of 100, the band runs from 75 to 100: its top sits at three quarters of
    // the height.
    const QRect band(inner.left(), inner.top() + int(h * 0.25 * 3), inner.width(), int(h * 0.25));
    painter->fillRect(band, QColor(0, 0, 0, 100));
    // Light ink on the dark band, whatever the view's text colour.
    painter->setPen(QColor(0xff, 0xff, 0xff));
    painter->drawText(band, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
