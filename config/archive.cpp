/*
 * Moves the loaded spool file into an "_archivio" subfolder of its own folder under a name that
 * starts with the current time, copying and verifying before the source is deleted. Each failure
 * adds one Archive problem and returns its own ArchiveResult. The operator sees the Archiving
 * phase from the copy onward and Idle at the end.
 */
#include "archive.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/safe_file.h"
#include "config/context.h"
#include "config/file_helpers.h"

#include <filesystem>

namespace tuk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveFolder = "_archivio";

// Tries "stamp_file" first, then "stamp_2_file", "stamp_3_file" and so on; an error while checking
// ends the search with the current name.
std::string freeArchiveName(const std::string& folder, const std::string& stamp, const std::string& file) {
    std::string name = folder + stamp + "_" + file;
    std::error_code ec;
    // Never overwrite an earlier archived copy made within the same second.
    for (int n = 2; fs::exists(fsPath(name), ec); ++n)
        name = folder + stamp + "_" + std::to_string(n) + "_" + file;
    return name;
}

} // namespace

ArchiveResult faiBACKUP(Context& ctx, std::vector<Problem>& problems) {
    auto report = [&](std::string text, std::string title) {
        problems.push_back({ProblemKind::Archive, 0, std::move(text), std::move(title), Icon::Exclamation});
    };
    const std::string folder = cartellaSLASH(ctx.lblSrcPATH);
    const std::string& file = ctx.lblSrcFILE;
    // The name "nuovo" returns before any folder check, so nothing is reported for it.
    if (!ctx.fBAK || file == "nuovo") return ArchiveResult::NotAsked;

    // cartellaSLASH gives empty text for a missing folder, and empty text never exists, so a
    // missing folder is caught here.
    if (!cartellaESISTE(folder)) {
        report("Impossibile aprire la cartella dei dati dello spool\r\n\r\n[" + ctx.lblSrcPATH + "]",
               "Il percorso non esiste");
        return ArchiveResult::MissingSource;
    }
    const std::string source = folder + file;
    const std::string where = "\r\n\r\n[" + folder + "]\r\n[" + file + "]";
    if (!fileESISTE(source)) {
        report("Impossibile aprire il file dei dati dello spool" + where, "Il file non esiste");
        return ArchiveResult::MissingSource;
    }
    if (ctx.fAskBAK && ctx.op.message("Vuoi archiviare il file" + where, "Vuoi spostare il file?",
                                      Icon::Question, Buttons::YesNo) != Answer::Yes)
        return ArchiveResult::Declined;

    ctx.op.showPhase(Phase::Archiving);

    const std::string archive = folder + kArchiveFolder + kSep;
    const std::string stamp = formatDateTime(ctx.clock.now(), "yyyyMMddhhmmss");
    std::error_code ec;
    // A failed create_directory is not reported on its own; ec is ignored and the outcome rests on
    // the copy below.
    if (!cartellaESISTE(archive)) fs::create_directory(fsPath(archive), ec);
    const std::string target = freeArchiveName(archive, stamp, file);

    ArchiveResult result = ArchiveResult::Archived;
    if (!copyFileVerified(fsPath(source), fsPath(target))) {
        report("Impossibile archiviare il file dei dati dello spool" + where + "\r\n\r\nin\r\n\r\n[" +
                   archive + "]\r\n[" + soloFILE(target) + "]",
               "Impossibile copiare ");
        result = ArchiveResult::CopyFailed;
    } else if (!fs::remove(fsPath(source), ec) || ec) {
        report(W("Il file dei dati dello spool è stato archiviato ma non si può eliminare") + where +
                   "\r\n\r\nLa copia archiviata:\r\n\r\n[" + archive + "]\r\n[" + soloFILE(target) + "]",
               "Impossibile eliminare il file");
        result = ArchiveResult::DeleteFailed;
    }

    ctx.op.showPhase(Phase::Idle);
    return result;
}

} // namespace tuk
