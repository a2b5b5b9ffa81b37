// CKMMenuBGMusic: a menu page's background music: file, trim, volume, fades
// and loop, with a saved copy for cancelling the editor's dialog.
#pragma once

#include "cbasetime.h"
#include "ckmitemtempfile.h"
#include "dravik.h"

#include <QString>

// Copies share the manager pointer, which is never released here, and each copy makes its own
// timeline file.
class CKMMenuBGMusic {
public:
    CKMMenuBGMusic();
    CKMMenuBGMusic(const CKMMenuBGMusic& other);
    CKMMenuBGMusic& operator=(const CKMMenuBGMusic& other);
    ~CKMMenuBGMusic() = default;
    // Returns a new heap object that the caller owns and must delete.
    CKMMenuBGMusic* Clone() const { return new CKMMenuBGMusic(*this); }

    // An empty path clears; a path to a missing file is ignored.
    void SetFilePath(const QString& path);
    QString GetFilePath() const { return path_; }
    void SetAVManager(IAVManager* manager) { manager_ = manager; }
    void SetStartTime(const CBaseTime& t);
    CBaseTime GetStartTime() const { return start_; }
    // Setting the start or the end recomputes the duration from both, so after setting both, in
    // either order, the duration is their difference.
    void SetEndTime(const CBaseTime& t);
    CBaseTime GetEndTime() const { return end_; }
    CBaseTime GetDuration() const { return duration_; }
    // Starts at 30 and has no setter; only copying or assignment changes it.
    CBaseTime GetFourthTime() const { return fourth_; }
    void SetEnabled(bool on) { enabled_ = on; }
    bool IsEnabled() const { return enabled_; }
    void SetVolume(double v) { volume_ = v; }
    double GetVolume() const { return volume_; }
    void SetFadeIn(bool on) { fadeIn_ = on; }
    bool IsFadeIn() const { return fadeIn_; }
    void SetFadeOut(bool on) { fadeOut_ = on; }
    bool IsFadeOut() const { return fadeOut_; }
    void SetLoop(bool on) { loop_ = on; }
    bool IsLoop() const { return loop_; }
    QString GetTimelinePath() const { return timeline_.Path(); }
    // Keeps one snapshot only: a second SaveCopy overwrites the first.
    void SaveCopy();
    void RestoreSaved();

private:
    // Its defaults equal the fields' own defaults, so RestoreSaved before any SaveCopy gives back
    // the values a new object starts with.
    struct Values {
        QString path;
        bool enabled = false;
        CBaseTime duration{30.0};
        CBaseTime start;
        CBaseTime end{30.0};
        double volume = 1.0;
        bool fadeIn = true;
        bool fadeOut = true;
        bool loop = true;
    };
    Values Current() const;
    void Take(const Values& v);

    // Every constructor makes a fresh file, the copy constructor included, and assignment never
    // touches it, so no two objects share a timeline file.
    CKMItemTempFile timeline_{".seix"};
    QString path_;
    IAVManager* manager_ = nullptr;
    bool enabled_ = false;
    CBaseTime duration_{30.0};
    CBaseTime start_;
    CBaseTime end_{30.0};
    CBaseTime fourth_{30.0};
    double volume_ = 1.0;
    bool fadeIn_ = true;
    bool fadeOut_ = true;
    bool loop_ = true;
    // Copied by the copy constructor but not by assignment.
    Values saved_;
};
