/*
 * Copies, trims and snapshots a menu page's background music settings. The private Values struct
 * carries the fields that SaveCopy stores and RestoreSaved puts back.
 */
#include "ckmmenubgmusic.h"

#include <QFile>

CKMMenuBGMusic::CKMMenuBGMusic() = default;

// Takes the other's snapshot and then assigns every other field; the timeline member is built
// fresh, so each copy owns its own timeline file.
CKMMenuBGMusic::CKMMenuBGMusic(const CKMMenuBGMusic& o) : saved_(o.saved_)
{
    *this = o;
}

// Assignment leaves this object's timeline file and its saved snapshot as they are.
CKMMenuBGMusic& CKMMenuBGMusic::operator=(const CKMMenuBGMusic& o)
{
    if (this == &o)
        return *this;
    path_ = o.path_;
    manager_ = o.manager_;
    enabled_ = o.enabled_;
    duration_ = o.duration_;
    start_ = o.start_;
    end_ = o.end_;
    fourth_ = o.fourth_;
    volume_ = o.volume_;
    fadeIn_ = o.fadeIn_;
    fadeOut_ = o.fadeOut_;
    loop_ = o.loop_;
    return *this;
}

void CKMMenuBGMusic::SetFilePath(const QString& path)
{
    if (path.isEmpty() || QFile::exists(path))
        path_ = path;
}

void CKMMenuBGMusic::SetStartTime(const CBaseTime& t)
{
    start_ = t;
    // Duration is recomputed as end minus start on every change: start 5 and end 30 give 25.
    duration_ = end_ - start_;
}

void CKMMenuBGMusic::SetEndTime(const CBaseTime& t)
{
    end_ = t;
    duration_ = end_ - start_;
}

CKMMenuBGMusic::Values CKMMenuBGMusic::Current() const
{
    // The fourth time, the manager and the timeline are not part of the snapshot.
    return Values{path_, enabled_, duration_, start_, end_, volume_, fadeIn_, fadeOut_, loop_};
}

void CKMMenuBGMusic::Take(const Values& v)
{
    path_ = v.path;
    enabled_ = v.enabled;
    duration_ = v.duration;
    start_ = v.start;
    end_ = v.end;
    volume_ = v.volume;
    fadeIn_ = v.fadeIn;
    fadeOut_ = v.fadeOut;
    loop_ = v.loop;
}

void CKMMenuBGMusic::SaveCopy()
{
    saved_ = Current();
}

void CKMMenuBGMusic::RestoreSaved()
{
    Take(saved_);
}
