// The real engine's burner manager over simulated drives made for a test:
// drives are folders made with quillon-tool, listed in QUILLON_SIM_DRIVES
// before the engine starts, on virtual time.
#pragma once

#include "burn.h"
#include "dravik.h"
#include "idevice.h"
#include "mastrel.h"

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QVector>
#include <QTemporaryDir>
#include <QtTest>

// Saves a picture of the window when DVDSTUDIO_SCREENSHOT_DIR names a folder
// (the demonstration scripts set it).
inline void SaveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
    if (folder.isEmpty() || !window)
        return;
    QTest::qWait(100);
    window->grab().save(folder + "/" + name + ".png");
}

// Makes one simulated drive per medium kind ("dvd-r", "dvd-rw-used", "none",
// ...) under folder/drive0, drive1, ... with quillon-tool, and lists them
// for the engine on virtual time; empty when one could not be made. With
// answerDelaysMs, drive i takes answerDelaysMs[i] (real time) for each
// answer but a data transfer, as a drive spinning up.
inline QStringList MakeSimDrives(const QString& folder, const QStringList& media, const QVector<int>& answerDelaysMs)
{
    QStringList drives;
    for (int i = 0; i < media.size(); ++i) {
        const QString drive = folder + "/drive" + QString::number(i);
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/quillon-tool", {"sim-create", drive, "--media", media[i]});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning() << "quillon-tool sim-create" << drive << p.readAllStandardError();
            return {};
        }
        const int answerDelayMs = answerDelaysMs.value(i);
        QFile delay(drive + "/answer-delay-ms");
        if (answerDelayMs > 0 && (!delay.open(QIODevice::WriteOnly) || delay.write(QByteArray::number(answerDelayMs)) < 0))
            return {};
        drives << drive;
    }
    qputenv("QUILLON_SIM_DRIVES", drives.join(':').toUtf8());
    qputenv("QUILLON_SIM_CLOCK", "virtual");
    return drives;
}

// Every drive with the same answer delay.
inline QStringList MakeSimDrives(const QString& folder, const QStringList& media, int answerDelayMs = 0)
{
    return MakeSimDrives(folder, media, QVector<int>(media.size(), answerDelayMs));
}

// True while an engine thread holds the drive's lock: the drive is being
// read (a slow drive for seconds), or a job erases or burns on it.
inline bool DriveHeld(AVBased::IBurnnerMgr* manager, const QString& drive)
{
    AVBased::IDeviceLock* lock = manager->GetDriveLock(drive.toUtf8().constData());
    if (!lock->Lock(0))
        return true;
    lock->Unlock();
    return false;
}

// A burning place (a burn dialog or the Burn page) on the manager, shown;
// null when its window never came up.
template <class Place>
std::unique_ptr<Place> ShowBurningPlace(AVBased::IBurnnerMgr* manager)
{
    auto place = std::make_unique<Place>();
    place->SetBurnnerMgr(manager);
    place->show();
    return QTest::qWaitForWindowExposed(place.get()) ? std::move(place) : nullptr;
}

// Starts the job and lets the window run until it ends; the final status.
// The job is released.
inline AVBased::BurnnerStatus RunBurnJob(AVBased::IBurnner* job, QList<int>* steps = nullptr)
{
    AVBased::BurnnerStatus s{};
    if (!job->Start())
        return s;
    QElapsedTimer clock;
    clock.start();
    do {
        QTest::qWait(20);
        s = AVBased::BurnStatusOf(job->GetStatus());
        if (steps && s.state < 3 && (steps->isEmpty() || steps->last() != s.step))
            *steps << s.step;
    } while (s.state < 3 && clock.elapsed() < 600000);
    job->Release();
    return s;
}

class BurnTestEngine : public AVBased::IDeviceMonitoring {
public:
    void OnDeviceChanged(AVBased::IDevice*, AVBased::DeviceChangeType) override { ++changes; }

    // Makes one drive per medium kind ("dvd-r", "dvd-rw-used", "none", ...)
    // under names drive0, drive1, ... (answerDelayMs: see MakeSimDrives).
    // Without waitForList, returns while the manager still reads the drives.
    bool Start(const QStringList& media, int answerDelayMs = 0, bool waitForList = true)
    {
        return Start(media, QVector<int>(media.size(), answerDelayMs), waitForList);
    }
    // Drive i answers in answerDelaysMs[i].
    bool Start(const QStringList& media, const QVector<int>& answerDelaysMs, bool waitForList)
    {
        drives = MakeSimDrives(dir.path(), media, answerDelaysMs);
        if (drives.size() != media.size())
            return false;
        const QString folder = QCoreApplication::applicationDirPath() + "/";
        mediaManager = CreateAVManager(folder.toUtf8().constData(), 0);
        if (!mediaManager)
            return false;
        engine = static_cast<AVBased::IMastrel*>(mediaManager->QueryModule("IVantor"));
        manager = engine ? static_cast<AVBased::IBurnnerMgr*>(engine->GetInterface("DiscBurn")) : nullptr;
        // Watching the drives also puts the simulated ones on virtual time.
        return manager && manager->SetMonitor(this) && (!waitForList || manager->GetDeviceCount() == media.size());
    }
    ~BurnTestEngine()
    {
        if (manager)
            manager->SetMonitor(nullptr);
        if (engine)
            engine->Release();
        if (mediaManager)
            mediaManager->Release();
    }
    static bool Tool(const QStringList& args)
    {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/quillon-tool", args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning() << "quillon-tool" << args << p.readAllStandardError();
            return false;
        }
        return true;
    }
    // Puts a new medium into a drive (the drive reports the change).
    bool Insert(int i, const QString& medium) { return Tool({"sim-insert", drives[i], medium}); }
    AVBased::IDevice* Device(int i) { return manager->GetDeviceByPath(drives[i].toUtf8().constData()); }

    QTemporaryDir dir;
    QStringList drives;
    IAVManager* mediaManager = nullptr;
    AVBased::IMastrel* engine = nullptr;
    AVBased::IBurnnerMgr* manager = nullptr;
    std::atomic<int> changes{0};
};
