// The drive list every burning place keeps, its drive box, the state texts
// and the one readiness check run right before a burn.
#pragma once

#include "CKMRefreshBunerThread.h"
#include "VRichMessageBox.h"
#include "VWaitingBlockDlg.h"
#include "base_exception.h"
#include "burn.h"
#include "disc_burn_utility.h"
#include "idevice.h"
#include "utility.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

using KMBurnerList = std::vector<AVBased::IDevice*>;

namespace km_burn_detail {
constexpr const char* kSource = "km_burn_setting_utility";
}

// The texts of the burner states 0 to 5; empty for any other code.
inline QString KMBurnStateText(int code)
{
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("km_burn_setting_utility", "Please Select a Disc Burner"),
        QT_TRANSLATE_NOOP("km_burn_setting_utility", "No Disc Burner founded"),
        QT_TRANSLATE_NOOP("km_burn_setting_utility", "No disc in burner,please insert a writable disc"),
        QT_TRANSLATE_NOOP("km_burn_setting_utility", "there's old data in the disc,erase?"),
        QT_TRANSLATE_NOOP("km_burn_setting_utility", "disc is not empty,please insert a writable disc"),
        QT_TRANSLATE_NOOP("km_burn_setting_utility", "Waiting for device......"),
    };
    if (code < 0 || code > 5)
        return QString();
    return QCoreApplication::translate("km_burn_setting_utility", texts[code]);
}

// Shown when a burn or an erase holds the drives longer than a GUI caller waits.
inline QString KMBurnerBusyText()
{
    return QCoreApplication::translate("km_burn_setting_utility",
                                       "The disc burner is busy. Please wait until its task has finished.");
}

// A warning that shows only its caption, with the single button Ok.
inline void KMWarn(QWidget* owner, const QString& text)
{
    VRichMessageBox box(owner, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
    box.setDefaultButton(QDialogButtonBox::Ok);
    box.setText(text);
    box.exec();
}

// The bytes a burn source holds: a DVD folder counted recursively (hidden
// entries too; links are not followed, so nothing counts twice), or the
// image file's size; -1 when there is no such source.
inline int64_t KMBurnSourceSize(int sourceKind, const QString& folder, const QString& image)
{
    if (sourceKind == 1) {
        const QFileInfo file(image);
        return file.isFile() ? file.size() : -1;
    }
    const QFileInfo root(folder);
    if (folder.isEmpty() || !root.isDir())
        return -1;
    int64_t total = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (!entry.isSymLink() && entry.isFile())
            total += entry.size();
    }
    return total;
}

inline QString KMBurnSourceKindText(int sourceKind)
{
    return sourceKind == 1 ? QCoreApplication::translate("km_burn_setting_utility", "ISO file")
                           : QCoreApplication::translate("km_burn_setting_utility", "DVD floder");
}

// The largest source a disc takes (a dual-layer disc).
constexpr int64_t kKMDvd9Limit = 8500000000LL;

// True when the source fits strictly below the disc's capacity; otherwise
// says so. A null drive gives false without a message.
inline bool KMCheckSourceFits(QWidget* owner, AVBased::IDevice* drive, int sourceKind, int64_t size)
{
    if (!drive)
        return false;
    const int64_t capacity = static_cast<int64_t>(drive->GetDiscCapacity());
    if (size < capacity)
        return true;
    KMWarn(owner, QCoreApplication::translate("km_burn_setting_utility",
                                              "Insufficient disc space.\n%1 size:%2,disc size:%3\nPlease insert another disc.")
                      .arg(KMBurnSourceKindText(sourceKind), FormatFileSize(static_cast<uint64_t>(qMax<int64_t>(size, 0))),
                           FormatFileSize(static_cast<uint64_t>(qMax<int64_t>(capacity, 0)))));
    return false;
}

inline bool IsSameBurnerPath(AVBased::IDevice* device, const QString& path)
{
    return device && QString::fromUtf8(device->GetPath()) == path;
}

inline void ClearBurnerList(KMBurnerList& list)
{
    for (AVBased::IDevice* d : list)
        if (d)
            d->Release();
    list.clear();
}

inline void LoadBurnerList(AVBased::IBurnnerMgr* manager, KMBurnerList& list)
{
    if (!manager)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", km_burn_detail::kSource);
    ClearBurnerList(list);
    const int32_t count = manager->GetDeviceCount();
    for (int32_t i = 0; i < count; ++i)
        if (AVBased::IDevice* d = manager->GetDeviceByIndex(static_cast<uint32_t>(i)))
            if (AVBased::IDevice* copy = d->Clone())
                list.push_back(copy);
}

inline void FillBurnerCombo(const KMBurnerList& list, QComboBox* combo)
{
    if (!combo)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", km_burn_detail::kSource);
    combo->clear();
    for (AVBased::IDevice* d : list)
        combo->addItem(QString::fromUtf8(d->GetName()), QString::fromUtf8(d->GetPath()));
}

// Entry i; the last entry when i is negative; -1 when the list is empty or
// i is past its end.
inline int KMPickIndex(const KMBurnerList& list, int i)
{
    if (list.empty() || i >= static_cast<int>(list.size()))
        return -1;
    return i < 0 ? static_cast<int>(list.size()) - 1 : i;
}

inline AVBased::IDevice* KMPickFromList(const KMBurnerList& list, int i)
{
    const int j = KMPickIndex(list, i);
    return j < 0 ? nullptr : list[static_cast<size_t>(j)];
}

// Keeps a list (and its box) in step with a drive report: 1 adds a drive not
// yet listed, 2 drops it; other reports change nothing.
inline void ApplyBurnerChange(AVBased::IDevice* device, AVBased::DeviceChangeType type, KMBurnerList& list,
                              QComboBox* combo)
{
    if (!device)
        return;
    const QString path = QString::fromUtf8(device->GetPath());
    auto it = std::find_if(list.begin(), list.end(), [&](AVBased::IDevice* d) { return IsSameBurnerPath(d, path); });
    if (type == AVBased::DEVICE_ADDED && it == list.end()) {
        AVBased::IDevice* copy = device->Clone();
        if (!copy)
            return;
        list.push_back(copy);
        if (combo)
            combo->addItem(QString::fromUtf8(copy->GetName()), path);
    } else if (type == AVBased::DEVICE_REMOVED && it != list.end()) {
        (*it)->Release();
        list.erase(it);
        if (combo) {
            const int item = combo->findData(path);
            if (item >= 0)
                combo->removeItem(item);
        }
    }
}

// A drive report arrives on the engine's monitor thread while the list and
// the box belong to the GUI thread: the report's device is copied here and
// applied on the owner's thread. With onlyWhenVisible, a hidden owner
// ignores it.
inline void KMPostBurnerChange(QWidget* owner, AVBased::IDevice* device, AVBased::DeviceChangeType type,
                               KMBurnerList* list, QComboBox* combo, bool onlyWhenVisible)
{
    if (!owner || !device || !list || (type != AVBased::DEVICE_ADDED && type != AVBased::DEVICE_REMOVED))
        return;
    AVBased::IDevice* raw = device->Clone();
    if (!raw)
        return;
    std::shared_ptr<AVBased::IDevice> copy(raw, [](AVBased::IDevice* d) { d->Release(); });
    QPointer<QComboBox> box(combo);
    QMetaObject::invokeMethod(
        owner,
        [owner, copy, type, list, box, combo, onlyWhenVisible] {
            if (onlyWhenVisible && !owner->isVisible())
                return;
            if (combo && !box)
                return;
            ApplyBurnerChange(copy.get(), type, *list, box.data());
        },
        Qt::QueuedConnection);
}

// Takes the drive lock without freezing the window: a burn or an erase holds
// it for minutes, so a GUI caller waits only briefly and then says "busy".
inline bool KMLockBurners(AVBased::IDeviceLock* lock, QWidget* owner)
{
    if (!lock)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", km_burn_detail::kSource);
    if (lock->Lock(300) || lock->Lock(0))
        return true;
    KMWarn(owner, KMBurnerBusyText());
    return false;
}

// How many tray openings are still under way.
inline std::atomic<int>& KMEjectsRunning()
{
    static std::atomic<int> running{0};
    return running;
}

// Reloads the drive list under the drive lock; false (nothing changed) when
// a burn holds the drives.
inline bool KMLoadBurnersLocked(QWidget* owner, AVBased::IDeviceLock* lock, AVBased::IBurnnerMgr* manager,
                                KMBurnerList& list)
{
    if (!KMLockBurners(lock, owner))
        return false;
    try {
        LoadBurnerList(manager, list);
    } catch (...) {
        lock->Unlock();
        throw;
    }
    lock->Unlock();
    return true;
}

// Opens the drive's tray on a thread of its own, so the window never waits
// on the drive; the description is copied, as the caller's may go away.
inline void KMEjectLater(AVBased::IDevice* device)
{
    AVBased::IDevice* copy = device ? device->Clone() : nullptr;
    if (!copy)
        return;
    ++KMEjectsRunning();
    QThread* thread = QThread::create([copy] {
        copy->Eject();
        copy->Release();
        --KMEjectsRunning();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Re-reads the drive at the list's index j on a worker thread while the
// window keeps painting (user input is held back, so a second click cannot
// start another check). The entry is replaced by a copy of the fresh
// description; a vanished drive is dropped from the list and the box.
// Returns the fresh entry, or null when the drive is gone.
inline AVBased::IDevice* KMRefreshListEntry(QWidget* owner, AVBased::IBurnnerMgr* manager, KMBurnerList& list,
                                            QComboBox* combo, AVBased::IDevice* picked)
{
    const QString path = QString::fromUtf8(picked->GetPath());
    {
        CKMRefreshBunerThread thread(manager, path, owner);
        VWaitingBlockDlg waiting(owner, KMBurnStateText(5));
        QEventLoop loop;
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        thread.start();
        waiting.show();
        if (!thread.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        thread.wait();
        waiting.accept();
        AVBased::IDevice* fresh = thread.GetResult();
        // Reports applied during the wait may have moved or dropped the entry.
        auto it = std::find(list.begin(), list.end(), picked);
        if (it == list.end())
            return nullptr;
        const int j = static_cast<int>(it - list.begin());
        AVBased::IDevice* copy = fresh ? fresh->Clone() : nullptr;
        if (!copy) {
            list.erase(it);
            if (combo) {
                const int item = combo->findData(path);
                combo->removeItem(item >= 0 ? item : j);
            }
            picked->Release();
            return nullptr;
        }
        picked->Release();
        list[static_cast<size_t>(j)] = copy;
        return copy;
    }
}

// True when the burn may go ahead: a drive is chosen and still answers, it
// holds a writable disc, old data may be erased, and the job fits. The owner
// offers CheckDiscSpace(IDevice*), which shows its own message.
template <typename Owner>
bool KMCheckBurnerReady(Owner* owner, AVBased::IBurnnerMgr* manager, KMBurnerList& list, QComboBox* combo,
                        const QString& burnerPath)
{
    if (!manager || !owner)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", km_burn_detail::kSource);
    VRichMessageBox box(owner, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
    auto ask = [&box](int code, QDialogButtonBox::StandardButtons buttons, QDialogButtonBox::StandardButton def) {
        box.setText(KMBurnStateText(code));
        box.setStandardButtons(buttons);
        box.setDefaultButton(def);
        return box.exec();
    };
    for (;;) {
        AVBased::IDevice* picked = nullptr;
        if (combo) {
            const KMBurnerList copy = list;
            picked = KMPickFromList(copy, combo->currentIndex());
        } else {
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](AVBased::IDevice* d) { return IsSameBurnerPath(d, burnerPath); });
            picked = it == list.end() ? nullptr : *it;
        }
        if (!picked) {
            ask(combo ? 0 : 1, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
            return false;
        }
        AVBased::IDeviceLock* lock = manager->GetDeviceLock();
        if (!KMLockBurners(lock, owner))
            return false;
        AVBased::IDevice* drive = nullptr;
        try {
            drive = KMRefreshListEntry(owner, manager, list, combo, picked);
        } catch (...) {
            lock->Unlock();
            throw;
        }
        lock->Unlock();
        if (!drive)
            continue;

        int code = 2;
        if (GetDeviceRWProperties(drive, false) && drive->GetDiscType() >= 4 && drive->GetDiscType() <= 9) {
            if (drive->IsDiscBlank())
                return owner->CheckDiscSpace(drive);
            if (IsEraseModeSupported(drive, 1) || IsEraseModeSupported(drive, 2)) {
                if (!owner->CheckDiscSpace(drive))
                    return false;
                return ask(3, QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No) == 1;
            }
            code = 4;
        }
        KMEjectLater(drive);
        if (ask(code, QDialogButtonBox::Ok | QDialogButtonBox::Cancel, QDialogButtonBox::Ok) != 1)
            return false;
    }
}
