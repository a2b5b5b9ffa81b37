// Runs drive and file work (reading a drive list, making a burn job, walking
// a folder) on a thread of its own and hands the result back on this
// object's thread by a queued call: asking a drive can take seconds and the
// window must not wait on it. Deleting the object first waits for its
// threads, then drops a result still on its way (the result's own destructor
// frees what it carries), so nothing calls back into a deleted widget and
// the engine outlives the work.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;

class CKMDriveWork : public QObject {
    Q_OBJECT
public:
    explicit CKMDriveWork(QObject* parent = nullptr);
    ~CKMDriveWork() override;

    // work() runs on a new thread; then(result) later on this object's
    // thread, unless the object is deleted first. An exception out of
    // work() or then() goes to the error handler as its message text (and
    // then() is not called), never into Qt.
    template <typename T>
    void Run(std::function<T()> work, std::function<void(T&)> then)
    {
        startThread([this, work, then] {
            std::shared_ptr<T> result;
            const QString error = CatchText([&] { result = std::make_shared<T>(work()); });
            QMetaObject::invokeMethod(
                this,
                [this, then, result, error] {
                    if (!result)
                        return report(error);
                    report(CatchText([&] { then(*result); }));
                },
                Qt::QueuedConnection);
        });
    }

    void SetErrorHandler(std::function<void(const QString&)> handler) { onError_ = std::move(handler); }
    // Runs f; an exception becomes its message text (empty when none).
    static QString CatchText(const std::function<void()>& f);

private:
    void startThread(std::function<void()> body);
    void report(const QString& error);

    std::vector<QThread*> threads_;
    std::function<void(const QString&)> onError_;
};
