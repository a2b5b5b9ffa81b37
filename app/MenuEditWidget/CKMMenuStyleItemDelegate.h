// Paints a gallery cell: the cell background, the preview, and the name on
// a dark band across the preview's lower quarter.
#pragma once

#include <QStyledItemDelegate>

class QPixmap;

class CKMMenuStyleItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CKMMenuStyleItemDelegate(const QPixmap* normalBG, const QPixmap* selectedBG, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QPixmap* normalBG_;
    const QPixmap* selectedBG_;
};
