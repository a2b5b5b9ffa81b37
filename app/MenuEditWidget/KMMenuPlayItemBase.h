// KMMenuPlayItemBase: a copy of a menu element (a page background or a title
// thumbnail) seen as a play-source item, so that the frame player can
// preview it and the element's dialog can trim it. The element the copy was
// made from is never touched. Each element type says where its media lives,
// where its media length is kept and how its media is opened.
#pragma once

#include "cbasetime.h"
#include "ikmplaysourceitem.h"

#include <QString>

#include <cstdint>

class IAVSource;

template <class Element>
class KMMenuPlayItemBase : public IKMPlaySourceItem, public Element {
public:
    KMMenuPlayItemBase(const KMMenuPlayItemBase&) = delete;
    KMMenuPlayItemBase& operator=(const KMMenuPlayItemBase&) = delete;
    virtual ~KMMenuPlayItemBase();

    // IKMPlaySourceItem
    uint32_t GetHeight() override { return static_cast<uint32_t>(height_); }
    uint32_t GetWidth() override { return static_cast<uint32_t>(width_); }
    // The size the media is shown at: its pixels' shape applied.
    uint32_t GetDisplayHeight() override { return displayHeight_; }
    uint32_t GetDisplayWidth() override { return displayWidth_; }
    // The width of one of the media's pixels over its height.
    double GetPixelAspect() const { return pixelAspect_; }
    void* QueryInterface(const char*) override { return nullptr; }
    CBaseTime* GetDuration() override { return &length_; }
    IAVPlaySource* GetPlaySource() override { return playSource_; }
    void ReleasePlaySource() override;
    bool IsPlaySourceDirty() override { return true; }
    bool OpenPlaySource() override;
    void SetAVManager(IAVManager* manager) override { manager_ = manager; }

    // The element's clip stays 1 s to the maximum long, inside the media.
    void SetClipStart(const CBaseTime& t) override;
    void SetClipEnd(const CBaseTime& t) override;

    void SetMaxLength(const CBaseTime& t);
    CBaseTime GetMaxLength() const { return maxLength_; }
    void ClampToMaxLength();
    // Opens the element's media path once; false (reported) when it cannot
    // be played.
    bool OpenSource();
    // 0 nothing opened, 1 video, 2 picture, 3 edit timeline.
    int32_t GetMediaKind() const { return mediaKind_; }
    // The shape (width over height) a composed title's timeline is shown at:
    // it is made at the disc's frame size, whose pixels the disc shows at
    // 4:3 or 16:9, and its record knows nothing of that. 0 leaves a
    // timeline's pixels square. Taken at the next open.
    void SetComposedTitleShape(double shape) { composedTitleShape_ = shape; }

protected:
    KMMenuPlayItemBase() = default;
    // Copy-constructs the element part, for elements that can be copied so.
    template <class Source>
    explicit KMMenuPlayItemBase(const Source& element) : Element(element)
    {
    }

    // Starts from the media length the element remembers.
    void SetMediaLength(const CBaseTime& t) { length_ = t; }

private:
    // Per-element hooks.
    virtual QString MediaPath() const = 0;
    virtual void StoreMediaLength(const CBaseTime& t) = 0;
    // Tells the media opener whether the path may be an edit timeline.
    virtual bool MayBeTimeline() const = 0;
    // Names the adaptor in error reports.
    virtual const char* ErrorSource() const = 0;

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
    uint32_t displayHeight_ = 0;
    uint32_t displayWidth_ = 0;
    double pixelAspect_ = 1.0;
    double composedTitleShape_ = 0;
    CBaseTime length_;
};

// The member definitions live in KMMenuPlayItemBase.cpp, instantiated there
// for each element type.
