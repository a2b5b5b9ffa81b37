// The drive list every burning place keeps, its drive box, the state texts
// and the one readiness check run right before a burn.
#pragma once

#include "CKMBurnerReadyCheck.h"
#include "CKMDriveWork.h"
#include "VRichMessageBox.h"
#include "base_exception.h"
#include "burn.h"
#include "disc_burn_utility.h"
#include "idevice.h"
#include "utility.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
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

// Puts the burner-state question `code` (KMBurnStateText) in a box of its
// own on the heap: the owner may be deleted while the box runs, and takes the
// box with it. The box's answer.
inline int KMAskBurnState(QWidget* owner, int code, QDialogButtonBox::StandardButtons buttons,
                          QDialogButtonBox::StandardButton def)
{
    QPointer<VRichMessageBox> box =
        new VRichMessageBox(owner, buttons, VRichMessageBox::Warning, VRichMessageBox::Caption);
    box->setText(KMBurnStateText(code));
    box->setDefaultButton(def);
    const int answer = box->exec();
    delete box.data();
    return answer;
}

// Shown when a burn or an erase holds the drives longer than a GUI caller waits.
inline QString KMBurnerBusyText()
{
    return QCoreApplication::translate("km_burn_setting_utility",
                                       "The disc burner is busy. Please wait until its task has finished.");
}

// Shown when a burn job refused its source.
inline QString KMRefusedSourceText(bool image)
{
    return image ? QCoreApplication::translate("km_burn_setting_utility", "Invalid ISO file.")
                 : QCoreApplication::translate("km_burn_setting_utility", "Invalid DVD folder.");
}

// A warning that shows only its caption, with the single button Ok.
inline void KMWarn(QWidget* owner, const QString& text)
{
    VRichMessageBox box(owner, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
    box.setDefaultButton(QDialogButtonBox::Ok);
    box.setText(text);
    box.exec();
}

// A warning with its details under the caption (an engine's reason naming
// files and sizes), in a wider box.
inline void KMWarn(QWidget* owner, const QString& text, const QString& details)
{
    if (details.isEmpty())
        return KMWarn(owner, text);
    VRichMessageBox box(owner, QDialogButtonBox::Ok, VRichMessageBox::Warning,
                        VRichMessageBox::Caption | VRichMessageBox::RichText);
    box.setDefaultButton(QDialogButtonBox::Ok);
    box.setText(text);
    box.setRichText(details.toHtmlEscaped().replace(QLatin1Char('\n'), "<br>"));
    box.setMsgBoxWidth(520);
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
                      .arg(KMBurnSourceKindText(sourceKind), FormatDiscSize(static_cast<uint64_t>(qMax<int64_t>(size, 0))),
                           FormatDiscSize(static_cast<uint64_t>(qMax<int64_t>(capacity, 0)))));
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

// What the drive lists show: the drive's vendor and model, then its device
// path in brackets. The engine's name is the path, vendor and product run
// together, each padded with blanks.
inline QString KMBurnerDisplayName(AVBased::IDevice* d)
{
    const QString path = QString::fromUtf8(d->GetPath());
    QString model = QString::fromUtf8(d->GetName());
    if (model.startsWith(path))
        model = model.mid(path.size());
    model = model.simplified();
    return model.isEmpty() ? path : model + " (" + path + ")";
}

inline void FillBurnerCombo(const KMBurnerList& list, QComboBox* combo)
{
    if (!combo)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", km_burn_detail::kSource);
    combo->clear();
    for (AVBased::IDevice* d : list)
        combo->addItem(KMBurnerDisplayName(d), QString::fromUtf8(d->GetPath()));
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
        if (combo) {
            // At the list's index: entries past the list are drives still
            // answering, this one's among them.
            const int answering = combo->findData(path);
            if (answering >= 0)
                combo->removeItem(answering);
            combo->insertItem(static_cast<int>(list.size()) - 1, KMBurnerDisplayName(copy), path);
        }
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

// Takes the drive lock, waiting only briefly: a burn or an erase holds it
// for minutes, and the caller then says "busy".
inline bool KMTryLockBurners(AVBased::IDeviceLock* lock)
{
    if (!lock)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", km_burn_detail::kSource);
    return lock->Lock(300) || lock->Lock(0);
}

// How many tray openings are still under way.
inline std::atomic<int>& KMEjectsRunning()
{
    static std::atomic<int> running{0};
    return running;
}

// Reloads the drive list under the drive lock, without a message; false
// (nothing changed) when a burn holds the drives. Any thread may call it
// with a list of its own.
inline bool KMLoadBurnersUnderLock(AVBased::IDeviceLock* lock, AVBased::IBurnnerMgr* manager, KMBurnerList& list)
{
    if (!KMTryLockBurners(lock))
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

// Waits until every tray opening has ended: the engine, whose code they
// run, may go only then. For the program's end; a real drive's eject takes
// seconds at most.
inline void KMWaitForEjects()
{
    while (KMEjectsRunning() > 0)
        QThread::msleep(10);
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

// Runs the readiness check right before a burn: is a drive chosen, does it
// still answer, does it hold a writable disc, may old data be erased, and
// does the job fit (the owner offers CheckDiscSpace(IDevice*), which shows
// its own message). The drive is asked on a thread while the window goes
// on; done(ready, error) comes later on the GUI thread, once, unless the
// owner is deleted first. error is the text of an exception that ended the
// check. Returns the check, which lives until it has called done.
// askErase false leaves the question about old data to the owner (see
// CKMBurnerReadyCheck).
template <typename Owner>
CKMBurnerReadyCheck* KMCheckBurnerReady(Owner* owner, AVBased::IBurnnerMgr* manager, KMBurnerList& list, QComboBox* combo,
                        const QString& burnerPath, CKMBurnerReadyCheck::Done done, bool askErase = true)
{
    if (!manager || !owner)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", km_burn_detail::kSource);
    auto* check = new CKMBurnerReadyCheck(
        owner, manager, list, combo, burnerPath, [owner](AVBased::IDevice* d) { return owner->CheckDiscSpace(d); },
        std::move(done), askErase);
    check->Start();
    return check;
}

struct KMBurnJobRelease {
    void operator()(AVBased::IBurnner* job) const { job->Release(); }
};

// A burn job made off the GUI thread, on its way to the one who starts it;
// a job nobody takes is released with the record.
struct KMBurnJob {
    std::unique_ptr<AVBased::IBurnner, KMBurnJobRelease> job;
    bool busy = false;    // a burn or an erase held the drives
    bool refused = false; // SetTask refused the task (the job is gone)
    QString reason;       // why it refused: the source or the drive named, and what is wrong
};

// Creates the burn job under the drive lock and hands it its task (the task
// builds the source's file tree and asks the drive: seconds, so a worker
// thread calls this). A null job throws "Bad pointer".
inline KMBurnJob KMMakeBurnJob(AVBased::IBurnnerMgr* manager, const QString& burnerPath, uint32_t type,
                               const QString& folder, const QString& image, const QString& label, uint32_t eraseMode,
                               uint32_t recordMode, uint32_t writeSpeed, const char* source)
{
    KMBurnJob made;
    if (!manager)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", source);
    // Only this drive's lock: another drive still answering or burning
    // holds this one's burn back in nothing.
    const QByteArray path = burnerPath.toUtf8();
    AVBased::IDeviceLock* lock = manager->GetDriveLock(path.constData());
    if (!KMTryLockBurners(lock)) {
        made.busy = true;
        return made;
    }
    AVBased::IBurnner* job = manager->CreateBurnner(path.constData());
    lock->Unlock();
    if (!job)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", source);
    made.job.reset(job);
    // Texts the task type does not use are empty, never null.
    const QByteArray f = folder.toUtf8(), i = image.toUtf8(), l = label.toUtf8();
    const AVBased::BurnTaskParam task{type, f.constData(), i.constData(), l.constData(),
                                      eraseMode, recordMode, writeSpeed};
    if (!job->SetTask(&task)) {
        made.refused = true;
        made.reason = QString::fromUtf8(GetKalvoException()->GetMessage());
        made.job.reset();
    }
    return made;
}
