/*
 * Paints a chapter row: the style's item panel, a grey 4:3 frame on the left holding the fitted
 * thumbnail, and three lines of text to its right. The name is bold at nameFontSize_ pixels; the
 * label and the UserRole start time use the painter's font, and all three use the text colour for
 * the selection state.
 */
#include "CKMChapterItemDelegate.h"

#include "fittedpicture.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

CKMChapterItemDelegate::CKMChapterItemDelegate(int nameFontSize, int borderSpacing, QObject* parent)
    : QStyledItemDelegate(parent), nameFontSize_(nameFontSize), borderSpacing_(borderSpacing)
{
}

void CKMChapterItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // With text and icon cleared, the style draws only the item panel behind the row.
    panel.text.clear();
    panel.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    const QRect r = option.rect;
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    const int height = y2 - y1;
    // The frame is height-15 pixels tall, and w = (4*height-60)/3 makes it exactly 4:3: a
    // 100-pixel row (height 99) gives 112x84.
    const int w = (4 * height - 60) / 3;
    const QRect frame(QPoint(x1 + 8, y1 + 8), QPoint(x1 + 8 + w - 1, y1 + height - 8));
    painter->save();
    painter->fillRect(frame, Qt::gray);
    // A 16:9 disc's chapter picture keeps its shape in the 4:3 frame.
    const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!pixmap.isNull())
        DrawFittedPicture(painter, frame.adjusted(2, 2, -2, -2), pixmap);

    const QRect text(QPoint(frame.right() + 1 + 5, frame.top()), QPoint(x2, frame.bottom()));
    QFont bold = painter->font();
    bold.setPixelSize(nameFontSize_);
    bold.setBold(true);
    const int b = QFontMetrics(bold).height();
    const int h = painter->fontMetrics().height();
    // The spare height is split into two equal gaps, one after the name and one after the label;
    // e.g. text height 84, b 20 and h 16 give gap 16, putting the lines at 0, 36 and 68.
    const int gap = (text.height() + 1 - 2 * h - b) / 2;
    const QFont normal = painter->font();
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
    painter->setFont(bold);
    painter->drawText(QRect(text.left(), text.top(), text.width(), b), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
    painter->setFont(normal);
    const int y = text.top() + b + gap;
    painter->drawText(QRect(text.left(), y, text.width(), h), Qt::AlignLeft | Qt::AlignTop, tr("Start time"));
    painter->drawText(QRect(text.left(), y + h + gap, text.width(), h), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::UserRole).toString());
    painter->restore();
}
