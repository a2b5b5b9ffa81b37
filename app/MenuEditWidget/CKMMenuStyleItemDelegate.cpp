/*
 * Paints a menu style cell: the background pixmap for its selection state, the preview over the
 * inset area, and the name centred in a translucent dark band across the bottom quarter.
 */
#include "CKMMenuStyleItemDelegate.h"

#include <QFontMetrics>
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
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRect r = option.rect;
    const QPixmap* bg = (option.state & QStyle::State_Selected) ? selectedBG_ : normalBG_;
    if (bg && !bg->isNull())
        painter->drawPixmap(r, *bg, bg->rect());
    // The preview is stretched to fill this rectangle without keeping its aspect ratio.
    const QRect inner = r.adjusted(7, 6, -6, -6);
    const QPixmap preview = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!preview.isNull())
        painter->drawPixmap(inner, preview, preview.rect());
    const int h = inner.height();
    // For an inner height of 80, the band starts 60 pixels down and is 20 pixels high.
    const QRect band(inner.left(), inner.top() + int(h * 0.25 * 3), inner.width(), int(h * 0.25));
    painter->fillRect(band, QColor(0, 0, 0, 100));
    // Light ink on the dark band, whatever the view's text colour; a long
    // name gets a smaller font first, and is elided only below 7 points.
    painter->setPen(QColor(0xff, 0xff, 0xff));
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = painter->font();
    // Four pixels narrower than the band, 2 on each side of the centred text.
    const int room = band.width() - 4;
    // A font set in pixels reports a point size of -1, so 9 points is the starting value; from 9,
    // the loop tries at most 8.5, 8, 7.5 and 7.
    qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    while (size > 7.0 && QFontMetrics(font).horizontalAdvance(text) > room) {
        size -= 0.5;
        font.setPointSizeF(size);
    }
    painter->setFont(font);
    painter->drawText(band, Qt::AlignCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
    painter->restore();
}
