// One look in the button style table: a plain-button or a thumbnail-button
// style entry of the current template, with its preview.
#pragma once

#include "ckmmenustylemgr.h"

#include <QPixmap>
#include <QTableWidgetItem>

class VKMButtonStyleItem : public QTableWidgetItem {
public:
    VKMButtonStyleItem();
    // Kind 3: a plain-button look.
    void SetSwitchStyle(const CKMSwitchBtnStyle* entry);
    // Kind 2: a thumbnail-button (frame) look.
    void SetThumbnailStyle(const CKMThumbnailBtnStyle* entry);
    int GetKind() const { return kind_; }
    const CKMSwitchBtnStyle* GetSwitchStyle() const { return switchStyle_; }
    const CKMThumbnailBtnStyle* GetThumbnailStyle() const { return thumbnailStyle_; }
    const QPixmap& Preview() const { return preview_; }

private:
    void LoadPreview(const QString& path);

    int kind_ = 0;
    const CKMSwitchBtnStyle* switchStyle_ = nullptr;
    const CKMThumbnailBtnStyle* thumbnailStyle_ = nullptr;
    QPixmap preview_;
};
