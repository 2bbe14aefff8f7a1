// tuk-spoolmanager: the spool manager's window (`mMain`).

#include "common/platform.h"
#include "icons.h"
#include "italian.h"
#include "main_window.h"
#include "qt_text.h"
#include "single_instance.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("tuk-spoolmanager");
    app.setDesktopFileName("tuk-spoolmanager"); // the installed desktop entry
    app.setWindowIcon(tuk::ui::appIcon());
    tuk::ui::installItalian(app);

    tuk::ui::SingleInstance instance;
    if (!instance.acquire()) {
        QMessageBox::warning(nullptr, "Hoy Hoy Hoy", QString::fromUtf8("Applicazione già attiva!"));
        return 1;
    }

    QStringList arguments = app.arguments();
    arguments.removeFirst();
    // The program folder as the batch program finds it; Qt's answer where the system gives none.
    QString programFolder = tuk::ui::qs(tuk::platform::executableFolder());
    if (programFolder.isEmpty()) programFolder = QCoreApplication::applicationDirPath();
    tuk::ui::MainWindow window(QDir::toNativeSeparators(programFolder), arguments.join(' '));
    if (!window.startup()) return 1;
    return app.exec();
}
