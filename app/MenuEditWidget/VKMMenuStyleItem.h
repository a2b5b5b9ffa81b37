// One cell of the template gallery: a template's record, its two previews,
// and the ratio that picks which preview is shown.
#pragma once

#include "dvdpattern.h"

#include <QPixmap>
#include <QTableWidgetItem>

class VKMMenuStyleItem : public QTableWidgetItem {
public:
    VKMMenuStyleItem();
    // Copies the record's texts' addresses (they stay the style manager's)
    // and loads both previews; a preview that does not load stays empty.
    void SetPatternID(const SinglePatternID& id);
    const SinglePatternID& GetPatternID() const { return id_; }
    bool HasGuid() const { return id_.guid != nullptr; }
    void LoadPreviews(const QString& path4x3, const QString& path16x9);
    // 0 shows the 4:3 preview, 1 the 16:9 one; other values are only kept.
    void SetRatio(int ratio);
    int GetRatio() const { return ratio_; }
    const QPixmap& Preview(int ratio) const { return ratio == 1 ? preview16x9_ : preview4x3_; }

private:
    SinglePatternID id_;
    int ratio_ = 0;
    QPixmap preview4x3_;
    QPixmap preview16x9_;
};
