/*
 * Builds a title bar row of icon, title, a spacer and six tool buttons, and drives the widget it
 * was created in (window_) from those buttons. Maximize is emulated: the toggle stores the
 * window's geometry, resizes and moves it onto the primary screen's available area and swaps the
 * Maximize button for Restore. Restore and a left double click run the same toggle, which puts the
 * stored geometry back. signal_isMaximize reports each change, Help and Preference clicks are only
 * forwarded as signals, and tooltips are set again on every language change.
 */
#include "VBaseTitleBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

namespace {
// Every caption button is 16 px high and never takes keyboard focus, so clicking one leaves the
// focus where it was.
QToolButton* MakeButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(16);
    b->setMaximumHeight(16);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}
} // namespace

// The parent is also the window the buttons act on, so it must not be null: isMaximized and every
// slot dereference window_.
VBaseTitleBar::VBaseTitleBar(QWidget* parent) : QWidget(parent), window_(parent)
{
    auto* layout = new QHBoxLayout(this);
    // Empty flags keep the bar an ordinary child widget rather than a window of its own.
    setWindowFlags(Qt::WindowFlags());

    icon_ = new QToolButton(this);
    icon_->setObjectName("icon");
    icon_->setFocusPolicy(Qt::NoFocus);
    icon_->setAutoRaise(true);
    title_ = new QLabel(this);
    title_->setObjectName("title");
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    title_->resize(title_->width(), 17);
    // Placeholder text until setTitle replaces it.
    title_->setText("Windows Title");
    title_->setFocusPolicy(Qt::NoFocus);

    btnMinimize_ = MakeButton(this, "minimizeButton");
    btnMaximize_ = MakeButton(this, "maximizeButton");
    btnClose_ = MakeButton(this, "closeButton");
    btnRestore_ = MakeButton(this, "restoreButton");
    btnHelp_ = MakeButton(this, "helpButton");
    btnPreference_ = MakeButton(this, "preferenceButton");

    connect(btnMinimize_, &QToolButton::clicked, this, &VBaseTitleBar::on_btnMinimize_clicked);
    connect(btnMaximize_, &QToolButton::clicked, this, &VBaseTitleBar::on_btnMaximize_clicked);
    // Restore shares the toggle slot, which chooses its direction from maximized_ and not from
    // which button was clicked.
    connect(btnRestore_, &QToolButton::clicked, this, &VBaseTitleBar::on_btnMaximize_clicked);
    connect(btnClose_, &QToolButton::clicked, this, &VBaseTitleBar::on_btnClose_clicked);
    connect(btnHelp_, &QToolButton::clicked, this, &VBaseTitleBar::signal_btnHelp_clicked);
    connect(btnPreference_, &QToolButton::clicked, this, &VBaseTitleBar::signal_preference_clicked);

    // Must come after the buttons exist, since it dereferences each of them.
    retranslateUi();

    layout->addWidget(icon_);
    layout->addWidget(title_);
    layout->addItem(new QSpacerItem(119, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(btnHelp_);
    layout->addWidget(btnPreference_);
    layout->addWidget(btnMinimize_);
    layout->addWidget(btnMaximize_);
    layout->addWidget(btnRestore_);
    layout->addWidget(btnClose_);
    btnHelp_->hide();
    btnPreference_->hide();
    // Restore is shown only while maximized_ is true; Help and Preference stay hidden until
    // someone shows them.
    btnRestore_->hide();
    layout->setSpacing(0);
    layout->setContentsMargins(5, 0, 5, 0);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContentsMargins(0, 0, 0, 0);
    setFixedHeight(26);
    // Style sheets paint a plain QWidget subclass only with this set.
    setAttribute(Qt::WA_StyledBackground, true);
}

void VBaseTitleBar::setTitle(const QString& text) { title_->setText(text); }

void VBaseTitleBar::setIcon(const QIcon& icon) { icon_->setIcon(icon); }

// A minimized window never counts as maximized, even while maximized_ is still set.
bool VBaseTitleBar::isMaximized() const { return !window_->isMinimized() && maximized_; }

void VBaseTitleBar::retranslateUi()
{
    btnMinimize_->setToolTip(tr("Minimize"));
    btnClose_->setToolTip(tr("Close"));
    btnMaximize_->setToolTip(tr("Maximize"));
    btnRestore_->setToolTip(tr("Restore"));
    btnHelp_->setToolTip(tr("Help"));
    btnPreference_->setToolTip(tr("Preference"));
}

void VBaseTitleBar::on_btnClose_clicked() { window_->close(); }

void VBaseTitleBar::on_btnMinimize_clicked()
{
    // A modal skinned dialog tells its parent through its change event
    // (VBaseDialog::changeEvent), so every road to the minimized state,
    // window manager included, takes the parent along.
    window_->showMinimized();
}

void VBaseTitleBar::fillAvailableArea()
{
    // Always the primary screen, not the window's own; without any screen the window keeps its
    // present geometry and only the buttons and the signal change.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : window_->geometry();
    window_->resize(area.size());
    window_->move(area.topLeft());
    maximized_ = true;
    btnMaximize_->hide();
    btnRestore_->show();
    emit signal_isMaximize(true);
}

// Unlike the toggle, this does not store the present geometry first, so a later Restore returns to
// whatever the toggle last stored.
void VBaseTitleBar::maximizeWindow() { fillAvailableArea(); }

void VBaseTitleBar::on_btnMaximize_clicked()
{
    // With both Maximize and Restore hidden, the toggle, double click included, does nothing;
    // isVisibleTo(this) checks against the bar, so this holds before the window is shown.
    if (!btnMaximize_->isVisibleTo(this) && !btnRestore_->isVisibleTo(this))
        return;
    // A minimized window is first shown normally, so the resize acts on a visible window.
    if (window_->isMinimized())
        window_->showNormal();
    if (maximized_) {
        window_->resize(normalGeometry_.size());
        window_->move(normalGeometry_.topLeft());
        maximized_ = false;
        btnMaximize_->show();
        btnRestore_->hide();
        emit signal_isMaximize(false);
        return;
    }
    // Stored before filling the screen so that the next toggle can restore it.
    normalGeometry_ = window_->geometry();
    fillAvailableArea();
}

void VBaseTitleBar::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        on_btnMaximize_clicked();
    // The event still reaches QWidget after the toggle.
    QWidget::mouseDoubleClickEvent(e);
}

bool VBaseTitleBar::event(QEvent* e)
{
    // Tooltips are translated again before the base class handles the event.
    if (e->type() == QEvent::LanguageChange)
        retranslateUi();
    return QWidget::event(e);
}
