#pragma once
// Opening a folder in the desktop's file manager, or a file with the desktop's program for it.

#include <QString>
#include <functional>

namespace tuk::ui {

// Has the system's file manager show the folder (Windows), else starts the desktop's opener (xdg-open) on it,
// without waiting for either; `failed` runs when there is no opener or it reports that it could not show the
// folder.
void openInFileManager(const QString& folder, const std::function<void()>& failed);

} // namespace tuk::ui
