// CKMMenuMgr: the DVD's menu pages (main menu, title pages, each listed
// title's chapter pages, remark menu), kept in step with the titles and
// rebuilt from the current template.
#pragma once

#include "ckmmenuitem.h"
#include "ckmmenupageedits.h"
#include "ckmmenutext.h"
#include "dvdpattern.h"
#include "cbasetime.h"
#include "dravik.h"
#include "cappsetting.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class CKMMenuBGFrame;
class CKMMenuBGMusic;
class CKMMenuButton;
class CKMMenuPageBuilder;
class CKMMenuStyleMgr;
class CKMMenuThumbnail;
class CKMMenuThumbnailButton;
class CKMProjectData;
class CKMTitleItem;

enum DVDFrameRatio { DVD_RATIO_4_3 = 0, DVD_RATIO_16_9 = 1 };
Q_DECLARE_METATYPE(DVDFrameRatio)
Q_DECLARE_METATYPE(CKMMenuItem*)
Q_DECLARE_METATYPE(CKMMenuText*)

class CKMMenuMgr : public QObject {
    Q_OBJECT

public:
    enum DataChangeType { NameChanged = 0, ContentRebuilt = 1 };
    Q_ENUM(DataChangeType)

    explicit CKMMenuMgr(QObject* parent = nullptr);
    ~CKMMenuMgr() override;

    void SetMenuStyleMgr(CKMMenuStyleMgr* styles);
    void SetProjectData(CKMProjectData* project) { project_ = project; }
    void SetAVManager(IAVManager* manager) { manager_ = manager; }
    void SetSettings(CAppSetting* settings) { settings_ = settings; }
    void InitFromSettings();

    DVDFrameRatio GetDVDRatio() const { return ratio_; }
    bool IsMenuDisabled() const { return disabled_; }
    bool IsChapterPageEnabled() const { return chapterPages_; }
    // While an output runs, the project it was given names the pages' files,
    // which go with their pages: chapter changes (the chapter pictures made
    // after an import) wait until the output has ended.
    void HoldPages();
    void ReleasePages();
    bool IsRemarkMenuEnabled() const { return remarkEnabled_; }
    CKMMenuItem* GetMainMenu() const { return main_.get(); }
    CKMMenuItem* GetRemarkMenu() const { return remark_.get(); }
    std::vector<CKMMenuItem*> GetTitlePages() const;
    CKMMenuItem* GetTitlePageAt(int32_t index) const;
    CKMMenuItem* FindTitlePageByTitleName(const QString& name) const;
    CKMMenuItem* FindPageOfContentNode(const QString& name) const;
    CKMMenuContentNode* FindContentNodeByName(const QString& name) const;
    CKMMenuItem* FindParentTitlePage(const CKMMenuItem* chapterPage) const;
    CBaseTime GetMenuDuration() const;

    // For the page builder.
    DVDPatternInfo* GetPattern() const { return pattern_; }
    IAVManager* GetAVManager() const { return manager_; }
    std::vector<CKMTitleItem*> ListedTitles() const;
    // The pages an output puts on the disc, menuMode as the engine takes it
    // (0 no menus, 1 without chapter pages, 2 with them): the main page,
    // the title pages, their chapter pages and the remark page.
    std::vector<CKMMenuItem*> OutputPages(int menuMode) const;
    const QString& PageTypeName(int32_t type) const { return typeNames_[type & 3]; }
    // Pages needed for n entries with first-page and following-page capacities.
    static int32_t PagesFor(int32_t n, int32_t first, int32_t following);
    // Makes the chapter pages of every node standing for the title again
    // from its chapters as they are, the user's page edits kept.
    void RemakeChapterPages(const CKMTitleItem* title);

signals:
    // Emitted before any page is freed or made again. A receiver that reads
    // the pages on a thread of its own stops reading before it returns, so
    // connect it directly; the signals after the change tell it to take them
    // anew.
    void signal_PagesAboutToChange();
    void signal_MenuStyleChanged();
    void signal_MenuDataChanged(CKMMenuItem* page, CKMMenuMgr::DataChangeType type);
    void signal_MenusContentChanged();
    void signal_AllMenuCleared();
    void signal_TitleMenuCountChanged();
    void signal_EnableInstructionMenuStateChanged(bool on);
    void signal_MenuTextAdded(CKMMenuItem* page, CKMMenuText* text);
    void signal_MenuDurationChanged(CBaseTime duration);
    void signal_EnalbeMenuStateChanged(bool enabled);
    void signal_DVDRatioChanged(DVDFrameRatio ratio);

public slots:
    void slot_TitleAdded(QString name);
    void slot_TitleNameChanged(QString oldName, QString newName);
    void slot_TitleRemoved(QString name);
    void slot_TitlesRemoved();
    void slot_AllTitleCleared();
    void slot_TitleContentChanged(QString name);
    void slot_TitleChapterChanged(QString name);
    void slot_TitlesOrderChanged();
    void slot_MenuStyleChanged();
    void slot_ChangeDVDRatio(DVDFrameRatio ratio);
    void slot_setEnableMenus(bool on);
    void slot_changeThumbnailButtonBG(CKMMenuThumbnailButton* button, SonVideoBtn* style);
    void slot_changeSwitchButtonBG(CKMMenuButton* button, SwitchBtn* style);
    void slot_EnableChapterPage(bool on);
    void slot_EnableInstrunctionPage(bool on);
    void slot_AddText(CKMMenuItem* page);
    void slot_RemoveText(CKMMenuItem* page, CKMMenuText* text);
    void slot_QueryMenuDuration(CBaseTime& duration);
    void slot_queryEnableMenuState(bool& enabled);
    void slot_MenuMusicApplyToAll(CKMMenuBGMusic* music);
    void slot_MenuBGFrameApplyToAll(CKMMenuBGFrame* frame);
    void slot_ThumbnailApplyToAll(CKMMenuThumbnail* thumbnail);
    // The title whose timeline is at `timelinePath` made anew composed at
    // the disc's shape, as the disc shows it, for a window that plays it.
    void slot_ComposeTitleOf(const QString& timelinePath);

private:
    void EmitDuration();
    void RebuildAll();
    // Brings the title-page series in step with the listed titles; returns
    // true when pages were added or deleted.
    bool SyncTitlePages(std::vector<CKMMenuItem*>* refilled = nullptr);
    // Without edits carried from elsewhere the series keeps its own pages' edits.
    void BuildChapterSeries(CKMMenuContentNode* node, const CKMMenuPageEdits* carried = nullptr);
    // The edits of the page's nodes from that one on, kept by title while
    // the title pages are brought in step.
    void CarryNodes(CKMMenuItem* page, int32_t from);
    const CKMMenuPageEdits* CarriedFor(CKMTitleItem* title) const;
    void FinishSeries(std::vector<CKMMenuItem*>& pages, const char* prefix);
    void RefreshMainMenu();
    void DeleteTitlePages();
    std::vector<CKMMenuItem*> PagesForApplyToAll() const;

    IAVManager* manager_ = nullptr;
    DVDFrameRatio ratio_ = DVD_RATIO_4_3;
    bool disabled_ = false;
    bool chapterPages_ = true;
    CKMProjectData* project_ = nullptr;
    CKMMenuStyleMgr* styles_ = nullptr;
    std::unique_ptr<CKMMenuItem> main_;
    std::vector<CKMMenuItem*> titlePages_;
    std::unique_ptr<CKMMenuItem> remark_;
    bool remarkEnabled_ = false;
    bool held_ = false;
    QStringList heldChapterChanges_;
    QString typeNames_[4];
    DVDPatternInfo* pattern_ = nullptr;
    CAppSetting* settings_ = nullptr;
    std::unique_ptr<CKMMenuPageBuilder> builder_;
    // By title and the name its node had: a title deleted before the sync
    // leaves only its address, which a new title may have taken.
    struct Carried {
        const CKMTitleItem* title;
        QString name;
        CKMMenuPageEdits edits;
    };
    std::vector<Carried> carried_;

    friend class CKMMenuPageBuilder;
};
