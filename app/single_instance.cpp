#include "single_instance.h"

#include "common/platform.h"

#include <QDir>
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

bool SingleInstance::acquire() {
    lock_ = std::make_unique<QLockFile>(fileName_);
    lock_->setStaleLockTime(0); // a lock left by a dead process is taken over
    return lock_->tryLock(0);
}

void SingleInstance::release() {
    if (lock_) lock_->unlock();
}

} // namespace tuk::ui
