#include "archive.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/safe_file.h"
#include "config/context.h"
#include "config/file_helpers.h"

#include <fstream>

namespace tuk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveFolder = "_archivio";

bool sameBytes(const fs::path& x, const fs::path& y) {
    std::ifstream a(x, std::ios::binary), b(y, std::ios::binary);
    std::error_code ec;
    if (!a || !b || fs::file_size(x, ec) != fs::file_size(y, ec) || ec) return false;
    std::string bufA(1 << 16, '\0'), bufB(1 << 16, '\0');
    while (a && b) {
        a.read(bufA.data(), static_cast<std::streamsize>(bufA.size()));
        b.read(bufB.data(), static_cast<std::streamsize>(bufB.size()));
        if (a.gcount() != b.gcount() || bufA.compare(0, a.gcount(), bufB, 0, b.gcount()) != 0) return false;
    }
    return true;
}

// Copies `from` to `to` through a temporary name and checks that the copy holds the same bytes. An empty
// file gives an empty copy.
bool copyVerified(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    SafeFile out;
    if (!in || !out.openFsName(to)) return false;
    std::string buf(1 << 16, '\0');
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.gcount() > 0 && !out.write(std::string_view(buf.data(), static_cast<size_t>(in.gcount()))))
            return false;
    }
    if (in.bad() || !out.commit()) return false;
    if (sameBytes(from, to)) return true;
    std::error_code ec;
    fs::remove(to, ec); // a copy that differs is no copy
    return false;
}

std::string freeArchiveName(const std::string& folder, const std::string& stamp, const std::string& file) {
    std::string name = folder + stamp + "_" + file;
    std::error_code ec;
    // Never overwrite an earlier archived copy made within the same second.
    for (int n = 2; fs::exists(fsPath(name), ec); ++n)
        name = folder + stamp + "_" + std::to_string(n) + "_" + file;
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
    if (ctx.fAskBAK && ctx.op.message("Vuoi archiviare il file" + where, "Vuoi spostare il file?",
                                      Icon::Question, Buttons::YesNo) != Answer::Yes)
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
        ctx.op.message("Impossibile archiviare il file dei dati dello spool" + where + "\r\n\r\nin\r\n\r\n[" +
                           archive + "]\r\n[" + soloFILE(target) + "]",
                       "Impossibile copiare ", Icon::Exclamation);
        result = ArchiveResult::CopyFailed;
    } else if (!fs::remove(fsPath(source), ec) || ec) {
        ctx.op.message(W("Il file dei dati dello spool è stato archiviato ma non si può eliminare") + where +
                           "\r\n\r\nLa copia archiviata:\r\n\r\n[" + archive + "]\r\n[" + soloFILE(target) +
                           "]",
                       "Impossibile eliminare il file", Icon::Exclamation);
        result = ArchiveResult::DeleteFailed;
    }

    ctx.op.showAlarm(false);
    ctx.op.showBusy(false);
    return result;
}

} // namespace tuk
