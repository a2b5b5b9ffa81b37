/*
 * Fills list_ with cloned devices of the burner manager and mirrors them in the combo. Load either
 * waits for the manager's first enumeration, showing a single disabled entry, or locks each drive
 * within a shared time budget. Drives whose lock is busy become pending and appear as disabled
 * entries. The timer then retries them without waiting, emitting signal_Filled after each change.
 * poll uses manager_, so it relies on Load having run first.
 */
#include "CKMBurnerListLoader.h"

#include "km_burn_setting_utility.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>

namespace {
// How often a drive still answering is asked after.
constexpr int kPollMs = 250;
} // namespace

CKMBurnerListLoader::CKMBurnerListLoader(std::vector<AVBased::IDevice*>& list, QComboBox* combo, QObject* owner)
    : QObject(owner), list_(list), combo_(combo)
{
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &CKMBurnerListLoader::poll);
}

QString CKMBurnerListLoader::AnsweringText(const QString& path)
{
    return QCoreApplication::translate("km_burn_setting_utility", "%1 (still answering...)").arg(path);
}

AVBased::IDevice* CKMBurnerListLoader::copyOf(const QString& path, uint32_t ms, bool* busy)
{
    const QByteArray utf8 = path.toUtf8();
    AVBased::IDeviceLock* lock = manager_->GetDriveLock(utf8.constData());
    *busy = AVBased::LockDriveOrBusy(lock, ms) != nullptr;
    if (*busy)
        return nullptr;
    AVBased::IDevice* device = manager_->GetDeviceByPath(utf8.constData());
    AVBased::IDevice* copy = device ? device->Clone() : nullptr;
    lock->Unlock();
    return copy;
}

void CKMBurnerListLoader::Load(AVBased::IBurnnerMgr* manager)
{
    // A null manager throws rather than being stored.
    if (!manager)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", km_burn_detail::kSource);
    manager_ = manager;
    // A reload starts from nothing: no old timer, pending paths or listed devices survive it.
    poll_.stop();
    pending_.clear();
    ClearBurnerList(list_);
    waitingForList_ = manager->IsEnumerating();
    if (waitingForList_) {
        // The drives are still being read for the first time: one entry
        // says so, and the list is loaded once they have answered.
        if (combo_) {
            // The blocker keeps the combo's signals quiet while its entries are rebuilt.
            const QSignalBlocker quiet(combo_.data());
            combo_->clear();
            addAnswering(KMBurnStateText(5), QString());
        }
        poll_.start();
        return;
    }
    // The paths first, of the drives that answered and of those still
    // answering (their locks are held): a drive's path never changes while
    // the manager lives.
    QStringList paths;
    // Paths are read until GetDrivePath returns null.
    for (uint32_t i = 0; const char* path = manager->GetDrivePath(i); ++i)
        paths << QString::fromUtf8(path);
    QElapsedTimer waited;
    waited.start();
    for (const QString& path : paths) {
        // Each drive gets only what is left of the shared budget. If it were 1000 ms and the first
        // drive took 700, the second would wait at most 300, and any after the budget is spent are
        // tried with 0.
        const qint64 left = qMax<qint64>(0, AVBased::kDriveLockGuiWaitMs - waited.elapsed());
        bool busy = false;
        // A copy is listed, a busy drive is pending, and a drive that is neither is left out.
        if (AVBased::IDevice* copy = copyOf(path, static_cast<uint32_t>(left), &busy))
            list_.push_back(copy);
        else if (busy)
            pending_ << path;
    }
    if (combo_) {
        const QSignalBlocker quiet(combo_.data());
        FillBurnerCombo(list_, combo_);
        for (const QString& path : pending_)
            addAnswering(AnsweringText(path), path);
    }
    if (!pending_.isEmpty())
        poll_.start();
}

void CKMBurnerListLoader::showListed(int index, AVBased::IDevice* device)
{
    if (!combo_)
        return;
    const QString path = QString::fromUtf8(device->GetPath());
    // When the path has no entry, findData gives -1, which is below any index, so nothing is
    // removed.
    const int answering = combo_->findData(path);
    if (answering >= index)
        combo_->removeItem(answering);
    combo_->insertItem(index, KMBurnerDisplayName(device), path);
}

void CKMBurnerListLoader::addAnswering(const QString& text, const QString& path)
{
    combo_->addItem(text, path);
    // The entry is disabled only when the model is a QStandardItemModel.
    if (auto* model = qobject_cast<QStandardItemModel*>(combo_->model()))
        model->item(combo_->count() - 1)->setEnabled(false);
}

void CKMBurnerListLoader::poll()
{
    if (waitingForList_) {
        if (manager_->IsEnumerating())
            return;
        // Load stops this timer and starts over, so this poll ends here.
        Load(manager_);
        emit signal_Filled();
        return;
    }
    // i only advances past busy paths, because removeAt shifts the next path into place.
    for (int i = 0; i < pending_.size();) {
        const QString path = pending_[i];
        const bool listed = std::any_of(list_.begin(), list_.end(),
                                        [&](AVBased::IDevice* d) { return IsSameBurnerPath(d, path); });
        bool busy = false;
        // A path already listed is dropped without a copy, and the 0 ms wait keeps the GUI thread
        // from blocking.
        AVBased::IDevice* copy = listed ? nullptr : copyOf(path, 0, &busy);
        if (busy) {
            ++i;
            continue;
        }
        pending_.removeAt(i);
        if (copy) {
            list_.push_back(copy);
            showListed(static_cast<int>(list_.size()) - 1, copy);
        } else if (!listed && combo_) {
            combo_->removeItem(combo_->findData(path)); // the drive went away meanwhile
        }
        emit signal_Filled();
    }
    // The timer runs only while some path is still busy.
    if (pending_.isEmpty())
        poll_.stop();
}
