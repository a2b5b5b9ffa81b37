// CKMMusicPlayItem: the background music of a slideshow: one audio file,
// the part of it that plays, the length it has to cover, volume, fades and
// repeat, its own ".seix" timeline and a preview play source.
#pragma once

#include "cbasetime.h"
#include "ckmitemtempfile.h"
#include "dravik.h"
#include "ikmplaysourceitem.h"

#include <QString>

class CKMMusicPlayItem : public IKMPlaySourceItem {
public:
    CKMMusicPlayItem();
    CKMMusicPlayItem(const CKMMusicPlayItem&) = delete;
    // Copies every setting; the timeline file and the outside objects stay
    // the target's.
    CKMMusicPlayItem& operator=(const CKMMusicPlayItem& other);

    QString GetThumbnailPath() override { return QString(); }
    uint32_t GetHeight() override { return 0; }
    uint32_t GetWidth() override { return 0; }
    uint32_t GetDisplayHeight() override { return 0; }
    uint32_t GetDisplayWidth() override { return 0; }
    void* QueryInterface(const char*) override { return nullptr; }
    CBaseTime* GetDuration() override { return &length_; }
    IAVPlaySource* GetPlaySource() override { return playSource_; }
    void ReleasePlaySource() override;
    bool IsPlaySourceDirty() override { return true; }
    bool OpenPlaySource() override;
    void SetAVManager(IAVManager* manager) override { manager_ = manager; }

    virtual ~CKMMusicPlayItem();
    virtual void Destroy() { delete this; }
    virtual bool OpenSource();
    virtual void CloseSource();

    // True when the file was taken; a failure keeps the previous music.
    bool SetFile(QString path);
    // Why SetFile refused its file, for the user, from the pending error:
    // empty when no reason is known.
    static QString RefusalReason();
    QString GetFilePath() const { return filePath_; }
    void SetVolume(double volume) { volume_ = volume; }
    double GetVolume() const { return volume_; }
    bool GetFadeIn() const { return fadeIn_; }
    void SetFadeIn(bool on);
    bool GetFadeOut() const { return fadeOut_; }
    void SetFadeOut(bool on);
    bool GetAutoRepeat() const { return autoRepeat_; }
    void SetAutoRepeat(bool on) { autoRepeat_ = on; }
    CBaseTime* GetStartTime() { return &trimStart_; }
    CBaseTime* GetEndTime() { return &trimEnd_; }
    // The user's trim. One shorter than the slideshow is the user's own
    // length: a shorter slideshow cuts it, a longer one never stretches it
    // past that length. One that covers the slideshow goes on covering it.
    void SetStartTime(CBaseTime t);
    void SetEndTime(CBaseTime t);
    CBaseTime GetTrimmedLength() const { return trimEnd_ - trimStart_; }
    void SetPlayLength(CBaseTime t);
    CBaseTime GetPlayLength() const { return playLength_; }
    QString GetTimelinePath() const { return timeline_.Path(); }
    void BuildTimeline();

private:
    void LimitTrimToPlayLength();
    void TakeChosenLength();
    IAVSource* OpenImporter(const QString& path, int line);

    CKMItemTempFile timeline_{".seix"};
    QString filePath_;
    CBaseTime length_;
    CBaseTime trimStart_;
    CBaseTime trimEnd_;
    CBaseTime playLength_;
    // The trim length the user chose short of the slideshow; 0 while the
    // trim follows the slideshow.
    CBaseTime chosenLength_;
    CBaseTime minTrim_ = 1.0;
    double volume_ = 1.0;
    bool fadeIn_ = false, fadeOut_ = false, autoRepeat_ = false;
    IAVManager* manager_ = nullptr;
    IAVSource* importer_ = nullptr;
    IAVPlaySource* playSource_ = nullptr;
    uint32_t sampleRate_ = 0, channels_ = 0;
    bool dirty_ = false;
    int32_t movieId_ = -1;
    int32_t audioStreamId_ = -1;
};
