#pragma once
// The window speaks Italian: Qt's own texts (file dialogs, calendar, standard buttons) and its locale.

#include <QCoreApplication>

namespace tuk::ui {

// Loads Qt's Italian translations into the application, from Qt's translations folder or else from the
// copy in the resources; false when neither has them.
bool installItalian(QCoreApplication& app);

} // namespace tuk::ui
