#include "single_instance.h"

#include "common/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

namespace tuk::ui {

SingleInstance::SingleInstance(const QString& name) {
    // The system's runtime folder, else Qt's stand-in for it (Linux: a private folder under /tmp).
    QString folder;
    if (const std::filesystem::path runtime = platform::userRuntimeFolder(); !runtime.empty())
        folder = QDir(runtime).absolutePath();
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    fileName_ = QDir(folder).filePath(name + ".lock");
}

namespace {
// The locks this process holds: a lock naming this process's number and not among them was left by a dead
// process that had the same number (Wine gives the first process of a session the same number every time).
QMutex heldLock;
QSet<QString> held;
} // namespace

bool SingleInstance::acquire() {
    lock_ = std::make_unique<QLockFile>(fileName_);
    lock_->setStaleLockTime(0); // a lock left by a dead process is taken over
    bool taken = lock_->tryLock(0);
    QMutexLocker guard(&heldLock);
    if (!taken && !held.contains(fileName_)) {
        qint64 pid = 0;
        QString host, application;
        if (lock_->getLockInfo(&pid, &host, &application) && pid == QCoreApplication::applicationPid() &&
            lock_->removeStaleLockFile())
            taken = lock_->tryLock(0);
    }
    if (taken) held.insert(fileName_);
    return taken;
}

void SingleInstance::release() {
    if (!lock_) return;
    lock_->unlock();
    QMutexLocker guard(&heldLock);
    held.remove(fileName_);
}

} // namespace tuk::ui
