// Loads a burning place's drive list and its drive box without the window
// waiting on a drive: each drive's lock is waited for at most 300 ms in all,
// a drive whose lock an engine thread holds (it is being read after a disc
// change, or it burns) is shown as still answering, and it fills in once
// its lock is free. Drives the manager still reads for the first time hold
// their locks too, so each drive is listed as it answers.
#pragma once

#include "burn.h"
#include "idevice.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <vector>

class QComboBox;

class CKMBurnerListLoader : public QObject {
    Q_OBJECT
public:
    // list and combo belong to the owner and outlive the loader.
    CKMBurnerListLoader(std::vector<AVBased::IDevice*>& list, QComboBox* combo, QObject* owner);

    // Lists the drives of the manager anew. The box holds the listed drives
    // first, at the list's indexes, then the drives still answering,
    // disabled.
    void Load(AVBased::IBurnnerMgr* manager);
    // The drives still answering, by path.
    const QStringList& Pending() const { return pending_; }
    // The text of a drive still answering.
    static QString AnsweringText(const QString& path);

signals:
    // A drive that was still answering is listed now (or is gone).
    void signal_Filled();

private:
    void poll();
    // A copy of the drive's description, taken under its lock; null when it
    // is not listed. busy: its lock was not free within ms.
    AVBased::IDevice* copyOf(const QString& path, uint32_t ms, bool* busy);
    void showListed(int index, AVBased::IDevice* device);
    // A disabled entry past the listed drives.
    void addAnswering(const QString& text, const QString& path);

    std::vector<AVBased::IDevice*>& list_;
    QPointer<QComboBox> combo_;
    AVBased::IBurnnerMgr* manager_ = nullptr;
    QStringList pending_;
    bool waitingForList_ = false; // the manager still reads the drives a first time
    QTimer poll_;
};
