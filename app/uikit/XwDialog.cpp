/*
 * Builds the frameless dialog in code as one column: a title strip (icon, title, minimize and
 * close), a content frame that subclasses fill, an expanding spacer, and an optional bottom row of
 * Default, OK and Cancel. The title text and the icon come from CAppSetting when the dialog is
 * built. OK accepts, while Cancel and Default both reject. An event filter on the title frame
 * drags the window. Subclasses add their own layout to contentFrame() and may call letContentFill
 * to give the spacer's height to it.
 */
#include "XwDialog.h"

#include "cappsetting.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Each frame is borderless and owned by its Qt parent, so none of them is deleted by hand.
QFrame* MakeFrame(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::NoFrame);
    f->setLineWidth(0);
    return f;
}

// The row is installed on the given widget when it is created, with the same margin on all four
// sides. The bottom row uses spacing 6 and margin 9; the title rows use 0 and 0.
QHBoxLayout* MakeRow(QWidget* on, const char* name, int spacing, int margin)
{
    auto* l = new QHBoxLayout(on);
    l->setObjectName(QLatin1String(name));
    l->setSpacing(spacing);
    l->setContentsMargins(margin, margin, margin, margin);
    return l;
}

// An empty text keeps the button's current label, so setOkButton(true, QString()) only shows the
// button. A non-empty text replaces the label.
void SetButton(QPushButton* b, bool visible, const QString& text)
{
    b->setVisible(visible);
    if (!text.isEmpty())
        b->setText(text);
}
} // namespace

XwDialog::XwDialog(QWidget* parent, bool showBottomButtons) : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName("XwDialog");
    resize(318, 263);
    setWindowTitle(tr("Dialog"));
    auto* column = new QVBoxLayout(this);
    column->setObjectName("verticalLayout");
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    QFrame* windowTitle = MakeFrame(this, "windowTitle_frame");
    QHBoxLayout* titleRow = MakeRow(windowTitle, "horizontalLayout_9", 0, 0);
    titleFrame_ = MakeFrame(windowTitle, "title_frame");
    QHBoxLayout* titleInner = MakeRow(titleFrame_, "horizontalLayout_8", 0, 0);
    iconLabel_ = new QLabel(tr("ICon"), titleFrame_);
    iconLabel_->setObjectName("icon_label");
    titleLabel_ = new QLabel(tr("title_label"), titleFrame_);
    titleLabel_->setObjectName("title_label");
    titleInner->addWidget(iconLabel_);
    titleInner->addWidget(titleLabel_);
    titleInner->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QFrame* buttonFrame = MakeFrame(windowTitle, "button_frame");
    QHBoxLayout* buttonRow = MakeRow(buttonFrame, "horizontalLayout_7", 0, 0);
    minimize_ = new QPushButton(buttonFrame);
    minimize_->setObjectName("minimize_pushButton");
    close_ = new QPushButton(buttonFrame);
    close_->setObjectName("close_pushButton");
    // Neither title button takes keyboard focus, so clicking them leaves focus where it was in the
    // content or the bottom row.
    for (QPushButton* b : {minimize_, close_}) {
        b->setFocusPolicy(Qt::NoFocus);
        buttonRow->addWidget(b);
    }
    titleRow->addWidget(titleFrame_);
    titleRow->addWidget(buttonFrame);

    contentFrame_ = MakeFrame(this, "content_frame");
    bottomFrame_ = MakeFrame(this, "bottomButton_frame");
    QHBoxLayout* bottomRow = MakeRow(bottomFrame_, "horizontalLayout", 6, 9);
    reset_ = new QPushButton(tr("Default"), bottomFrame_);
    reset_->setObjectName("reset_pushButton");
    ok_ = new QPushButton(tr("OK"), bottomFrame_);
    ok_->setObjectName("ok_pushButton");
    cancel_ = new QPushButton(tr("Cancel"), bottomFrame_);
    cancel_->setObjectName("cancel_pushButton");
    bottomRow->addWidget(reset_);
    bottomRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottomRow->addWidget(ok_);
    bottomRow->addWidget(cancel_);

    column->addWidget(windowTitle);
    column->addWidget(contentFrame_);
    // The spacer is 186 high and expanding. It takes the spare height between the content and the
    // bottom row, so the content frame keeps its preferred height until letContentFill collapses
    // the spacer.
    contentSpace_ = new QSpacerItem(20, 186, QSizePolicy::Minimum, QSizePolicy::Expanding);
    column->addItem(contentSpace_);
    column->addWidget(bottomFrame_);

    // These values are set after every widget exists. The product name replaces the title_label
    // placeholder, and the icon is the skin's app.ico drawn at 28 by 28.
    CAppSetting* settings = CAppSetting::instance();
    titleLabel_->setText(settings->getProductFullName());
    bottomFrame_->setVisible(showBottomButtons);
    iconLabel_->setPixmap(QIcon(settings->getSkinDir(false) + "app.ico").pixmap(28, 28, QIcon::Normal, QIcon::Off));

    connect(minimize_, &QPushButton::clicked, this, &XwDialog::minimize);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(ok_, &QPushButton::clicked, this, &XwDialog::on_ok);
    connect(cancel_, &QPushButton::clicked, this, &XwDialog::on_cancel);
    connect(reset_, &QPushButton::clicked, this, &XwDialog::on_reset);
    // Only the title frame is filtered. The minimize and close buttons sit in a separate button
    // frame, so pressing them starts no drag.
    titleFrame_->installEventFilter(this);
    // Both buttons start hidden whatever showBottomButtons says. Default appears only through
    // setResetButton.
    minimize_->hide();
    reset_->hide();
}

XwDialog::~XwDialog() = default;

void XwDialog::letContentFill()
{
    // Shrinks the spacer to nothing and lets the frame grow. The invalidate call makes the column
    // recompute now instead of keeping the old split.
    contentSpace_->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    contentFrame_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout()->invalidate();
}

void XwDialog::setTitle(const QString& text) { titleLabel_->setText(text); }

void XwDialog::setOkButton(bool visible, const QString& text) { SetButton(ok_, visible, text); }

void XwDialog::setCancelButton(bool visible, const QString& text) { SetButton(cancel_, visible, text); }

void XwDialog::setResetButton(bool visible, const QString& text) { SetButton(reset_, visible, text); }

void XwDialog::on_ok() { accept(); }

void XwDialog::on_cancel() { reject(); }

// Default closes the dialog as rejected, just like Cancel. A subclass overrides it to act first,
// as XwMessageBox does.
void XwDialog::on_reset() { reject(); }

void XwDialog::minimize()
{
    // Minimizes the dialog itself, then signals so that a receiver can minimize the main window as
    // well.
    setWindowState(Qt::WindowMinimized);
    emit minimizeMainWindow();
}

bool XwDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A left press records the global cursor position. Each later move shifts the window by how
    // far the cursor travelled since the last event, then records the new point. Example: pressed
    // at (500,300) and moved to (510,295), a window at (100,100) goes to (110,95).
    if (watched == titleFrame_) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton)
                dragGlobal_ = e->globalPos();
        } else if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->globalPos() != dragGlobal_) {
                const QPoint target = pos() + (e->globalPos() - dragGlobal_);
                // The anchor moves even when the move is refused, so a refused step is dropped
                // rather than added to the next one.
                dragGlobal_ = e->globalPos();
                // Never past the desktop's left or top edge.
                if (target.x() >= 1 && target.y() >= 1)
                    move(target);
            }
        }
    }
    // No event is swallowed; the title frame still receives every press and move.
    return QDialog::eventFilter(watched, event);
}
