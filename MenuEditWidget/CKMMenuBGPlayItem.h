// CKMMenuBGPlayItem: a copy of a page background seen as a play-source item,
// so that the frame player can preview it and the background dialog can
// trim it. The page's own background is never touched.
#pragma once

#include "ckmmenubgframe.h"
#include "ikmplaysourceitem.h"

class IAVSource;

class CKMMenuBGPlayItem : public IKMPlaySourceItem, public CKMMenuBGFrame {
public:
    explicit CKMMenuBGPlayItem(const CKMMenuBGFrame& frame);
    CKMMenuBGPlayItem(const CKMMenuBGPlayItem&) = delete;
    CKMMenuBGPlayItem& operator=(const CKMMenuBGPlayItem&) = delete;
    virtual ~CKMMenuBGPlayItem();

    // IKMPlaySourceItem
    QString GetThumbnailPath() override { return GetImagePath(); }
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

    // CKMMenuBGFrame: the clip stays 1 s to the maximum long, inside the media.
    void SetClipStart(const CBaseTime& t) override;
    void SetClipEnd(const CBaseTime& t) override;

    void SetMaxLength(const CBaseTime& t);
    CBaseTime GetMaxLength() const { return maxLength_; }
    void ClampToMaxLength();
    // Opens the source path once; false (reported) when it cannot be played.
    bool OpenSource();
    // 0 nothing opened, 1 video, 2 picture.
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
