// The start of a burn from a dialog or page, from the click until the job is
// handed on: its drive and file work (off the GUI thread), its readiness
// check, and the busy look (the buttons that would start it again are off,
// the cursor is busy). One start at a time. Drop(), when the owner closes,
// forgets the start: the check asks nothing more and results still on their
// way are let go (a job among them is released).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class CKMBurnerReadyCheck;
class CKMDriveWork;

class CKMBurnStart : public QObject {
    Q_OBJECT
public:
    CKMBurnStart(QWidget* owner, const QList<QWidget*>& buttons);
    // Waits for drive work still under way.
    ~CKMBurnStart() override;

    bool IsStarting() const { return starting_; }
    // A new start: busy; returns its number for IsCurrent.
    unsigned Begin();
    // False once the start of that number was dropped or another began.
    bool IsCurrent(unsigned run) const { return run == run_; }
    unsigned Current() const { return run_; }
    void End();
    void Drop();
    void SetCheck(CKMBurnerReadyCheck* check) { check_ = check; }
    CKMDriveWork* Work() const { return work_; }

private:
    QWidget* owner_;
    QList<QPointer<QWidget>> buttons_;
    CKMDriveWork* work_;
    QPointer<CKMBurnerReadyCheck> check_;
    bool starting_ = false;
    unsigned run_ = 0;
};
