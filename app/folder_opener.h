#pragma once
// Opening a folder in the desktop's file manager.

#include <QString>
#include <functional>

namespace tuk::ui {

// Starts the desktop's opener (xdg-open) on the folder without waiting for it; `failed` runs when there is
// no opener or it reports that it could not show the folder.
void openInFileManager(const QString& folder, const std::function<void()>& failed);

} // namespace tuk::ui
