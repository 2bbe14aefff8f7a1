#pragma once
// The check a run and a preview make before anything is drawn or written: every file the letters need
// (the kind's pictures, the OCR-B font, with pdfA=1 the look-alike fonts and the colour profile) and, for a
// run, the run folder. What is missing is named in one message, so no letter is ever drawn without it.

#include "common/problem.h"
#include "compose/run_frame.h"

#include <string>
#include <vector>

namespace tuk {

class Context;

// Every file the letters of a kind need: the composer's `pictures`, the OCR-B font when `ocrB` (the per-run
// kinds), and with pdfA=1 the twelve Liberation fonts and the sRGB profile.
std::vector<RequiredPicture> requiredFiles(const Context& ctx, std::vector<RequiredPicture> pictures,
                                           bool ocrB);

// What stops a run or a preview before it starts; empty `message` when nothing does.
struct Preflight {
    std::string message, title;        // one message naming every missing file (and the refused folder)
    std::vector<std::string> logLines; // one activity-log line for each
    std::string statusText;            // the run's closing text
    bool pictureMissing = false;       // a required picture is missing: the application ends
    bool folderRefused = false;
    bool passed() const { return message.empty(); }
};

// Checks `needed` and, when not empty, the run folder `folder` (with its trailing separator).
Preflight preflight(const std::vector<RequiredPicture>& needed, const std::string& folder = {});

// The problem a failed pre-flight reports.
Problem preflightProblem(const Preflight& check);

} // namespace tuk
