/*
 * Begin and End switch the busy look on and off around one start; Drop ends a start early, and the
 * run number it bumps makes IsCurrent false for the number Begin had returned.
 */
#include "CKMBurnStart.h"

#include "CKMBurnerReadyCheck.h"
#include "CKMDriveWork.h"

CKMBurnStart::CKMBurnStart(QWidget* owner, const QList<QWidget*>& buttons)
    : QObject(owner), owner_(owner), work_(new CKMDriveWork(this))
{
    for (QWidget* b : buttons)
        buttons_ << b;
}

CKMBurnStart::~CKMBurnStart()
{
    delete check_.data();
    delete work_;
}

unsigned CKMBurnStart::Begin()
{
    starting_ = true;
    for (QWidget* b : buttons_)
        if (b)
            b->setEnabled(false);
    owner_->setCursor(Qt::BusyCursor);
    return ++run_;
}

void CKMBurnStart::End()
{
    starting_ = false;
    for (QWidget* b : buttons_)
        if (b)
            b->setEnabled(true);
    owner_->unsetCursor();
}

void CKMBurnStart::Drop()
{
    if (!starting_)
        return;
    // Bumping first means any result of the dropped start that arrives later fails IsCurrent, even
    // if a new start begins.
    ++run_;
    if (check_)
        check_->Abandon();
    End();
}
