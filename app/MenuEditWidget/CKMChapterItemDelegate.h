// CKMChapterItemDelegate: paints a chapter entry: a grey 4:3 frame with the
// thumbnail, the bold name, "Start time" and the start time.
#pragma once

#include <QStyledItemDelegate>

class CKMChapterItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CKMChapterItemDelegate(int nameFontSize, int borderSpacing, QObject* parent = nullptr);

    void SetChapterNameFontSize(int size) { nameFontSize_ = size; }
    int GetChapterNameFontSize() const { return nameFontSize_; }
    void SetThumbBorderSpacing(int spacing) { borderSpacing_ = spacing; }
    int GetThumbBorderSpacing() const { return borderSpacing_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int nameFontSize_;
    int borderSpacing_;
};
