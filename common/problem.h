#pragma once
// What went wrong in a call of the core, reported in its result in the order it arose; the presenter shows
// it (the window as a message box, the batch program on standard error).

#include "common/operator.h"

#include <cstddef>
#include <string>

namespace tuk {

enum class ProblemKind {
    MissingFile,  // a picture, font or colour profile the run needs is missing or unusable
    Folder,       // the run folder does not exist or takes no file
    LetterFailed, // a letter could not be written: it has no file under its name
    FileFailed,   // the run's CSV or run log could not be written
    LetterData,   // a document's data do not fit its layout; the letter is still made
    Archive,      // the archive step could not move the spool file
};

struct Problem {
    ProblemKind kind = ProblemKind::LetterFailed;
    size_t document = 0; // 1-based position among the list's documents; 0: the whole run
    std::string text, title;
    Icon icon = Icon::Error;
};

} // namespace tuk
