/*
 * A frameless dialog made of a custom title bar above a client area, with a frameless handler
 * doing the moving and resizing. updateMask and setShape cut the window to a rounded shape and
 * derive a one-pixel outline region, which paintEvent fills with the outline colour.
 * keepOffTheEdge masks the title bar and client wherever they would cover that outline, and the
 * event filter reapplies this whenever either one moves or resizes. Margins set on the dialog are
 * moved onto the client box in event(), and a modal dialog passes minimizing and restoring on to
 * its parent through two signals.
 */
#include "VBaseDialog.h"

#include "VBaseTitleBar.h"
#include "VFramelessHandler.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

// Out-of-class definition of the static constexpr member, which C++ before 17 needs if the member
// is bound by reference.
constexpr Qt::WindowFlags VBaseDialog::kDialogFlags;

VBaseDialog::VBaseDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setFocusPolicy(Qt::ClickFocus);
    handler_ = new VFramelessHandler(this);
    mainLayout_ = new QVBoxLayout;
    client_ = new QWidget(this);
    client_->setObjectName("clientArea");
    titleBar_ = new VBaseTitleBar(this);
    mainLayout_->addWidget(titleBar_);
    clientBox_ = new QVBoxLayout;
    clientBox_->setSpacing(0);
    clientBox_->setContentsMargins(0, 0, 0, 0);
    clientBox_->addWidget(client_, 0);
    mainLayout_->addLayout(clientBox_, 0);
    mainLayout_->setMargin(0);
    mainLayout_->setSpacing(0);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    setLayout(mainLayout_);
    // The children never cover the edge, wherever the layout puts them.
    titleBar_->installEventFilter(this);
    client_->installEventFilter(this);
    // The dialog starts frameless, drawn with its own title bar; setDialogHidden(true) switches to
    // the system frame.
    nativeFrame_ = false;
    // The room between the edge and the client's widgets; the title bar
    // meets the outline (see event()).
    setContentsMargins(5, 3, 5, 5);
    // While the title bar reports maximized, moving and resizing are off; once it is restored,
    // both come back on.
    connect(titleBar_, &VBaseTitleBar::signal_isMaximize, this, &VBaseDialog::slot_isMaximize);
    // The program's icon until a dialog sets its own.
    titleBar_->setIcon(QApplication::windowIcon());
}

void VBaseDialog::setWindowIcon(const QIcon& icon)
{
    QDialog::setWindowIcon(icon);
    // The title bar draws its own icon, so it is kept in step.
    titleBar_->setIcon(icon);
}

void VBaseDialog::setWindowTitle(const QString& text)
{
    titleBar_->setTitle(text);
    QDialog::setWindowTitle(text);
}

void VBaseDialog::setClientLayout(QLayout* layout) { client_->setLayout(layout); }

void VBaseDialog::setDialogHidden(bool on)
{
    // nativeFrame_ records which mode is active, so a repeated call does nothing.
    if (on == nativeFrame_)
        return;
    nativeFrame_ = on;
    const bool wasVisible = isVisible();
    Qt::WindowFlags flags = windowFlags();
    if (on) {
        for (Qt::WindowType f : {Qt::FramelessWindowHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                 Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            flags ^= f;
        setWindowFlags(flags);
        titleBar_->hide();
        // With the system frame there is no custom shape or outline; outline_ is emptied first, so
        // keepOffTheEdge clears the children's masks.
        clearMask();
        outline_ = QRegion();
        keepOffTheEdge(titleBar_);
        keepOffTheEdge(client_);
        update();
    } else {
        setWindowFlags(flags | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
        titleBar_->show();
        // Back to frameless, the rounded shape and outline are rebuilt from the current size.
        updateMask();
    }
    // setWindowFlags hides a visible window, so it is shown again.
    if (wasVisible)
        showNormal();
}

void VBaseDialog::setMinMaxButtonsHidden(bool hidden)
{
    titleBar_->minimizeButton()->setVisible(!hidden);
    titleBar_->maximizeButton()->setVisible(!hidden && !titleBar_->isMaximized());
    titleBar_->restoreButton()->setVisible(!hidden && titleBar_->isMaximized());
    // Whichever way `hidden` goes, the size becomes fixed and dragging stays on.
    setResizable(false);
    setMovable(true);
}

void VBaseDialog::setMovable(bool on) { handler_->setMovingEnabled(on); }

void VBaseDialog::setResizable(bool on)
{
    handler_->setResizingEnabled(on);
    // Turning resizing on switches moving on too; turning it off leaves moving as it was.
    if (on)
        handler_->setMovingEnabled(true);
}

bool VBaseDialog::isMovable() const { return handler_->isMovingEnabled(); }

bool VBaseDialog::isResizable() const { return handler_->isResizingEnabled(); }

void VBaseDialog::setTitleVisible(bool on)
{
    titleBar_->titleLabel()->setVisible(on);
    titleBar_->iconButton()->setVisible(on);
}

void VBaseDialog::setFixedSizeMode(bool fixed)
{
    setResizable(!fixed);
    // Maximize or restore shows only when the size is not fixed, and which of the two shows
    // follows the title bar's current state.
    titleBar_->maximizeButton()->setVisible(!fixed && !titleBar_->isMaximized());
    titleBar_->restoreButton()->setVisible(!fixed && titleBar_->isMaximized());
}

void VBaseDialog::minimizeDialog() { emit signal_minimize(); }

void VBaseDialog::setModalFollowParent(bool modal)
{
    setModal(modal);
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    if (modal) {
        // UniqueConnection keeps repeated calls from connecting twice, which would run the
        // parent's slot twice per signal.
        connect(this, &VBaseDialog::signal_minimize, parent, &QWidget::showMinimized, Qt::UniqueConnection);
        connect(this, &VBaseDialog::signal_minimizetoNormal, parent, &QWidget::showNormal, Qt::UniqueConnection);
    } else {
        disconnect(this, &VBaseDialog::signal_minimize, parent, &QWidget::showMinimized);
        disconnect(this, &VBaseDialog::signal_minimizetoNormal, parent, &QWidget::showNormal);
    }
}

void VBaseDialog::setCloseButtonEnabled(bool on) { titleBar_->closeButton()->setEnabled(on); }

void VBaseDialog::setCornerRadius(int radius)
{
    cornerRadius_ = radius;
    updateMask();
}

void VBaseDialog::setOutlineColor(const QColor& color)
{
    outlineColor_ = color;
    update();
}

void VBaseDialog::slot_isMaximize(bool maximized)
{
    setMovable(!maximized);
    setResizable(!maximized);
}

void VBaseDialog::keyPressEvent(QKeyEvent* e)
{
    // The default button is pressed only by a focused button itself.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The key is consumed either way; with no enabled, visible returnButton_, Return does
        // nothing here.
        if (returnButton_ && returnButton_->isEnabled() && returnButton_->isVisible())
            returnButton_->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void VBaseDialog::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The shape follows the new size only in frameless mode.
    if (!nativeFrame_)
        updateMask();
}

bool VBaseDialog::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        titleBar_->retranslateUi();
    // The dialog's margins, its own or a subclass's, keep the client's
    // widgets off the edge; given to the dialog they would also hold the
    // title bar off its outline, leaving a light band around it. So they
    // hold the client area alone, and the title bar reaches the outline.
    if (e->type() == QEvent::ContentsRectChange && clientBox_ && !movingMargins_) {
        // The guard stops the setContentsMargins below, which raises another ContentsRectChange,
        // from moving the now-zero margins again. Example: a subclass sets 10 on each side; the
        // client box gets 10 on each side and the dialog's margins go back to 0.
        movingMargins_ = true;
        clientBox_->setContentsMargins(contentsMargins());
        setContentsMargins(0, 0, 0, 0);
        movingMargins_ = false;
    }
    return QDialog::event(e);
}

void VBaseDialog::changeEvent(QEvent* e)
{
    // Minimizing and restoring, by the title bar or by the window manager,
    // reach a modal dialog's parent through these two signals.
    if (e->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
        const bool wasMinimized = old & Qt::WindowMinimized;
        // Only a modal dialog passes minimizing on to its parent; restoring is passed on at any
        // modality.
        if (isMinimized() && !wasMinimized && windowModality() != Qt::NonModal)
            minimizeDialog();
        else if (!isMinimized() && wasMinimized)
            emit signal_minimizetoNormal();
    }
    QDialog::changeEvent(e);
}

void VBaseDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Focus goes to the first enabled default button visible within the dialog, so that button
    // handles Return.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->isDefault() && b->isEnabled() && b->isVisibleTo(this)) {
            b->setFocus(Qt::OtherFocusReason);
            return;
        }
}

bool VBaseDialog::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == titleBar_ || watched == client_) && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
        keepOffTheEdge(static_cast<QWidget*>(watched));
    return QDialog::eventFilter(watched, e);
}

void VBaseDialog::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    // With no outline colour set, or with the system frame in use, nothing is drawn over the base
    // painting.
    if (!outlineColor_.isValid() || nativeFrame_)
        return;
    QPainter painter(this);
    // Only the outline rectangles inside the repainted area are filled.
    for (const QRect& r : outline_ & e->region())
        painter.fillRect(r, outlineColor_);
}

void VBaseDialog::keepOffTheEdge(QWidget* child)
{
    // Only where a child reaches the edge (the rounded corners) is it cut.
    const QRegion covered = outline_ & child->geometry();
    if (covered.isEmpty())
        child->clearMask();
    else
        child->setMask(QRegion(child->rect()) - covered.translated(-child->pos()));
}

void VBaseDialog::updateMask()
{
    const QRect R = rect();
    const int r = cornerRadius_;
    // A zero or negative radius gives a plain rectangle.
    if (r <= 0) {
        setShape(QRegion(R));
        return;
    }
    const int l = R.left(), t = R.top(), x = R.right(), y = R.bottom();
    // Two crossing rectangles cover all but the corners, and four circles of diameter 2r round
    // them off. Example: a 200x100 rect with r 8: the rectangles span x 8..191 and y 8..91, and
    // the top-right circle covers x 184..199.
    QRegion region(QRect(QPoint(l + r, t), QPoint(x - r, y)));
    region += QRegion(QRect(QPoint(l, t + r), QPoint(x, y - r)));
    const int d = 2 * r;
    region += QRegion(l, t, d, d, QRegion::Ellipse);
    region += QRegion(x - d + 1, t, d, d, QRegion::Ellipse);
    region += QRegion(l, y - d + 1, d, d, QRegion::Ellipse);
    region += QRegion(x - d + 1, y - d + 1, d, d, QRegion::Ellipse);
    setShape(region);
}

void VBaseDialog::setShape(const QRegion& shape)
{
    setMask(shape);
    // The edge: the shape's pixels with a neighbour outside it.
    QRegion inner = shape;
    // Intersecting the four one-pixel shifts keeps only pixels whose left, right, upper and lower
    // neighbours are all inside; for a plain rectangle, outline_ is then its outermost row or
    // column on each side.
    for (const QPoint& step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
        inner &= shape.translated(step);
    outline_ = shape - inner;
    // The children are masked again against each new outline.
    keepOffTheEdge(titleBar_);
    keepOffTheEdge(client_);
    update();
}
