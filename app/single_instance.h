#pragma once
// One running instance per user: a lock file in the user's runtime folder (Windows: the user's temporary
// folder).

#include <QLockFile>
#include <memory>

namespace tuk::ui {

class SingleInstance {
public:
    // `name` names the lock file.
    explicit SingleInstance(const QString& name = "tuk-spoolmanager");
    // False when another process holds the lock.
    bool acquire();
    void release();
    QString lockFileName() const { return fileName_; }

private:
    QString fileName_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace tuk::ui
