// CKMMenuThumbnail: a window on a menu page that shows a title or chapter
// (its picture or its video) inside a frame picture.
#pragma once

#include "ckmmenuvisibleelem.h"
#include "cbasetime.h"
#include "ckmitemtempfile.h"

#include <QImage>
#include <QString>

class CKMMenuThumbnail : public CKMMenuVisibleElem {
public:
    // Where the picture lies inside the element, as fractions of its size.
    struct Adjustment {
        QString path;
        double x = 0.0;
        double y = 0.0;
        double w = 1.0;
        double h = 1.0;
    };

    CKMMenuThumbnail() : CKMMenuVisibleElem(KM_ELEM_THUMBNAIL) {}

    virtual void SetClipStart(const CBaseTime& t);     // slot 7
    virtual CBaseTime GetClipStart() const { return clipStart_; }   // slot 8
    virtual void SetClipEnd(const CBaseTime& t);       // slot 9
    virtual CBaseTime GetClipEnd() const { return clipEnd_; }       // slot 10
    virtual CBaseTime GetClipLength() const { return clipLength_; } // slot 11
    void ResetToDefault() override;

    void SetPicturePath(const QString& path) { picture_ = path; }
    QString GetPicturePath() const { return picture_; }
    void SetVideoPath(const QString& path) { video_ = path; }
    QString GetVideoPath() const { return video_; }
    void SetSourceKind(int32_t kind) { kind_ = kind; }
    int32_t GetSourceKind() const { return kind_; }
    void SetTitleText(const QString& text) { title_ = text; }
    QString GetTitleText() const { return title_; }
    void SetFlag(bool on) { flag_ = on; }
    void SetFramePath(const QString& path) { frame_ = path; }
    QString GetFramePath() const { return frame_; }
    void SetVideoTime(const CBaseTime& t) { videoTime_ = t; }
    CBaseTime GetVideoTime() const { return videoTime_; }
    void SetAdjustment(const Adjustment& a) { adjustment_ = a; }
    Adjustment GetAdjustment() const { return adjustment_; }
    // The frame picture path with the picture area: "path?fx=…&fy=…&fw=…&fh=…".
    QString GetAdjustmentText() const;
    QString GetImagePath() const { return own_.Path(); }
    // Kind 4 shows its own picture, every other kind its video.
    QString GetCurrentPicture() const { return kind_ == 4 ? own_.Path() : video_; }
    // A picture fitted, keeping its shape, on black of the title's frame
    // (`frame`): what a title shows, so what a thumbnail's area is made for.
    static QImage InTitleFrame(const QImage& picture, const QSize& frame);
    // Darkens a picture whose file cannot be read and lays a band across its
    // lower part naming what is wrong (`word`); the upper part still shows
    // which one it is.
    static void MarkUnreadable(QImage* picture, const QString& word);
    void SaveSettings();
    void CopySettingsFrom(const CKMMenuThumbnail* other);
    CKMMenuThumbnail* Clone() const;
    // Makes this element a copy of another (rectangle, frame, texts, saved
    // defaults and settings); Clone and the dialogs' preview copies use it.
    void CopyElementFrom(const CKMMenuThumbnail* other);

private:
    struct Settings {
        QString picture;
        QString video;
        int32_t kind = 0;
        CBaseTime videoTime, clipStart, clipEnd, clipLength;
    };
    void Take(const Settings& s);
    Settings Current() const;

    Adjustment adjustment_;
    bool flag_ = false;
    QString frame_;
    QString title_;
    QString picture_;
    QString video_;
    int32_t kind_ = 0;
    CBaseTime videoTime_;
    CBaseTime clipStart_;
    CBaseTime clipEnd_;
    CBaseTime clipLength_;
    Settings saved_;
    CKMItemTempFile own_{".png"};
};
