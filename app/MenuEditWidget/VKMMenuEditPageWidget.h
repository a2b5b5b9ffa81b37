// The menu step of the main window: the canvas with the template gallery
// and the button style table below it, and the structure tree beside. It
// wires its children, shows the style tab only while a button whose look
// may change is selected, and hides the canvas's font panel when the focus
// goes elsewhere.
#pragma once

#include "KMMenuEditTypes.h"
#include "VKMButtonStyleWidget.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuStructWidget.h"
#include "VKMMenuStyleWidget.h"
#include "ckmmenustylemgr.h"

#include <QWidget>

class QFrame;
class QTabWidget;

class VKMMenuEditPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMMenuEditPageWidget(QWidget* parent = nullptr);
    ~VKMMenuEditPageWidget() override;

    VKMMenuStructWidget* GetMenuStructWidget() const { return wMenuStructure_; }
    VKMMenuEditWidget* GetMenuEditWidget() const { return wMenuEditor_; }
    VKMMenuStyleWidget* GetMenuStyleWidget() const { return tbMenuStyle_; }
    VKMButtonStyleWidget* GetButtonStyleWidget() const { return tbButtonStyle_; }
    QTabWidget* GetStyleTabs() const { return wMenuStyle_; }
    // Redraws the canvas; called whenever the menu step is shown.
    void RefreshMenuEdit();

signals:
    void signal_querySwitchBtnStyleList(CKMSwithBtnStyleList_t&, e_ButtonFunction);
    void signal_queryThumbnailBtnStyleList(CKMThumbnailBtnStyleList_t&);

public slots:
    void slot_EnableBtnStyle(e_ButtonClass buttonClass, e_ButtonFunction function);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Retranslate();
    void HideFontPanel();

    QFrame* menuFrame_;
    VKMMenuEditWidget* wMenuEditor_;
    QTabWidget* wMenuStyle_;
    VKMMenuStyleWidget* tbMenuStyle_;
    VKMButtonStyleWidget* tbButtonStyle_;
    VKMMenuStructWidget* wMenuStructure_;
};
