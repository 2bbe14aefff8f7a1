#pragma once
// A started main window on a private copy of the program folder, with scripted questions.

#include "common/cp1252.h"
#include "main_window.h"
#include "scripted_operator.h"
#include "tools/spoolgen/spoolgen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>

namespace tuk::test {

inline void copyFolder(const QString& from, const QString& to) {
    std::filesystem::copy(from.toStdString(), to.toStdString(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

struct WindowFixture {
    QTemporaryDir home;
    QString programFolder;
    ScriptedOperator op;
    std::unique_ptr<ui::MainWindow> window;
    int exitCode = -1;

    // `prepare` may change the program folder before start-up.
    explicit WindowFixture(const QString& commandLine = {},
                           const std::function<void(const QString&)>& prepare = {}) {
        programFolder = home.filePath("program");
        QDir().mkpath(programFolder);
        copyFolder(TUK_DATA_DIR, programFolder);
        qputenv("HOME", home.path().toUtf8());
        if (prepare) prepare(programFolder);
        window = std::make_unique<ui::MainWindow>(QDir::toNativeSeparators(programFolder), commandLine);
        // No desktop folder: composers ask for their output folder.
        window->context().desktopFolder =
            utf8ToCp1252(QDir::toNativeSeparators(home.filePath("no-desktop")).toStdString());
        window->setScriptedOperator(&op);
        window->setExitAction([this](int code) { exitCode = code; });
        window->setFarewellPause(10);
    }

    bool start() { return window->startup(); }

    // A generated spool file of the layout in the temporary folder; returns its full name as the file dialog
    // gives it (native separators).
    std::string spool(spoolgen::Layout layout, const char* name, int documents, uint64_t seed = 7) {
        spoolgen::Options options;
        options.documents = documents;
        options.seed = seed;
        const std::string bytes = spoolgen::generate(layout, options);
        const QString file = home.filePath(name);
        std::ofstream(file.toStdString(), std::ios::binary) << bytes;
        return utf8ToCp1252(QDir::toNativeSeparators(file).toStdString());
    }

    QString logText() const {
        QFile f(QDir(programFolder).filePath("Tuk_SpoolManager_BRIX.log"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(cp1252ToUtf8(f.readAll().toStdString()));
    }
};

} // namespace tuk::test
