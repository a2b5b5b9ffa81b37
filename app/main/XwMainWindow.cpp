/*
 * Builds and runs a frameless top-level window whose own title bar carries the logo, the product
 * name and six buttons, with the main widget below it. The window's position, size and maximized
 * flag live in the shared settings object. resizeEvent, dragging in eventFilter and maximize
 * record them; showMainWindow and revertWindowSize read them back, clamped by visibleSize and
 * visiblePosition. Maximizing is done by hand: the window is moved and resized to the primary
 * screen's free area, and the maximize and restore buttons are swapped. The Help menu is filled
 * partly here and partly by the main widget.
 */
#include "XwMainWindow.h"

#include "NamedWidget.h"
#include "cappsetting.h"
#include "KMMainWindow.h"
#include "XwAboutDialog.h"
#include "KMOpenAddress.h"
#include "VOpenFailedBox.h"
#include "utility.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A borderless frame with zero line width, so only the style sheet draws it.
QFrame* PlainFrame(QWidget* parent, const char* name)
{
    QFrame* f = Named(new QFrame(parent), name);
    f->setFrameShape(QFrame::NoFrame);
    f->setLineWidth(0);
    return f;
}

// Names a layout and strips its spacing and margins, so the nested title-bar frames sit flush.
template <typename L>
L* Flat(L* layout, const char* name)
{
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}


// Replaces the application's whole style sheet with the file's text; a file that cannot be opened
// leaves an empty sheet, which drops the current styling.
void ApplyStyleSheet(const QString& path)
{
    QFile file(path);
    QString css;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        css = QString::fromUtf8(file.readAll());
    qApp->setStyleSheet(css);
}
} // namespace

XwMainWindow::XwMainWindow(QWidget* parent, Qt::WindowFlags)
    : QMainWindow(parent, Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint),
      settings_(CAppSetting::instance())
{
    setupUi();
    connect(helpButton_, &QPushButton::clicked, this, &XwMainWindow::on_help_pushButton_clicked);

    // Only one of maximize and restore shows at a time; the window starts unmaximized, so restore
    // is hidden.
    revertButton_->hide();
    iconLabel_->setPixmap(QIcon(settings_->getSkinDir(false) + "logo.ico").pixmap(28, 28));
    // Presses and moves on the title frame reach eventFilter, which drags the frameless window.
    titleFrame_->installEventFilter(this);
    connect(closeButton_, &QPushButton::clicked, this, &XwMainWindow::onClose);
    connect(minimizeButton_, &QPushButton::clicked, this, &XwMainWindow::minimize);
    connect(maximizeButton_, &QPushButton::clicked, this, qOverload<>(&XwMainWindow::maximize));
    connect(revertButton_, &QPushButton::clicked, this, &XwMainWindow::revertWindowSize);
    menuBarFrame_->hide();

    helpMenu_ = new QMenu(tr("Help"), this);
    helpMenu_->addSeparator();
    QAction* update = helpMenu_->addAction(tr("Check Update"));
    update->setObjectName("actCheckUpdate");
    update->setVisible(!settings_->getProductURL().trimmed().isEmpty()); // no address, no entry
    connect(update, &QAction::triggered, this, &XwMainWindow::on_actionUpdate_triggered);
    // The main widget adds its own help entries between the update entry and the log entry.
    widgetMain_->createHelpMenu(helpMenu_);
    helpMenu_->addSeparator();
    connect(helpMenu_->addAction(tr("Open Log")), &QAction::triggered, this,
            &XwMainWindow::on_actionOpenLogDir_triggerd);
    helpMenu_->addSeparator();
    connect(helpMenu_->addAction(tr("About")), &QAction::triggered, this, &XwMainWindow::on_actionAbout_triggered);

    settingButton_->hide();
    widgetMain_->createFileMenu(settingButton_, nullptr);
    framePage_->hide();
    // restoring=true keeps the saved windowPoint instead of overwriting it with the position of a
    // window not yet placed.
    if (settings_->maximization)
        maximize(true);
}

XwMainWindow::~XwMainWindow() = default;

void XwMainWindow::setupUi()
{
    setObjectName("XwMainWindow");
    resize(807, 473);
    auto* central = Named(new QWidget(this), "centralWidget");
    auto* column = Flat(new QVBoxLayout(central), "verticalLayout");

    QFrame* windowTitle = PlainFrame(central, "windowTitle_frame");
    auto* titleRow = Flat(new QHBoxLayout(windowTitle), "horizontalLayout_3");
    titleFrame_ = PlainFrame(windowTitle, "title_frame");
    auto* titleInner = Flat(new QHBoxLayout(titleFrame_), "horizontalLayout_8");
    iconLabel_ = Named(new QLabel(titleFrame_), "icon_label");
    iconLabel_->setFixedSize(28, 28);
    titleLabel_ = Named(new QLabel(titleFrame_), "title_label");
    // The title bar, the task bar and the window switcher name the product.
    const QString product = settings_->productName.isEmpty() ? QStringLiteral("dvdstudio") : settings_->productName;
    setWindowTitle(product);
    titleLabel_->setText(product);
    titleInner->addWidget(iconLabel_);
    titleInner->addWidget(titleLabel_);
    titleInner->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QFrame* buttonFrame = PlainFrame(windowTitle, "button_frame");
    auto* buttonRow = Flat(new QHBoxLayout(buttonFrame), "horizontalLayout");
    // One table drives the six title buttons: each is created left to right, named for the style
    // sheet, given a tip and stored through its pointer into the matching member. QT_TR_NOOP only
    // marks the tips; tr() translates them here.
    struct {
        QPushButton** slot;
        const char* name;
        const char* tip;
    } buttons[] = {{&settingButton_, "setting_pushButton", QT_TR_NOOP("Settings")},
                   {&helpButton_, "help_pushButton", QT_TR_NOOP("Help")},
                   {&minimizeButton_, "minimize_pushButton", QT_TR_NOOP("Minimize")},
                   {&revertButton_, "revert_pushButton", QT_TR_NOOP("Restore")},
                   {&maximizeButton_, "maximize_pushButton", QT_TR_NOOP("Maximize")},
                   {&closeButton_, "close_pushButton", QT_TR_NOOP("Close")}};
    for (auto& b : buttons) {
        QPushButton* button = Named(new QPushButton(buttonFrame), b.name);
        button->setToolTip(tr(b.tip));
        // A click on a title button does not take focus from the main widget.
        button->setFocusPolicy(Qt::NoFocus);
        buttonRow->addWidget(button);
        *b.slot = button;
    }
    // Stretch 1 gives the title frame all spare width, which pushes the button frame to the right
    // edge.
    titleRow->addWidget(titleFrame_, 1);
    titleRow->addWidget(buttonFrame);

    menuBarFrame_ = PlainFrame(central, "menuBar_frame");
    framePage_ = PlainFrame(central, "framePage");
    auto* pageRow = Flat(new QHBoxLayout(framePage_), "horizontalLayout_5");
    pageRow->addWidget(Named(new QLabel("Logo", framePage_), "label_3"));
    for (const char* name : {"btnPage1", "btnPage2", "btnPage3"})
        pageRow->addWidget(Named(new QToolButton(framePage_), name));

    QFrame* frameMain = PlainFrame(central, "frameMain");
    auto* mainColumn = Flat(new QVBoxLayout(frameMain), "verticalLayout_2");
    widgetMain_ = new KMMainWindow(frameMain);
    widgetMain_->setObjectName("widgetMain");
    mainColumn->addWidget(widgetMain_);

    column->addWidget(windowTitle);
    column->addWidget(menuBarFrame_);
    column->addWidget(framePage_);
    column->addWidget(frameMain, 1);
    setCentralWidget(central);
}

QPushButton* XwMainWindow::button(const char* objectName) const
{
    // Finds a title button by the object name set in setupUi, for example "close_pushButton"; null
    // when no button has that name.
    return findChild<QPushButton*>(QLatin1String(objectName));
}

QPoint XwMainWindow::visiblePosition(const QPoint& saved, const QSize& size)
{
    // A title bar that lands on no screen (a monitor unplugged since) could
    // never be grabbed again: such a window goes back onto the primary one.
    const QRect title(saved, QSize(qMax(1, size.width()), 34));
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(title))
            return saved;
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry().topLeft() : QPoint(0, 0);
}

QSize XwMainWindow::visibleSize(const QSize& saved)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    // The default size stays allowed on a smaller screen.
    const QSize screen = primary ? primary->availableGeometry().size() : QSize();
    // Example: a 1280x720 free area gives a limit of 1280x720, so a saved 2000x1500 becomes
    // 1280x720. An 800x600 area is expanded to 874x600, so the default 874x585 still fits. With no
    // primary screen the invalid QSize expands to 874x585.
    return saved.boundedTo(screen.expandedTo(QSize(874, 585)));
}

void XwMainWindow::showMainWindow()
{
    // An invalid saved size, for example one never stored, falls back to the 874x585 default.
    const QSize size = visibleSize(settings_->windowSize.isValid() ? settings_->windowSize : QSize(874, 585));
    if (!settings_->maximization)
        resize(size);
    // (0, 0) counts as no saved position and leaves placement to the window system.
    if (settings_->windowPoint != QPoint(0, 0) && !settings_->maximization)
        move(visiblePosition(settings_->windowPoint, size));
    show();
}

void XwMainWindow::minimize() { setWindowState(Qt::WindowMinimized); }

void XwMainWindow::maximize() { maximize(false); }

void XwMainWindow::maximize(bool restoring)
{
    if (!restoring)
        settings_->windowPoint = pos();
    // Set before the resize below, so resizeEvent does not record the full-screen size as the
    // normal size.
    settings_->maximization = true;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : geometry();
    move(area.topLeft());
    resize(area.size());
    maximizeButton_->hide();
    revertButton_->show();
}

void XwMainWindow::revertWindowSize()
{
    // Cleared first, so resizeEvent records the restored size again.
    settings_->maximization = false;
    move(settings_->windowPoint);
    resize(visibleSize(settings_->windowSize));
    maximizeButton_->show();
    revertButton_->hide();
}

void XwMainWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (!settings_->maximization)
        settings_->windowSize = size();
}

bool XwMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A maximized window does not move by drag.
    if ((watched == titleFrame_ || watched == framePage_) && !settings_->maximization) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            // The press point, in screen coordinates, anchors the drag.
            if (e->button() == Qt::LeftButton)
                dragPosition_ = e->globalPos();
        } else if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            // Each move shifts the window by the pointer's travel since the last event and moves
            // the anchor on, so the pointer keeps its place on the title bar. Example: anchor
            // (500, 300), pointer now at (510, 295), window at (100, 80): the window moves to
            // (110, 75).
            if ((e->buttons() & Qt::LeftButton) && e->globalPos() != dragPosition_) {
                const QPoint target = pos() + e->globalPos() - dragPosition_;
                move(target);
                dragPosition_ = e->globalPos();
                // The new position goes straight into the settings, for revertWindowSize and the
                // next start.
                settings_->windowPoint = target;
            }
        }
    }
    // The event is handed on, so the frame still receives the press and the move.
    return QMainWindow::eventFilter(watched, event);
}

void XwMainWindow::keyPressEvent(QKeyEvent* e)
{
    // F12 reloads the skin sheet from the skin folder, so an edited skin.css shows without a
    // restart.
    if (e->key() == Qt::Key_F12)
        ApplyStyleSheet(settings_->getSkinDir(false) + "skin.css");
    QMainWindow::keyPressEvent(e);
}

void XwMainWindow::onClose()
{
    close();
    // close() runs first; the quit comes from a 10 ms timer, once control is back in the event
    // loop.
    QTimer::singleShot(10, qApp, &QCoreApplication::quit);
}

void XwMainWindow::on_help_pushButton_clicked()
{
    // The menu opens just below the help button, 5 pixels in from its left edge; exec blocks until
    // the menu closes.
    helpMenu_->exec(helpButton_->mapToGlobal(QPoint(5, helpButton_->height())));
}

void XwMainWindow::on_actionUpdate_triggered() { KMOpenAddress(settings_->getProductURL()); }

void XwMainWindow::on_actionHelp_triggered() { KMOpenAddress(settings_->helpURL); }

void XwMainWindow::on_actionOpenLogDir_triggerd()
{
    // When the log folder cannot be opened, a box names the folder.
    if (!OpenPathInExplorer(settings_->getLogDir(), QString()))
        VShowOpenFailed(this, settings_->getLogDir());
}

void XwMainWindow::on_actionAbout_triggered()
{
    XwAboutDialog about(this);
    about.exec();
}
