// Paints a row of the slideshow editor's picture list: the thumbnail in a
// grey 4:3 frame and three lines (name, slide time, transition time).
#pragma once

#include <QStyledItemDelegate>

class CKMPicListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CKMPicListItemDelegate(QObject* parent = nullptr);

    void SetBorderSpacing(int spacing) { spacing_ = spacing; }
    int GetBorderSpacing() const { return spacing_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int spacing_ = 6;
};
