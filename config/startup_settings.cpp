/*
 * Reads the settings in a fixed order, logging each step. The main options come first, because a
 * missing options file ends start-up before anything else is read. Next come the work paths, whose
 * missing file only warns, and then the three layouts, each of which can end start-up.
 */
#include "startup_settings.h"

#include "config/context.h"
#include "config/layouts.h"
#include "config/options.h"
#include "config/work_paths.h"

namespace tuk {

bool loadStartupSettings(Context& ctx) {
    ctx.logWRITE("Esecuzione delle procedure di avvio");
    ctx.logWRITE("Inizializzo il file [" + ctx.settingsPATH + kOptionsFile + "]");
    if (!readMainOptions(ctx)) return false;
    ctx.logWRITE("Inizializzo il file [" + ctx.settingsPATH + kPathsFile + "]");
    readWorkPaths(ctx);
    ctx.logWRITE("Inizializzo le variabili di ambiente");
    if (!readLayoutDIFFIDE(ctx)) return false;
    ctx.logWRITE("Inizializzo il layout delle DIFFIDE");
    if (!readLayoutNEGOZIAZIONI(ctx)) return false;
    ctx.logWRITE("Inizializzo il layout delle NEGOZIAZIONI");
    if (!readLayoutPREAVVISI(ctx)) return false;
    ctx.logWRITE("Inizializzo il layout dei PREAVVISI");
    return true;
}

} // namespace tuk
