// CKMPicGroupItem: a picture slideshow: ordered pictures on a canvas (the
// frame image), transitions, captions and background music, written as one
// ".seix" timeline.
#pragma once

#include "ckmmusicplayitem.h"
#include "ckmpicitem.h"
#include "cbasetime.h"
#include "ckmitemtempfile.h"
#include "dravik.h"
#include "ikmplaysourceitem.h"
#include "ikmsourceitem.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class CKMPicGroupItem : public IKMPlaySourceItem, public IKMSourceItem {
public:
    CKMPicGroupItem();
    CKMPicGroupItem(const CKMPicGroupItem& other);
    CKMPicGroupItem& operator=(const CKMPicGroupItem&) = delete;

    QString GetThumbnailPath() override { return thumbnail_.Path(); }
    uint32_t GetHeight() override { return static_cast<uint32_t>(frameHeight_); }
    uint32_t GetWidth() override { return static_cast<uint32_t>(frameWidth_); }
    uint32_t GetDisplayHeight() override { return static_cast<uint32_t>(frameHeight_); }
    uint32_t GetDisplayWidth() override { return static_cast<uint32_t>(frameWidth_); }
    void* QueryInterface(const char* id) override;
    CBaseTime* GetDuration() override { return &duration_; }
    IAVPlaySource* GetPlaySource() override { return playSource_; }
    void ReleasePlaySource() override;
    bool IsPlaySourceDirty() override { return true; }
    bool OpenPlaySource() override;
    void SetAVManager(IAVManager* manager) override;

    virtual ~CKMPicGroupItem();
    CKMPicGroupItem* Clone() override { return new CKMPicGroupItem(*this); }
    virtual void UpdateThumbnail();
    virtual bool OpenSource();
    virtual void CloseSource();

    void Destroy() override { delete this; }
    IKMSourceItem* CloneSource() { return static_cast<IKMSourceItem*>(Clone()); }
    int32_t GetSourceType() override { return 2; }
    void SetName(const QString& name) override { name_ = name; }
    QString GetName() override { return name_; }
    int32_t GetChildCount() override { return static_cast<int32_t>(pictures_.size()); }

    CKMPicItem* GetPicture(int32_t index) const;
    int32_t IndexOfPicture(const CKMPicItem* picture) const;
    std::vector<CKMPicItem*> GetPictureList() const { return pictures_; }
    void InsertPicture(CKMPicItem* picture, int32_t index);
    void RemovePictureAt(int32_t index);
    bool RemovePicture(CKMPicItem* picture);
    // Puts the picture at `from` at `to`: the slideshow's length, and so the
    // music's trim, stay as they are.
    bool MovePicture(int32_t from, int32_t to);
    // A slideshow is named after its first picture until the user names it:
    // while it bears that name, the name follows whichever picture comes
    // first (inserted, removed or moved there).
    void ClearPictures();
    void SetCurrentIndex(int32_t index);
    void SetCurrentPicture(CKMPicItem* picture);
    int32_t GetCurrentIndex() const { return currentIndex_; }
    void UpdateDuration();
    void SetFrameImage(QString path);
    void SetPreviewFrameImage(QString path);
    QString GetFrameImagePath() const { return frameImagePath_; }
    bool IsBGMusicOn() const { return musicOn_; }
    void SetBGMusicOn(bool on) { musicOn_ = on; }
    CKMMusicPlayItem* GetMusic() { return music_.get(); }
    CKMPicGroupItem* GetTransitionPreview();
    QString GetTimelinePath() const { return timeline_.Path(); }
    void BuildTimeline(bool preview);
    // Takes over another slideshow's pictures and settings (the editor's result).
    void CopyFrom(const CKMPicGroupItem& other);

private:
    void CopySettingsFrom(const CKMPicGroupItem& other);
    QString FirstPictureName() const;
    void FirstPictureChanged(const QString& oldFirst);
    static void ReplaceFile(const QString& from, const QString& to);

    std::vector<CKMPicItem*> pictures_;
    CBaseTime duration_;
    bool musicOn_ = false;
    std::unique_ptr<CKMMusicPlayItem> music_;
    IAVManager* manager_ = nullptr;
    IAVSource* importer_ = nullptr;
    IAVPlaySource* playSource_ = nullptr;
    QString name_;
    CKMItemTempFile thumbnail_{".png"};
    std::unique_ptr<CKMPicGroupItem> transitionPreview_;
    int32_t currentIndex_ = -1;
    CKMItemTempFile timeline_{".seix"};
    QString frameImagePath_;
    CKMItemTempFile frameImageCopy_{".png"};
    int32_t frameWidth_ = 0, frameHeight_ = 0;
    std::unique_ptr<QImage> frameImage_;
    QString previewFrameImagePath_;
    CKMItemTempFile previewFrameImageCopy_{".png"};
};
