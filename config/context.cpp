/*
 * Builds a Context from raw folders or from copies of another context's settings and run options.
 * Progress calls remember the last range so a value alone can be forwarded with it.
 */
#include "context.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"

namespace tuk {

namespace {

Settings folders(std::string appPath, std::string settingsPath, Regional regional) {
    Settings s;
    s.regional = regional;
    s.appPATH = folderWithSeparator(std::move(appPath));
    // An empty settings path reuses the already normalised program folder.
    s.settingsPATH = settingsPath.empty() ? s.appPATH : folderWithSeparator(std::move(settingsPath));
    return s;
}

} // namespace

// The Settings base is built before the log member, so settingsPATH is already final when the
// log's file name is formed.
Context::Context(std::string appPath, Operator& o, const Clock& c, Regional r, std::string settingsPath)
    : Settings(folders(std::move(appPath), std::move(settingsPath), r)), op(o), clock(c),
      log(settingsPATH + kLogFileName, c, o) {}

Context::Context(const Settings& settings, const RunOptions& run, Operator& o, const Clock& c)
    : Settings(settings), RunOptions(run), op(o), clock(c), log(settingsPATH + kLogFileName, c, o) {}

std::string Context::captionBase() {
    return W("Tuk® SPOOL MANAGER (BRIX)");
}

std::string Context::baseCaption() const {
    return captionBase() + " " + kVersion;
}

void Context::setStatusText(int panel, const std::string& text) {
    // Panel numbers outside 1..9 are dropped without a message.
    if (panel >= 1 && panel <= 9) op.showStatus(panel, text);
}

void Context::setProgress(int minimum, int maximum, int value) {
    progressMin_ = minimum;
    progressMax_ = maximum;
    progressValue_ = value;
    op.showProgress(minimum, maximum, value);
}

void Context::setProgressValue(int value) {
    progressValue_ = value;
    op.showProgress(progressMin_, progressMax_, value);
}

} // namespace tuk
