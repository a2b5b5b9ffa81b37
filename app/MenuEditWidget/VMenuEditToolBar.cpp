/*
 * Builds a fixed 30 by 100 column of five skinned tool buttons. Four of the button clicks become
 * signals directly, and the ratio button's toggle becomes signal_SwitchRatio. While the bar is
 * shown, a 100 ms timer asks the owner through four query signals whether each button may be used;
 * each query fills a bool by reference, and the timer stops on hide, so a hidden bar asks nothing.
 * The ratio button is wired by object name through connectSlotsByName, so every button needs its
 * object name before that call. Tool tips are set at construction and again on each language
 * change.
 */
#include "VMenuEditToolBar.h"

#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Each state's picture is a resource path built from the glyph: for example, "ratio" gives
// :/menutool-ratio-hover.png for the active unchecked state. The checked picture serves both the
// normal and active checked states.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& glyph)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    // Clicking a tool does not take keyboard focus from whichever widget holds it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    // The skin renders each glyph in its states; a missing skin leaves the
    // button without a picture but still usable through its tool tip.
    QIcon icon;
    icon.addFile(QString(":/menutool-%1-normal.png").arg(glyph), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QString(":/menutool-%1-hover.png").arg(glyph), QSize(), QIcon::Active, QIcon::Off);
    icon.addFile(QString(":/menutool-%1-disabled.png").arg(glyph), QSize(), QIcon::Disabled, QIcon::Off);
    icon.addFile(QString(":/menutool-%1-checked.png").arg(glyph), QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(QString(":/menutool-%1-checked.png").arg(glyph), QSize(), QIcon::Active, QIcon::On);
    button->setIcon(icon);
    return button;
}
} // namespace

VMenuEditToolBar::VMenuEditToolBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName("VMenuEditToolBar");
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(1);
    verticalLayout->setContentsMargins(1, 1, 1, 1);
    btnCustomizeBG = MakeButton(this, "btnCustomizeBG", "background");
    btnAddText = MakeButton(this, "btnAddText", "text");
    btnCustomizeBGMusic = MakeButton(this, "btnCustomizeBGMusic", "music");
    btnCustomizeThumbnail = MakeButton(this, "btnCustomizeThumbnail", "thumbnail");
    btnSwitchRatio = MakeButton(this, "btnSwitchRatio", "ratio");
    btnSwitchRatio->setCheckable(true);
    for (QToolButton* b : {btnCustomizeBG, btnAddText, btnCustomizeBGMusic, btnCustomizeThumbnail, btnSwitchRatio})
        verticalLayout->addWidget(b);
    setFixedSize(30, 100);
    // Must come after the object names are set: it links btnSwitchRatio's clicked(bool) to
    // on_btnSwitchRatio_clicked.
    QMetaObject::connectSlotsByName(this);

    connect(btnAddText, &QToolButton::clicked, this, &VMenuEditToolBar::signal_AddText);
    connect(btnCustomizeBGMusic, &QToolButton::clicked, this, &VMenuEditToolBar::signal_EditBGMusic);
    connect(btnCustomizeBG, &QToolButton::clicked, this, &VMenuEditToolBar::signal_EditBGFrame);
    connect(btnCustomizeThumbnail, &QToolButton::clicked, this, &VMenuEditToolBar::signal_CustomizeThumbnail);
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &VMenuEditToolBar::slot_timer_trigger);
    RetranslateUi();
}

void VMenuEditToolBar::RetranslateUi()
{
    btnCustomizeBG->setToolTip(tr("Customize background"));
    btnAddText->setToolTip(tr("Add text"));
    btnCustomizeBGMusic->setToolTip(tr("Customize background music"));
    btnCustomizeThumbnail->setToolTip(tr("Customize thumbnail"));
    btnSwitchRatio->setToolTip(tr("Switch Screen ratio"));
}

void VMenuEditToolBar::SetRatio(DVDFrameRatio ratio)
{
    ratio_ = ratio;
    // setChecked does not emit clicked, so this reaches neither on_btnSwitchRatio_clicked nor
    // signal_SwitchRatio. Storing ratio_ first keeps the next click's comparison correct.
    btnSwitchRatio->setChecked(ratio == DVD_RATIO_16_9);
}

void VMenuEditToolBar::on_btnSwitchRatio_clicked(bool checked)
{
    const DVDFrameRatio ratio = checked ? DVD_RATIO_16_9 : DVD_RATIO_4_3;
    // A click that lands on the ratio already held announces nothing.
    if (ratio == ratio_)
        return;
    ratio_ = ratio;
    emit signal_SwitchRatio(ratio);
}

void VMenuEditToolBar::slot_timer_trigger()
{
    // Each answer starts false, so a query signal that no slot sets leaves its button disabled.
    bool enable = false;
    emit signal_queryEnableAddText(enable);
    btnAddText->setEnabled(enable);
    enable = false;
    emit signal_queryEnableBGMusic(enable);
    btnCustomizeBGMusic->setEnabled(enable);
    enable = false;
    emit signal_queryEnableBGFrame(enable);
    btnCustomizeBG->setEnabled(enable);
    enable = false;
    emit signal_queryEnableCustomBGThumbnail(enable);
    btnCustomizeThumbnail->setEnabled(enable);
}

bool VMenuEditToolBar::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        RetranslateUi();
    return QFrame::event(e);
}

void VMenuEditToolBar::showEvent(QShowEvent* e)
{
    // Polling runs only while the bar is visible; start restarts the timer if it is already
    // running.
    timer_->start(100);
    QFrame::showEvent(e);
}

void VMenuEditToolBar::hideEvent(QHideEvent* e)
{
    timer_->stop();
    QFrame::hideEvent(e);
}
