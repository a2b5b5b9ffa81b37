// Paints a look of the button style table: the cell background and the
// preview, full width and centred vertically at its own aspect.
#pragma once

#include <QStyledItemDelegate>

class QPixmap;

class CKMButtonStyleItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CKMButtonStyleItemDelegate(const QPixmap* normalBG, const QPixmap* selectedBG, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where a preview of that size goes in a cell; empty for an empty preview.
    static QRect PreviewRect(const QRect& cell, const QSize& picture);

private:
    const QPixmap* normalBG_;
    const QPixmap* selectedBG_;
};
