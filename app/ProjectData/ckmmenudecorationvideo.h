// CKMMenuDecorationVideo: a video that decorates a menu page.
#pragma once

#include "ckmmenuvisibleelem.h"
#include "cbasetime.h"

#include <QString>

// The constructor fixes the element type to KM_ELEM_DECORATION_VIDEO, and that type is what lets
// AddOverlay cast to this class. AddOverlay then takes the video path as the overlay source and
// copies the second path into the record's extraPath1.
class CKMMenuDecorationVideo : public CKMMenuVisibleElem {
public:
    CKMMenuDecorationVideo() : CKMMenuVisibleElem(KM_ELEM_DECORATION_VIDEO) {}
    void SetVideoLength(const CBaseTime& t) { length_ = t; }
    CBaseTime GetVideoLength() const { return length_; }
    void SetVideoPath(const QString& path) { video_ = path; }
    QString GetVideoPath() const { return video_; }
    void SetSecondPath(const QString& path) { second_ = path; }
    QString GetSecondPath() const { return second_; }
    void SetThirdPath(const QString& path) { third_ = path; }
    QString GetThirdPath() const { return third_; }

private:
    CBaseTime length_;
    QString video_;
    QString second_;
    QString third_;
};
