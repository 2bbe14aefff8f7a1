#include "archive.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "config/context.h"
#include "config/file_helpers.h"

#include <fstream>

namespace tuk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveFolder = "_archivio";

// Copies `from` to `to` through a temporary name and checks that the copy holds the same bytes.
bool copyVerified(const fs::path& from, const fs::path& to) {
    fs::path temp = to;
    temp += ".part";
    std::error_code ec;
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!in || !out) return false;
        out << in.rdbuf();
        out.flush();
        if (!out || in.bad()) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    bool same = false;
    {
        std::ifstream a(from, std::ios::binary), b(temp, std::ios::binary);
        if (a && b && fs::file_size(from, ec) == fs::file_size(temp, ec) && !ec) {
            std::string bufA(1 << 16, '\0'), bufB(1 << 16, '\0');
            same = true;
            while (same && a && b) {
                a.read(bufA.data(), static_cast<std::streamsize>(bufA.size()));
                b.read(bufB.data(), static_cast<std::streamsize>(bufB.size()));
                same = a.gcount() == b.gcount() && bufA.compare(0, a.gcount(), bufB, 0, b.gcount()) == 0;
            }
        }
    }
    if (!same) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, to, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

std::string freeArchiveName(const std::string& folder, const std::string& stamp, const std::string& file) {
    std::string name = folder + stamp + "_" + file;
    std::error_code ec;
    // Never overwrite an earlier archived copy made within the same second.
    for (int n = 2; fs::exists(fsPath(name), ec); ++n) name = folder + stamp + "_" + std::to_string(n) + "_" + file;
    return name;
}

} // namespace

ArchiveResult faiBACKUP(Context& ctx) {
    const std::string folder = cartellaSLASH(ctx.lblSrcPATH);
    const std::string& file = ctx.lblSrcFILE;
    if (!ctx.fBAK || file == "nuovo") return ArchiveResult::NotAsked;

    if (!cartellaESISTE(folder)) {
        ctx.op.message("Impossibile aprire la cartella dei dati dello spool\r\n\r\n[" + ctx.lblSrcPATH + "]",
                       "Il percorso non esiste", Icon::Exclamation);
        return ArchiveResult::MissingSource;
    }
    const std::string source = folder + file;
    const std::string where = "\r\n\r\n[" + folder + "]\r\n[" + file + "]";
    if (!fileESISTE(source)) {
        ctx.op.message("Impossibile aprire il file dei dati dello spool" + where, "Il file non esiste",
                       Icon::Exclamation);
        return ArchiveResult::MissingSource;
    }
    if (ctx.fAskBAK && ctx.op.message("Vuoi archiviare il file" + where, "Vuoi spostare il file?", Icon::Question,
                                      Buttons::YesNo) != Answer::Yes)
        return ArchiveResult::Declined;

    ctx.op.showBusy(true);
    ctx.op.showAlarm(true);
    ctx.op.drainEvents();

    const std::string archive = folder + kArchiveFolder + kSep;
    const std::string stamp = formatDateTime(ctx.clock.now(), "yyyyMMddhhmmss");
    std::error_code ec;
    if (!cartellaESISTE(archive)) fs::create_directory(fsPath(archive), ec);
    const std::string target = freeArchiveName(archive, stamp, file);

    ArchiveResult result = ArchiveResult::Archived;
    if (!copyVerified(fsPath(source), fsPath(target))) {
        ctx.op.message("Impossibile archiviare il file dei dati dello spool" + where + "\r\n\r\nin\r\n\r\n[" + archive +
                           "]\r\n[" + soloFILE(target) + "]",
                       "Impossibile copiare ", Icon::Exclamation);
        result = ArchiveResult::CopyFailed;
    } else if (!fs::remove(fsPath(source), ec) || ec) {
        ctx.op.message(W("Il file dei dati dello spool è stato archiviato ma non si può eliminare") + where +
                           "\r\n\r\nLa copia archiviata:\r\n\r\n[" + archive + "]\r\n[" + soloFILE(target) + "]",
                       "Impossibile eliminare il file", Icon::Exclamation);
        result = ArchiveResult::DeleteFailed;
    }

    ctx.op.showAlarm(false);
    ctx.op.showBusy(false);
    return result;
}

} // namespace tuk
