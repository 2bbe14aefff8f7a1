#include "italian.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tuk::ui {

namespace {
// The copy a build without Qt's translations folder carries in its resources (the static Windows build).
constexpr const char* kEmbedded = ":/translations/qtbase_it.qm";
} // namespace

bool installItalian(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !translator->load(kEmbedded)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace tuk::ui
