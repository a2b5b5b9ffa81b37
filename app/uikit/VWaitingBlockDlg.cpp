/*
 * A frameless, application-modal waiting box. An animation and a notice are laid over a background
 * image, and reject does nothing.
 */
#include "VWaitingBlockDlg.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

VWaitingBlockDlg::VWaitingBlockDlg(QWidget* parent, const QString& notice)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    lblBG_ = new QLabel(this);
    lblBG_->setObjectName("lblBG");
    outer->addWidget(lblBG_);
    // The layout sits inside the background label, so the animation and the notice are drawn over
    // the background image.
    auto* inner = new QVBoxLayout(lblBG_);
    inner->setContentsMargins(9, 9, 9, 9);
    inner->setSpacing(0);
    lblProgress_ = new QLabel(lblBG_);
    lblProgress_->setObjectName("lblProgress");
    lblNotice_ = new QLabel(lblBG_);
    lblNotice_->setObjectName("lblNotice");
    lblNotice_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    inner->addWidget(lblProgress_);
    inner->addWidget(lblNotice_);
    // The movie has no parent, so the destructor deletes it.
    movie_ = new QMovie;
    lblProgress_->setMovie(movie_);
    lblNotice_->setText(notice);
}

VWaitingBlockDlg::~VWaitingBlockDlg() { delete movie_; }

void VWaitingBlockDlg::setBgImage(const QPixmap& pixmap)
{
    bg_ = pixmap;
    lblBG_->setPixmap(bg_);
}

void VWaitingBlockDlg::setProgressMovie(const QString& file)
{
    // Setting the same file again does not restart the animation.
    if (file == movieFile_)
        return;
    movieFile_ = file;
    movie_->setFileName(file);
    // Playback starts as soon as a file is set.
    movie_->start();
}

// Escape and any other close that goes through reject leave the box open. It can only end through
// accept, done or hide.
void VWaitingBlockDlg::reject() {}
