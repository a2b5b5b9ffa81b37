// The menu canvas of the menu page.
#pragma once

#include <QString>
#include <QWidget>

// Forward declarations are enough here because the class only stores or passes pointers to these
// types.
class CKMMenuBGFrame;
class CKMMenuContentNode;
class CKMMenuBGMusic;
class CKMMenuButton;
class CKMMenuItem;
class CKMMenuText;
class CKMMenuThumbnail;
class CKMMenuThumbnailButton;
class SonVideoBtn;
class SwitchBtn;
class VKMBGFrameSettingDlg;
class VKMBGMusicSettingDlg;
class VKMCustomThumbnailDlg;

class VKMMenuEditWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMMenuEditWidget(QWidget* parent = nullptr);
    // The three dialogs are only stored and stay null until set; the widget never deletes them.
    void SetBGMusicSettingDlg(VKMBGMusicSettingDlg* dialog) { musicDlg_ = dialog; }
    void SetBGFrameSettingDlg(VKMBGFrameSettingDlg* dialog) { frameDlg_ = dialog; }
    void SetCustomThumbnailDlg(VKMCustomThumbnailDlg* dialog) { thumbnailDlg_ = dialog; }
    void SetMenusEnabled(bool enabled) { menusEnabled_ = enabled; }
    // One picture path is kept for each aspect ratio, 4:3 and 16:9, and each is stored as given.
    void SetNoMenuImage4x3(const QString& path) { noMenu4x3_ = path; }
    void SetNoMenuImage16x9(const QString& path) { noMenu16x9_ = path; }

signals:
    void signal_AddText(CKMMenuItem*);
    void signal_RemoveText(CKMMenuItem*, CKMMenuText*);
    void signal_changeThumbnailButtonBG(CKMMenuThumbnailButton*, SonVideoBtn*);
    void signal_changeSwitchButtonBG(CKMMenuButton*, SwitchBtn*);
    void signal_MenuMusicApplyToAll(CKMMenuBGMusic*);
    void signal_MenuBGFrameApplyToAll(CKMMenuBGFrame*);
    void signal_ThumbnailApplyToAll(CKMMenuThumbnail*);

public slots:
    void slot_SetMenuData(CKMMenuItem*);
    void slot_ContentNodeSeletionChanged(CKMMenuContentNode*);
    void slot_UpdateMenuContent();
    void slot_MenuTextAdded(CKMMenuItem*, CKMMenuText*);
    void slot_EnalbeMenuStateChanged(bool);

private:
    VKMBGMusicSettingDlg* musicDlg_ = nullptr;
    VKMBGFrameSettingDlg* frameDlg_ = nullptr;
    VKMCustomThumbnailDlg* thumbnailDlg_ = nullptr;
    // Starts true, so menus count as enabled until SetMenusEnabled changes it.
    bool menusEnabled_ = true;
    QString noMenu4x3_;
    QString noMenu16x9_;
};
