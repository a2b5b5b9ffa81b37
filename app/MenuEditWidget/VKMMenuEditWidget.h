// The menu canvas: one menu page shown on a graphics scene in DVD picture
// pixels (720 x 540, or 720 x 404 for 16:9), its elements moved, resized,
// typed and restyled by the user and written back into the page's element
// objects; adding or removing elements, styles and ratio go to the menu
// manager by signal. Holds the floating font panel and the tool bar.
#pragma once

#include "KMMenuEditTypes.h"
#include "ckmmenumgr.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class CKMMenuBGFrame;
class CKMMenuContentNode;
class CKMMenuBGMusic;
class CKMMenuButton;
class CKMMenuItem;
class CKMMenuText;
class CKMMenuThumbnail;
class CKMMenuThumbnailButton;
class CKMMenuVisibleElem;
class QGraphicsItem;
class QGraphicsView;
class VKMBGFrameSettingDlg;
class VKMBGMusicSettingDlg;
class VKMCustomThumbnailDlg;
class VKMFontDlg;
class VKMMenuBGItem;
class VKMMenuEditScene;
class VKMMenuPicItem;
class VKMMenuTextItem;
class VMenuEditToolBar;

class VKMMenuEditWidget : public QFrame {
    Q_OBJECT
public:
    // Item data key 1 marks the explanation text of the "No Menu" view.
    static constexpr int kNoMenuTextKey = 1;

    explicit VKMMenuEditWidget(QWidget* parent = nullptr);
    ~VKMMenuEditWidget() override;

    void SetBGMusicSettingDlg(VKMBGMusicSettingDlg* dialog) { musicDlg_ = dialog; }
    void SetBGFrameSettingDlg(VKMBGFrameSettingDlg* dialog);
    void SetCustomThumbnailDlg(VKMCustomThumbnailDlg* dialog) { thumbnailDlg_ = dialog; }
    void SetDVDRatio(DVDFrameRatio ratio);
    void SetMenusEnabled(bool enabled) { menusEnabled_ = enabled; }
    void SetNoMenuImage4x3(const QString& path) { noMenu4x3_ = path; }
    void SetNoMenuImage16x9(const QString& path) { noMenu16x9_ = path; }

    // The page scene when menus are on and a page is set, else "No Menu".
    void RefreshScene();
    void HideFontPanel();

    // Scene building; public so the page and tests can drive them.
    void BuildScene();
    void ShowNoMenuScene();
    void FitView();

    CKMMenuItem* GetCurrentMenu() const { return page_; }
    DVDFrameRatio GetDVDRatio() const { return ratio_; }
    bool IsMenusEnabled() const { return menusEnabled_; }
    QGraphicsView* GetView() const { return view_; }
    VKMMenuEditScene* GetScene() const { return scene_; }
    VKMMenuBGItem* GetBGItem() const { return bgItem_; }
    VKMFontDlg* GetFontPanel() const { return fontDlg_; }
    VMenuEditToolBar* GetToolBar() const { return toolBar_; }
    VKMBGMusicSettingDlg* GetBGMusicSettingDlg() const { return musicDlg_; }
    VKMBGFrameSettingDlg* GetBGFrameSettingDlg() const { return frameDlg_; }
    VKMCustomThumbnailDlg* GetCustomThumbnailDlg() const { return thumbnailDlg_; }
    // The scene items that show an element (a text button has two).
    QList<QGraphicsItem*> ItemsOfElement(const CKMMenuVisibleElem* element) const;
    VKMMenuPicItem* FindPicItem(const CKMMenuVisibleElem* element) const;
    VKMMenuTextItem* FindTextItem(const CKMMenuVisibleElem* element) const;
    // Puts the pictures that show an element at its rectangle again (a
    // rule or a frame the page moved).
    void ShowRect(const CKMMenuVisibleElem* element);
    // The one selected item, or null with none or several.
    QGraphicsItem* SelectedItem() const;
    // Where the font panel goes beside a text item, in canvas coordinates:
    // right of it, below, above or left of it, wherever it fits whole.
    QPoint GetFontPanelPos(VKMMenuTextItem* item) const;
    // A text item's bounding box in canvas coordinates.
    QRect TextBoxOnCanvas(VKMMenuTextItem* item) const;
    // Moves the shown panel off the item when the item has grown under it.
    void FollowTextChange(VKMMenuTextItem* item);

    // The canvas side of the three dialogs: what an accepted dialog's edited
    // setting does to the page and the scene. The dialog slots load and run
    // the dialogs and then call these.
    void ApplyBGMusic(CKMMenuBGMusic* edited, bool applyToAll);
    void ApplyBGFrame(CKMMenuBGFrame* edited, bool applyToAll);
    void ApplyThumbnail(CKMMenuThumbnail* edited, bool applyToAll);
    // The selected thumbnail, or a selected thumbnail button's own one.
    CKMMenuThumbnail* SelectedThumbnail() const;

signals:
    void signal_EditFocusIn();
    // Before a window plays the title whose timeline is at `timelinePath`.
    void signal_ComposeTitleOf(const QString& timelinePath);
    void signal_AddText(CKMMenuItem* page);
    void signal_RemoveText(CKMMenuItem* page, CKMMenuText* text);
    void signal_ChangeDVDRatio(DVDFrameRatio ratio);
    void signal_EnableBtnStyle(e_ButtonClass buttonClass, e_ButtonFunction function);
    void signal_changeThumbnailButtonBG(CKMMenuThumbnailButton* button, SonVideoBtn* style);
    void signal_changeSwitchButtonBG(CKMMenuButton* button, SwitchBtn* style);
    void signal_MenuMusicApplyToAll(CKMMenuBGMusic* music);
    void signal_MenuBGFrameApplyToAll(CKMMenuBGFrame* frame);
    void signal_ThumbnailApplyToAll(CKMMenuThumbnail* thumbnail);

public slots:
    // Driving the scene.
    void slot_SetMenuData(CKMMenuItem* page);
    void slot_UpdateMenuContent();
    void slot_ContentNodeSeletionChanged(CKMMenuContentNode* node);
    void slot_EnalbeMenuStateChanged(bool enabled);
    void slot_queryDVDFrameRatio(bool& wide);

    // Editing.
    void slot_scene_selectionChanged();
    void slot_ItemMoved();
    void slot_ItemDragResized(QRectF rect, QPointF position);
    void slot_AddText();
    void slot_MenuTextAdded(CKMMenuItem* page, CKMMenuText* text);
    void slot_TextItem_contentsChanged();
    void slot_RemoveTextItem();
    void slot_ShowFontDialog(bool show);
    void slot_font_changed(QString family);
    void slot_bold_changed(bool on);
    void slot_Italic_changed(bool on);
    void slot_Underline_changed(bool on);
    void slot_Strikeout_changed(bool on);
    void slot_FontSizeChanged(int size);
    void slot_TextColorChanged(QColor colour);
    void slot_resetDefaultFont();
    void slot_applyFontToAll();
    void slot_changeSwitchBtnStyle(SwitchBtn* style);
    void slot_changeThumbnailBtnStyle(SonVideoBtn* style);
    void slot_EditBGMusic();
    void slot_EditBGFrame();
    void slot_CustomizeThumbnail();
    void slot_queryEnableAddText(bool& enable);
    void slot_queryEnableBGMusic(bool& enable);
    void slot_queryEnableBGFrame(bool& enable);
    void slot_queryEnableCustomBGThumbnail(bool& enable);
    void slot_ChangeDVDRatio(DVDFrameRatio ratio);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ConnectToolBar();
    void ConnectFontDlg();
    void ClearScene();
    void AddElementItem(CKMMenuVisibleElem* element);
    VKMMenuPicItem* AddPicItem(VKMMenuPicItem* item, CKMMenuVisibleElem* element);
    VKMMenuTextItem* AddTextItem(VKMMenuTextItem* item, CKMMenuVisibleElem* element);
    void SetupThumbnailArea(VKMMenuPicItem* item, CKMMenuVisibleElem* element);
    void SetSceneSize(int height);
    void RetranslateNoMenuText();
    void ApplyTextFont(VKMMenuTextItem* item, const CKMMenuText* text);
    void ApplyFontToAllTexts(const CKMMenuText* source);
    VKMMenuTextItem* SelectedTextItem() const;
    VKMMenuPicItem* SelectedPicItem() const;
    // The top-left point that keeps a rectangle of that size on the page.
    QPoint KeepOnPage(const QPoint& topLeft, const QSize& size) const;

    CKMMenuItem* page_ = nullptr;
    QGraphicsView* view_ = nullptr;
    VKMMenuEditScene* scene_ = nullptr;
    VKMMenuBGItem* bgItem_ = nullptr;
    VKMFontDlg* fontDlg_ = nullptr;
    VMenuEditToolBar* toolBar_ = nullptr;
    QRectF sceneRect_{0, 0, 720, 540};
    VKMBGMusicSettingDlg* musicDlg_ = nullptr;
    VKMBGFrameSettingDlg* frameDlg_ = nullptr;
    VKMCustomThumbnailDlg* thumbnailDlg_ = nullptr;
    DVDFrameRatio ratio_ = DVD_RATIO_4_3;
    QString noMenu4x3_;
    QString noMenu16x9_;
    bool menusEnabled_ = true;
};
