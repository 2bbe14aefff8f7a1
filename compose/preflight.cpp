/*
 * Lists and checks every file a kind of letter needs before anything is drawn or written.
 * requiredFiles builds the list: the caller's pictures, then the OCR-B font, and with pdfA set the
 * look-alike fonts and colour profile. preflight then tests each entry and, when given, the run
 * folder. It gathers one log line per fault and a single message in which entries with the same
 * text share one group, plus the title and status text. preflightProblem turns that result into
 * the problem the caller reports.
 */
#include "compose/preflight.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/platform.h"
#include "compose/run_files.h"
#include "config/context.h"
#include "config/file_helpers.h"

namespace tuk {

namespace {

// The look-alike fonts of PDF/A letters, as the writer names them.
constexpr const char* kLookAlikeFaces[] = {"LiberationSans", "LiberationSerif", "LiberationMono"};
constexpr const char* kLookAlikeStyles[] = {"Regular", "Bold", "Italic", "BoldItalic"};

// Appends "[path]" to the message's last group when it has the same text, else a new group.
void addToMessage(std::string& message, std::string& lastText, const std::string& text,
                  const std::string& lines) {
    // A group goes on only while the text matches the last group's, so two missing pictures read
    // "text", a blank line, then "[a]" and "[b]".
    if (!message.empty() && text == lastText) {
        message += "\r\n" + lines;
        return;
    }
    if (!message.empty()) message += "\r\n\r\n";
    message += text + "\r\n\r\n" + lines;
    lastText = text;
}

} // namespace

std::vector<RequiredPicture> requiredFiles(const Context& ctx, std::vector<RequiredPicture> pictures,
                                           bool ocrB) {
    std::vector<RequiredPicture> files = std::move(pictures);
    if (ocrB)
        files.push_back({ctx.appPATH + nativeSeparators(ctx.options.text("fontOCRB")),
                         W("Manca il carattere OCR-B!"), false});
    // has() is tested first, so a context that never read this option adds no PDF/A files.
    if (ctx.options.has("pdfA") && ctx.options.flag("pdfA")) {
        const std::string fonts = ctx.appPATH + "__font" + kSep;
        // Three faces times four styles gives twelve entries, such as "LiberationSans-Bold.ttf".
        for (const char* face : kLookAlikeFaces)
            for (const char* style : kLookAlikeStyles)
                files.push_back({fonts + face + "-" + style + ".ttf",
                                 W("Mancano dei caratteri delle lettere PDF/A!"), false});
        files.push_back({ctx.appPATH + "__icc" + kSep + "sRGB.icc",
                         W("Manca il profilo colore delle lettere PDF/A!"), false});
    }
    return files;
}

Preflight preflight(const std::vector<RequiredPicture>& needed, const std::string& folder) {
    Preflight check;
    std::string lastText;
    bool fileMissing = false;
    for (const RequiredPicture& f : needed) {
        const bool exists = fileESISTE(f.path);
        // A picture over the writer's limit is named with its size; a missing file with its path.
        const std::string tooLarge = exists && f.picture ? pictureRefusal(f.path) : "";
        // Only pictures are size-checked; a font or profile passes once it exists.
        if (exists && tooLarge.empty()) continue;
        fileMissing = true;
        check.pictureMissing = check.pictureMissing || f.picture;
        check.logLines.push_back(
            (f.picture ? "    pdfSTAMPA mancano le immagini [" : "    pdfSTAMPA manca il file [") + f.path +
            "]");
        if (tooLarge.empty()) {
            addToMessage(check.message, lastText, f.message, "[" + f.path + "]");
        } else {
            // The refusal text already names the path and size, so no path line follows it.
            // Clearing lastText makes the next entry start its own group.
            addToMessage(check.message, lastText, f.message + tooLarge, "");
            lastText.clear();
        }
    }
    // With no folder, as in a preview, only the files are checked.
    if (!folder.empty()) {
        std::string text, title, status, log;
        if (!cartellaESISTE(folder)) {
            log = "    pdfSTAMPA la cartella non esiste [" + folder + "]";
            text = W("La cartella per i PDF elaborati non esiste:");
            title = "Il percorso non esiste";
            status = W("lavoro interrotto: la cartella non esiste");
        } else if (!platform::folderWritable(fsPath(folder))) {
            log = "    pdfSTAMPA la cartella non accetta file [" + folder + "]";
            text = W("Impossibile scrivere nella cartella per i PDF elaborati:");
            title = "Cartella non scrivibile";
            status = W("lavoro interrotto: la cartella non è scrivibile");
        }
        if (!text.empty()) {
            check.folderRefused = true;
            check.logLines.push_back(log);
            addToMessage(check.message, lastText, text, "[" + folder + "]");
            check.title = title;
            check.statusText = status;
        }
    }
    // Missing files take over the title and status that a refused folder may have set.
    if (fileMissing) {
        check.title = "ATTENZIONE";
        check.statusText = W("lavoro interrotto: mancano dei file");
    }
    return check;
}

Problem preflightProblem(const Preflight& check) {
    // The kind is Folder only when the folder was refused and no file is missing, which shows as a
    // title other than "ATTENZIONE".
    return {check.folderRefused && check.title != "ATTENZIONE" ? ProblemKind::Folder
                                                               : ProblemKind::MissingFile,
            0, check.message, check.title, Icon::Error};
}

} // namespace tuk
