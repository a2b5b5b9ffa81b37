// The readiness check right before a burn, run so that the window never
// waits on the drive: the drive is re-read on a thread (CKMRefreshBunerThread)
// while a waiting box shows, the answer comes back by a queued call, the
// questions are asked here on the GUI thread, and after an Ok the drive is
// re-read again. The check belongs to its owner widget: deleted with it, it
// waits for its thread and calls nothing back.
#pragma once

#include "burn.h"
#include "idevice.h"

#include <QDialogButtonBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class CKMRefreshBunerThread;
class QComboBox;
class QWidget;
class VWaitingBlockDlg;

class CKMBurnerReadyCheck : public QObject {
    Q_OBJECT
public:
    // The owner's disc-space check (it shows its own message).
    using SpaceCheck = std::function<bool(AVBased::IDevice*)>;
    // ready: the burn may go ahead; error: the text of an exception that
    // ended the check (a drive without the lists a burn needs).
    using Done = std::function<void(bool ready, const QString& error)>;

    // list (and combo, when given) belong to the owner and outlive the check.
    // askErase false: a used rewritable disc that may be erased counts as
    // ready, and the owner asks about it itself once the source is checked.
    CKMBurnerReadyCheck(QWidget* owner, AVBased::IBurnnerMgr* manager, std::vector<AVBased::IDevice*>& list,
                        QComboBox* combo, const QString& burnerPath, SpaceCheck space, Done done,
                        bool askErase = true);
    ~CKMBurnerReadyCheck() override;

    // Runs the check; done is called once, later or right away, on the
    // owner's thread. The object deletes itself after that.
    void Start();
    // The owner gave up waiting (its dialog closed): the waiting box goes,
    // nothing more is asked and done is never called. A re-read under way
    // ends on its own.
    void Abandon();

private:
    void pick();
    void refreshed();
    void judge(AVBased::IDevice* drive);
    // The answer of the one message box of the check; -1 when the check was
    // deleted while the box ran.
    int ask(int code, QDialogButtonBox::StandardButtons buttons, QDialogButtonBox::StandardButton def);
    void finish(bool ready, const QString& error = QString());

    QWidget* owner_;
    AVBased::IBurnnerMgr* manager_;
    std::vector<AVBased::IDevice*>& list_;
    QPointer<QComboBox> combo_;
    bool withCombo_;
    bool askErase_;
    QString burnerPath_;
    SpaceCheck space_;
    Done done_;
    QString refreshing_; // the path of the drive being re-read
    CKMRefreshBunerThread* thread_ = nullptr;
    VWaitingBlockDlg* waiting_ = nullptr;
    bool finished_ = false;
};
