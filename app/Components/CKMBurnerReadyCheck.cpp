/*
 * Runs the pre-burn drive check as a chain of GUI-thread steps. pick finds the chosen drive,
 * starts a re-read thread and shows a waiting box. refreshed runs from a queued call when that
 * thread ends: it swaps the re-read copy into the list and hands a private clone to judge. judge
 * either finishes or loops back to pick. finish is the single exit: it calls done at most once and
 * schedules deletion. Each message box runs a nested event loop, so after a box every step checks
 * a QPointer to itself or finished_.
 */
#include "CKMBurnerReadyCheck.h"

#include "CKMRefreshBunerThread.h"
#include "VWaitingBlockDlg.h"
#include "km_burn_setting_utility.h"

#include <QComboBox>

#include <algorithm>
#include <memory>

CKMBurnerReadyCheck::CKMBurnerReadyCheck(QWidget* owner, AVBased::IBurnnerMgr* manager,
                                         std::vector<AVBased::IDevice*>& list, QComboBox* combo,
                                         const QString& burnerPath, SpaceCheck space, Done done, bool askErase)
    : QObject(owner), owner_(owner), manager_(manager), list_(list), combo_(combo), withCombo_(combo != nullptr),
      askErase_(askErase), burnerPath_(burnerPath), space_(std::move(space)), done_(std::move(done))
{
}

CKMBurnerReadyCheck::~CKMBurnerReadyCheck()
{
    // The thread's destructor also releases a copy that nobody took.
    delete thread_; // waits for a re-read still under way
    delete waiting_;
}

void CKMBurnerReadyCheck::Start() { pick(); }

void CKMBurnerReadyCheck::Abandon()
{
    finished_ = true;
    done_ = nullptr;
    if (waiting_) {
        waiting_->accept();
        waiting_->deleteLater();
        waiting_ = nullptr;
    }
    // With a thread still running, refreshed deletes the object once the queued finished call
    // arrives and sees finished_.
    if (!thread_)
        deleteLater();
}

void CKMBurnerReadyCheck::pick()
{
    if (finished_) // abandoned while a box ran
        return deleteLater();
    AVBased::IDevice* picked = nullptr;
    if (withCombo_) {
        if (!combo_)
            return finish(false);
        const KMBurnerList copy = list_;
        // currentIndex -1 picks the last drive, while an index past the list gives null. For
        // example, with two drives listed and a disabled answering entry at index 2, choosing that
        // entry asks "Please Select a Disc Burner".
        picked = KMPickFromList(copy, combo_->currentIndex());
    } else {
        auto it = std::find_if(list_.begin(), list_.end(),
                               [&](AVBased::IDevice* d) { return IsSameBurnerPath(d, burnerPath_); });
        picked = it == list_.end() ? nullptr : *it;
    }
    if (!picked) {
        // Code 0 asks for a selection when there is a box, code 1 says no burner was found. Below
        // 0, the check was deleted during the box, so no member may be touched.
        if (ask(withCombo_ ? 0 : 1, QDialogButtonBox::Ok, QDialogButtonBox::Ok) < 0)
            return;
        return finish(false);
    }
    refreshing_ = QString::fromUtf8(picked->GetPath());
    // Has no Qt parent: this object deletes it in refreshed or in its destructor.
    thread_ = new CKMRefreshBunerThread(manager_, refreshing_, nullptr);
    // Queued, so refreshed runs on this object's thread; the connection goes away if this object
    // is deleted first.
    connect(thread_, &QThread::finished, this, &CKMBurnerReadyCheck::refreshed, Qt::QueuedConnection);
    waiting_ = new VWaitingBlockDlg(owner_, KMBurnStateText(5));
    waiting_->show();
    thread_->start();
}

void CKMBurnerReadyCheck::refreshed()
{
    if (waiting_) {
        waiting_->accept();
        delete waiting_;
        waiting_ = nullptr;
    }
    // The results are read before the thread is deleted, since its destructor releases an untaken
    // copy.
    const bool busy = thread_->WasBusy();
    AVBased::IDevice* fresh = thread_->TakeCopy();
    delete thread_;
    thread_ = nullptr;
    if (finished_) { // abandoned
        if (fresh)
            fresh->Release();
        deleteLater();
        return;
    }
    if (busy) {
        QPointer<CKMBurnerReadyCheck> self(this);
        KMWarn(owner_, KMBurnerBusyText());
        if (self)
            finish(false);
        return;
    }
    // Reports applied during the re-read may have moved or dropped the entry.
    auto it = std::find_if(list_.begin(), list_.end(),
                           [&](AVBased::IDevice* d) { return IsSameBurnerPath(d, refreshing_); });
    // pick resolves the drive anew, by box index or by path, and may then ask for a selection.
    if (it == list_.end()) {
        if (fresh)
            fresh->Release();
        return pick();
    }
    AVBased::IDevice* old = *it;
    if (!fresh) {
        // The drive is gone: out of the list and the box, at its own index.
        const int j = static_cast<int>(it - list_.begin());
        list_.erase(it);
        if (combo_) {
            const int item = combo_->findData(refreshing_);
            combo_->removeItem(item >= 0 ? item : j);
        }
        old->Release();
        return pick();
    }
    // The list now owns fresh.
    old->Release();
    *it = fresh;
    // The questions go to a copy of its own: a drive report applied while a
    // box runs may release the list's entry.
    AVBased::IDevice* copy = fresh->Clone();
    if (!copy)
        return finish(false);
    // Releases the clone on every way out of refreshed, including after judge has looped back into
    // pick.
    std::unique_ptr<AVBased::IDevice, void (*)(AVBased::IDevice*)> drive(copy,
                                                                         [](AVBased::IDevice* d) { d->Release(); });
    // Exceptions from judge become the error passed to done. One example is GetDeviceRWProperties
    // throwing when the drive lists no disc types.
    const QString error = CKMDriveWork::CatchText([&] { judge(drive.get()); });
    if (!error.isEmpty())
        finish(false, error);
}

void CKMBurnerReadyCheck::judge(AVBased::IDevice* drive)
{
    QPointer<CKMBurnerReadyCheck> self(this);
    int code = 2;
    // Code 2 ("no disc") stays for a disc the drive cannot write, or a disc type outside 4 to 9.
    // For type 4 the flag tested is 0x400 << 2 = 0x1000.
    if (GetDeviceRWProperties(drive, false) && drive->GetDiscType() >= 4 && drive->GetDiscType() <= 9) {
        if (drive->IsDiscBlank()) {
            // space_ may show its own box, so the self check follows.
            const bool fits = space_(drive);
            if (self)
                finish(fits);
            return;
        }
        if (IsEraseModeSupported(drive, 1) || IsEraseModeSupported(drive, 2)) {
            // The space check comes first: a disc too small is never offered for erasing.
            const bool fits = space_(drive);
            if (!self)
                return;
            if (!fits)
                return finish(false);
            if (!askErase_)
                return finish(true);
            // Code 3 asks whether old data may be erased; only an answer of 1 counts as ready.
            const int answer = ask(3, QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No);
            if (answer >= 0)
                finish(answer == 1);
            return;
        }
        // Code 4: the disc holds data and cannot be erased.
        code = 4;
    }
    // Opens the tray on another thread so that a new disc can go in while the box runs.
    KMEjectLater(drive);
    const int answer = ask(code, QDialogButtonBox::Ok | QDialogButtonBox::Cancel, QDialogButtonBox::Ok);
    if (answer < 0)
        return;
    if (answer != 1)
        return finish(false);
    pick(); // Ok: the user has put a disc in; everything is asked again
}

int CKMBurnerReadyCheck::ask(int code, QDialogButtonBox::StandardButtons buttons,
                             QDialogButtonBox::StandardButton def)
{
    QPointer<CKMBurnerReadyCheck> self(this);
    const int answer = KMAskBurnState(owner_, code, buttons, def);
    return self ? answer : -1;
}

void CKMBurnerReadyCheck::finish(bool ready, const QString& error)
{
    if (finished_)
        return;
    finished_ = true;
    // done_ is moved out first, so a re-entrant finish or Abandon cannot call it twice.
    // deleteLater only takes effect later, so this object is still valid while done runs.
    const Done done = std::move(done_);
    deleteLater();
    if (done)
        done(ready, error);
}
