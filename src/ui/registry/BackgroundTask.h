#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <exception>
#include <functional>
#include <string>

namespace quenvar::ui {

// Runs work on a thread of its own and hands its outcome back to the UI thread by a queued call,
// so the UI thread never waits on a server, a file copy or a mail. done is called on context's
// thread with an empty text on success, or the failure's message; it is dropped when context is
// gone by then.
inline void RunInBackground(QObject* context, std::function<void()> work,
                            std::function<void(const QString& error)> done) {
    QPointer<QObject> guard(context);
    QThread* thread = QThread::create([guard, work = std::move(work), done = std::move(done)] {
        QString error;
        try {
            work();
        } catch (const std::exception& failure) {
            error = QString::fromStdString(failure.what());
            if (error.isEmpty())
                error = QStringLiteral("Unknown error");
        }
        if (guard)
            QMetaObject::invokeMethod(
                guard, [done, error] { done(error); }, Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

}  // namespace quenvar::ui
