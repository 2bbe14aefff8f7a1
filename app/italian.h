#pragma once
// The window speaks Italian: Qt's own texts (file dialogs, calendar, standard buttons) and its locale.

#include <QCoreApplication>

namespace tuk::ui {

// Loads Qt's Italian translations into the application; false when they are not installed.
bool installItalian(QCoreApplication& app);

} // namespace tuk::ui
