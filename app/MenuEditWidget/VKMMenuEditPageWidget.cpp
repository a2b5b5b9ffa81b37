/*
 * Lays out the menu edit page: the canvas in a frame above a tab strip of menu templates and
 * button styles, with the structure panel to the right. The button-style tab is present only while
 * the canvas reports a thumbnail or plain button, and is then filled with styles fetched through
 * query signals. Focus entering the side panels or the page itself, or the page hiding, closes the
 * canvas font panel.
 */
#include "VKMMenuEditPageWidget.h"

#include "NamedWidget.h"
#include "VKMButtonStyleWidget.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuStructWidget.h"
#include "VKMMenuStyleWidget.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

VKMMenuEditPageWidget::VKMMenuEditPageWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("VKMMenuEditPageWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    resize(661, 590);
    auto* horizontalLayout = Named(new QHBoxLayout(this), "horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(6, 0, 6, 0);
    auto* verticalLayout = Named(new QVBoxLayout, "verticalLayout");
    verticalLayout->setSpacing(0);
    menuFrame_ = Named(new QFrame(this), "menuFrame");
    menuFrame_->setFrameShape(QFrame::NoFrame);
    menuFrame_->setFrameShadow(QFrame::Plain);
    auto* gridLayout = Named(new QGridLayout(menuFrame_), "gridLayout");
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    wMenuEditor_ = Named(new VKMMenuEditWidget(menuFrame_), "wMenuEditor");
    wMenuEditor_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    gridLayout->addWidget(wMenuEditor_, 0, 0);
    wMenuStyle_ = Named(new QTabWidget(this), "wMenuStyle");
    wMenuStyle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Created without a parent; addTab reparents them into the tab widget.
    tbMenuStyle_ = Named(new VKMMenuStyleWidget(), "tbMenuStyle");
    tbButtonStyle_ = Named(new VKMButtonStyleWidget(), "tbButtonStyle");
    wMenuStyle_->addTab(tbMenuStyle_, QString());
    wMenuStyle_->addTab(tbButtonStyle_, QString());
    wMenuStyle_->setCurrentIndex(1);
    wMenuStructure_ = Named(new VKMMenuStructWidget(this), "wMenuStructure");
    verticalLayout->addWidget(menuFrame_);
    verticalLayout->addWidget(wMenuStyle_);
    horizontalLayout->addLayout(verticalLayout, 1);
    horizontalLayout->addWidget(wMenuStructure_);

    // Every one of these gets the filter, but eventFilter acts only on FocusIn to the structure
    // panel or the tab widget.
    for (QWidget* w : {static_cast<QWidget*>(wMenuEditor_), static_cast<QWidget*>(wMenuStructure_),
                       static_cast<QWidget*>(wMenuStyle_), static_cast<QWidget*>(tbMenuStyle_),
                       static_cast<QWidget*>(tbButtonStyle_)})
        w->installEventFilter(this);
    // Only the canvas takes Tab focus; the others take focus on click, so a click on a panel
    // brings the FocusIn the filter acts on.
    wMenuEditor_->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* w : {static_cast<QWidget*>(wMenuStructure_), static_cast<QWidget*>(wMenuStyle_),
                       static_cast<QWidget*>(tbMenuStyle_), static_cast<QWidget*>(tbButtonStyle_),
                       static_cast<QWidget*>(this)})
        w->setFocusPolicy(Qt::ClickFocus);
    wMenuStyle_->setMaximumHeight(110);

    connect(wMenuEditor_, &VKMMenuEditWidget::signal_EnableBtnStyle, this, &VKMMenuEditPageWidget::slot_EnableBtnStyle);
    // The button-style tab starts out removed; slot_EnableBtnStyle adds it back when a button is
    // reported.
    wMenuStyle_->removeTab(wMenuStyle_->indexOf(tbButtonStyle_));
    wMenuStyle_->setCurrentWidget(tbMenuStyle_);
    connect(tbButtonStyle_, &VKMButtonStyleWidget::signal_changeSwitchBtnStyle, wMenuEditor_,
            &VKMMenuEditWidget::slot_changeSwitchBtnStyle);
    connect(tbButtonStyle_, &VKMButtonStyleWidget::signal_changeThumbnailBtnStyle, wMenuEditor_,
            &VKMMenuEditWidget::slot_changeThumbnailBtnStyle);
    Retranslate();
}

VKMMenuEditPageWidget::~VKMMenuEditPageWidget() = default;

void VKMMenuEditPageWidget::RefreshMenuEdit() { wMenuEditor_->RefreshScene(); }

void VKMMenuEditPageWidget::HideFontPanel() { wMenuEditor_->HideFontPanel(); }

void VKMMenuEditPageWidget::Retranslate()
{
    wMenuStyle_->setTabText(wMenuStyle_->indexOf(tbMenuStyle_), tr("Menu Templates"));
    const int styleTab = wMenuStyle_->indexOf(tbButtonStyle_);
    // The button tab may be absent (index -1). When present, its label is "Frame" if the style
    // widget's mode is 2 and "Button" otherwise.
    if (styleTab >= 0)
        wMenuStyle_->setTabText(styleTab, tbButtonStyle_->GetMode() == 2 ? tr("Frame") : tr("Button"));
}

void VKMMenuEditPageWidget::slot_EnableBtnStyle(e_ButtonClass buttonClass, e_ButtonFunction function)
{
    // Looked up before any change; -1 means the button tab is not in the strip.
    const int styleTab = wMenuStyle_->indexOf(tbButtonStyle_);
    if (buttonClass == e_BtnClassThumbnail) {
        CKMThumbnailBtnStyleList_t styles;
        // Relies on the receiver filling the list during the emit, before the styles are handed to
        // the tab.
        emit signal_queryThumbnailBtnStyleList(styles);
        tbButtonStyle_->SetThumbnailBtnStyles(styles);
        if (styleTab < 0)
            wMenuStyle_->addTab(tbButtonStyle_, tr("Frame"));
        else
            wMenuStyle_->setTabText(styleTab, tr("Frame"));
        wMenuStyle_->setCurrentWidget(tbButtonStyle_);
    } else if (buttonClass == e_BtnClassPlain) {
        CKMSwithBtnStyleList_t styles;
        // Plain buttons get the styles for their function.
        emit signal_querySwitchBtnStyleList(styles, function);
        tbButtonStyle_->SetSwitchBtnStyles(styles);
        if (styleTab < 0)
            wMenuStyle_->addTab(tbButtonStyle_, tr("Button"));
        else
            wMenuStyle_->setTabText(styleTab, tr("Button"));
        wMenuStyle_->setCurrentWidget(tbButtonStyle_);
    } else {
        // Any other class removes the button tab if present and returns to the templates.
        if (styleTab >= 0)
            wMenuStyle_->removeTab(styleTab);
        wMenuStyle_->setCurrentWidget(tbMenuStyle_);
    }
}

bool VKMMenuEditPageWidget::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        Retranslate();
    return QWidget::event(e);
}

bool VKMMenuEditPageWidget::eventFilter(QObject* watched, QEvent* e)
{
    // The event is always passed on; the filter only adds the hiding of the font panel.
    if (e->type() == QEvent::FocusIn && (watched == wMenuStructure_ || watched == wMenuStyle_))
        HideFontPanel();
    return QWidget::eventFilter(watched, e);
}

void VKMMenuEditPageWidget::focusInEvent(QFocusEvent* e)
{
    HideFontPanel();
    QWidget::focusInEvent(e);
}

void VKMMenuEditPageWidget::hideEvent(QHideEvent* e)
{
    // Hiding the page also closes the canvas font panel.
    HideFontPanel();
    QWidget::hideEvent(e);
}
