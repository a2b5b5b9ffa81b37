/*
 * Paints one row of a picture list from the item's data: the pixmap under Qt::DecorationRole in a
 * grey frame, then three lines from Qt::DisplayRole, Qt::UserRole + 1 (slide seconds) and
 * Qt::UserRole (transition seconds). The frame's size comes from the row height and spacing_, so
 * SetBorderSpacing changes every row's layout on the next paint.
 */
#include "CKMPicListItemDelegate.h"

#include "fittedpicture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

CKMPicListItemDelegate::CKMPicListItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CKMPicListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_Widget, &option, painter, option.widget);
    // A selected row shows the selection behind its contents.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());

    const QRect r = option.rect;
    const int d = spacing_;
    // The frame fills the row's height less spacing_ above and below, and is 4:3 wide: a 124-pixel
    // row with spacing 6 gives H = 112 and W = 149 (integer division).
    const int H = r.height() - 2 * d;
    const int W = 4 * H / 3;
    const QRect frame(r.x() + d, r.y() + d, W, H);
    painter->fillRect(frame, Qt::gray);
    // The picture fitted by its aspect on black, as the 4:3 frame shows it.
    DrawFittedPicture(painter, QRect(r.x() + d + 2, r.y() + d + 2, W - 4, H - 4),
                      qvariant_cast<QPixmap>(index.data(Qt::DecorationRole)));

    const QRect text(frame.right() + 5, frame.top(), r.width() - W - 12, H);
    const int h = painter->fontMetrics().height();
    // The gap spreads the three lines over the frame's height, first at the top and last at the
    // bottom: with H = 112 and a 16-pixel font, gap is 32 and the lines start at 0, 48 and 96.
    const int gap = (text.height() - 3 * h) / 2;
    painter->save();
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    painter->drawText(QRect(text.left(), text.top(), text.width(), h), flags, index.data(Qt::DisplayRole).toString());
    painter->drawText(QRect(text.left(), text.top() + h + gap, text.width(), h), flags,
                      QObject::tr("Slide:%1s").arg(index.data(Qt::UserRole + 1).toString()));
    painter->drawText(QRect(text.left(), text.top() + 2 * h + 2 * gap, text.width(), h), flags,
                      QObject::tr("Transition:%1s").arg(index.data(Qt::UserRole).toString()));
    painter->restore();
}
