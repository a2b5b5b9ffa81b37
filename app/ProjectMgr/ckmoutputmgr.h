// CKMOutputMgr: the choices that decide what an output produces, the
// encoding profile prepared for it, and the build of the engine project file.
#pragma once

#include "ckmmenumgr.h"
#include "disc_project.h"
#include "ckmitemtempfile.h"
#include "dravik.h"
#include "cappsetting.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace KalvoBased {
class CHeldFiles;
}
class CKMMenuContentNode;
class CKMMenuItem;
class CKMProjectData;
class CKMTitleItem;
class IProfile;

class CKMOutputMgr : public QObject {
    Q_OBJECT

public:
    explicit CKMOutputMgr(CAppSetting* settings, QObject* parent = nullptr);
    ~CKMOutputMgr() override;

    void SetProjectData(CKMProjectData* project) { project_ = project; }
    void SetAVManager(IAVManager* manager) { manager_ = manager; }
    void SetDiscProject(AVBased::IDiscProject* project) { discProject_ = project; }
    void SetNTSCProfile(IProfile* profile) { ntsc_ = profile; }
    void SetPALProfile(IProfile* profile) { pal_ = profile; }
    void SetMenuMgr(CKMMenuMgr* menus);
    CKMMenuMgr* GetMenuMgr() const { return menus_; }

    void SetISOOutput(bool on) { iso_ = on; }
    bool IsISOOutput() const { return iso_; }
    void SetFolderOutput(bool on) { folder_ = on; }
    bool IsFolderOutput() const { return folder_; }
    void SetDiscOutput(bool on) { disc_ = on; }
    bool IsDiscOutput() const { return disc_; }
    // The disc the estimates measure against (4.7 GB or 8.5 GB): one choice
    // for the estimate strip and the output page.
    void SetDualLayerDisc(bool on) { dualLayer_ = on; }
    bool IsDualLayerDisc() const { return dualLayer_; }
    void SetBurner(const QString& burner) { burner_ = burner; }
    QString GetBurner() const { return burner_; }
    void SetOutputPath(const QString& path) { outputPath_ = path; }
    QString GetOutputPath() const { return outputPath_; }
    void SetDVDLabel(const QString& label) { label_ = label; }
    QString GetDVDLabel() const { return label_; }
    void SetTVStandard(int standard) { tvStandard_ = standard; }
    int GetTVStandard() const { return tvStandard_; }
    void SetAudioChannels(int channels) { channels_ = channels; }
    int GetAudioChannels() const { return channels_; }
    void SetOutputBitrate(int kbps) { bitrate_ = kbps; }
    int GetOutputBitrate() const { return bitrate_; }
    int GetDVDRatio() const { return ratio_; }
    int GetPlaybackStart() const { return playbackStart_; }
    void SetPlaybackStart(int start) { playbackStart_ = start; }
    void SetMenuMode(int mode) { menuMode_ = mode; }
    int GetMenuMode() const { return menuMode_; }
    int GetPlayMode() const { return playMode_; }
    void SetPlayMode(int mode) { playMode_ = mode; }
    int GetOptimizeMode() const { return optimizeMode_; }
    void SetOptimizeMode(int mode) { optimizeMode_ = mode; }
    void SetBurnSpeed(int speed) { burnSpeed_ = speed; }
    int GetBurnSpeed() const { return burnSpeed_; }
    // The files the output reads that are gone, each named once.
    QStringList MissingFiles() const;
    // Holds every file the output reads open in `held` until it goes, so
    // that the output reads each as it is now, whatever is renamed, removed
    // or replaced meanwhile; returns those that cannot be read, with why.
    QStringList HoldNeededFiles(KalvoBased::CHeldFiles* held) const;
    // The texts the output draws that hold characters no installed font has
    // (CKMOutputTexts).
    QStringList UndrawableTexts() const;
    QString GetProjectXmlPath() const { return projectFile_.Path(); }
    QString GetProfileXmlPath() const { return profileFile_.Path(); }
    // 0 folder, 1 ISO, 2 ISO and folder, 3 disc, 4 disc and ISO, 5 disc and
    // folder, 6 all three.
    int GetCreateMode() const;

    // Each listed title's chapter pages against its chapters: one button
    // for each chapter, in order, each naming a chapter the title has.
    // Pages out of step (an edit of the title they have not followed) are
    // made again from the title, the user's page edits kept; throws
    // CBaseException with what the user can do when they still are not.
    void BringChapterPagesInStep();
    // Whether the node's chapter pages stand for its title's chapters as
    // they are now.
    static bool ChapterPagesInStep(CKMMenuContentNode* node);

    // Writes the engine project file. Throws CBaseException with the reason;
    // after a failure no project file is left.
    void BuildProject();

    // The audio bitrate the profile gets for a base rate and an output rate.
    static int AudioBitrateFor(int baseKbps, int outputKbps);
    static int SnapAudioBitrate(int kbps);
    // A button's corners on the disc picture: right and bottom exclusive,
    // rows scaled from the page height hp to the picture height hd.
    static void DiscButtonCorners(const QRect& r, int hd, int hp, uint16_t corners[4]);

public slots:
    void slot_DVDRatioChanged(DVDFrameRatio ratio) { ratio_ = ratio; }

private:
    void LoadSettings();
    void SaveSettings();
    void PrepareProfile();
    void DoBuild();
    // Refuses a menu whose buttons reach past the picture, naming them.
    void CheckMenuGeometry(int menuMode) const;
    QString WrapExactSeek(const QString& seix);
    void BuildTitlePGC(CKMTitleItem* title, AVBased::ISetDiscTitle* target);
    int TitlePageOf(CKMTitleItem* title) const;
    void BuildMenuPGC(CKMMenuItem* page, AVBased::ISetDiscMenu* menu, int pageKind, int index, CKMTitleItem* owner);

    CAppSetting* settings_;
    CKMProjectData* project_ = nullptr;
    CKMMenuMgr* menus_ = nullptr;
    CKMItemTempFile projectFile_{".xml"};
    AVBased::IDiscProject* discProject_ = nullptr;
    QString outputPath_;
    bool iso_ = true;
    bool folder_ = true;
    bool disc_ = true;
    bool dualLayer_ = false;
    QString label_;
    CKMItemTempFile profileFile_{".xml"};
    QString burner_;
    int menuMode_ = 0;
    int playMode_ = 0;
    int optimizeMode_ = 0;
    int maxTasks_ = 1;
    int cores_ = 1;
    int burnSpeed_ = 2;
    int playbackStart_ = 0;
    int tvStandard_ = 0;
    int channels_ = 2;
    IProfile* ntsc_ = nullptr;
    IProfile* pal_ = nullptr;
    int ratio_ = 0;
    int bitrate_ = 5000;
    IAVManager* manager_ = nullptr;
    std::vector<std::unique_ptr<CKMItemTempFile>> buildFiles_;
};
