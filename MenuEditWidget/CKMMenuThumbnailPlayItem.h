// CKMMenuThumbnailPlayItem: a copy of a title thumbnail seen as a
// play-source item, for the thumbnail dialog's preview and trimming. It
// can be deleted through the element.
#pragma once

#include "ckmmenuthumbnail.h"
#include "ikmplaysourceitem.h"

class IAVSource;

class CKMMenuThumbnailPlayItem : public IKMPlaySourceItem, public CKMMenuThumbnail {
public:
    explicit CKMMenuThumbnailPlayItem(const CKMMenuThumbnail& thumbnail);
    ~CKMMenuThumbnailPlayItem() override;

    // IKMPlaySourceItem
    QString GetThumbnailPath() override { return GetPicturePath(); }
    uint32_t GetHeight() override { return static_cast<uint32_t>(height_); }
    uint32_t GetWidth() override { return static_cast<uint32_t>(width_); }
    uint32_t GetDisplayHeight() override { return GetHeight(); }
    uint32_t GetDisplayWidth() override { return GetWidth(); }
    void* QueryInterface(const char*) override { return nullptr; }
    CBaseTime* GetDuration() override { return &length_; }
    IAVPlaySource* GetPlaySource() override { return playSource_; }
    void ReleasePlaySource() override;
    bool IsPlaySourceDirty() override { return true; }
    bool OpenPlaySource() override;
    void SetAVManager(IAVManager* manager) override { manager_ = manager; }

    void SetClipStart(const CBaseTime& t) override;
    void SetClipEnd(const CBaseTime& t) override;

    void SetMaxLength(const CBaseTime& t);
    CBaseTime GetMaxLength() const { return maxLength_; }
    void ClampToMaxLength();
    // Opens the video path once; false (reported) when it cannot be played.
    bool OpenSource();
    // 0 nothing opened, 1 video, 2 picture, 3 edit timeline.
    int32_t GetMediaKind() const { return mediaKind_; }

private:
    void StoreClip(const CBaseTime& start, const CBaseTime& end);

    CBaseTime maxLength_ = 0.0;
    const CBaseTime minLength_ = 1.0;
    IAVManager* manager_ = nullptr;
    IAVSource* source_ = nullptr;
    IAVPlaySource* playSource_ = nullptr;
    int32_t mediaKind_ = 0;
    int32_t movieId_ = -1;
    int32_t streamId_ = -1;
    int32_t height_ = 0;
    int32_t width_ = 0;
    CBaseTime length_;
};
