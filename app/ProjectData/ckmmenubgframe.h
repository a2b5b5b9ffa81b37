// CKMMenuBGFrame: a menu page's background: a template picture or video, the
// video of a title, or a custom picture or video timeline of its own.
#pragma once

#include "cbasetime.h"
#include "ckmitemtempfile.h"

#include <QString>

class CKMMenuBGFrame {
public:
    CKMMenuBGFrame();
    CKMMenuBGFrame(const CKMMenuBGFrame& other);
    CKMMenuBGFrame& operator=(const CKMMenuBGFrame&) = delete;
    ~CKMMenuBGFrame();
    CKMMenuBGFrame* Clone() const { return new CKMMenuBGFrame(*this); }

    virtual void SetSourcePath(const QString& path) { source_ = path; }
    virtual void SetClipStart(const CBaseTime& t);
    virtual CBaseTime GetClipStart() const { return clipStart_; }
    virtual void SetClipEnd(const CBaseTime& t);
    virtual CBaseTime GetClipEnd() const { return clipEnd_; }
    virtual CBaseTime GetClipLength() const { return clipLength_; }

    // Copies another background's setting; refuses a background that is not
    // editable. Reports to the exception service and never throws.
    void SetBGInfo(const CKMMenuBGFrame* other);
    // Kind 1: the timeline; kinds 2, 3: the picture; otherwise the source.
    QString GetSourcePath() const;
    QString GetRawSourcePath() const { return source_; }
    QString GetSeixPath() const { return timeline_.Path(); }
    void SaveCopy();
    void SaveSourceCopy() { savedSource_ = source_; }
    void RestoreSaved();

    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    int32_t GetMediaType() const { return mediaType_; }
    void SetMediaType(int32_t type) { mediaType_ = type; }
    bool IsEditable() const { return editable_; }
    void SetEditable(bool editable) { editable_ = editable; }
    void SetSecondPath(const QString& path) { second_ = path; }
    QString GetSecondPath() const { return second_; }
    void SetImagePath(const QString& path) { image_ = path; }
    QString GetImagePath() const { return image_; }
    void SetVideoLength(const CBaseTime& t) { videoLength_ = t; }
    CBaseTime GetVideoLength() const { return videoLength_; }
    QString GetPicturePath() const { return picture_.Path(); }
    QString GetStillPicturePath() const { return still_.Path(); }

private:
    void UpdateLength() { clipLength_ = clipEnd_ - clipStart_; }

    int32_t kind_ = 0;
    int32_t mediaType_ = 1;
    QString source_;
    QString second_;
    QString image_;
    bool editable_ = false;
    CBaseTime videoLength_;
    CBaseTime clipStart_;
    CBaseTime clipEnd_;
    CBaseTime clipLength_;
    QString savedSource_;
    QString savedSecond_;
    QString savedImage_;
    CBaseTime savedTimes_[4];
    CKMItemTempFile timeline_{".seix"};
    CKMItemTempFile picture_{".png"};
    CKMItemTempFile still_{".png"};
};
