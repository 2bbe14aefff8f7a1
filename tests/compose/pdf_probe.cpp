/*
 * Runs the PDF readers through the shell and turns their output into words with boxes in
 * millimetres, image uses and sorted font names. runCommand is the single way out to a tool, and
 * every file name passes through shellQuoted first. findAll matches blank-separated words in
 * reading order on one line, and textAt tests a found box's alignment point and baseline against
 * an expected position. LetterFolder prepares a temporary program folder whose three letter
 * layouts and work paths are defined before being reset from the settings environment.
 */
#include "pdf_probe.h"

#include "common/fs_name.h"
#include "config/layouts.h"
#include "config/work_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace tuk::test {

namespace {

// "&amp;" comes last so that "&amp;lt;" ends as "&lt;", not "<". Each search restarts one past the
// replacement, so a produced "&" is not read again as the start of an entity.
std::string unescapeXml(std::string s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : kEntities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::string_view(from).size(), to);
    return s;
}

// Splits on any whitespace; an all-blank or empty text gives an empty vector.
std::vector<std::string> splitBlanks(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Descent over ascent plus descent of the readers' built-in metrics of the standard faces.
double descentShare(Face face) {
    // For example, Times gives 217 / 900 ≈ 0.241 of the box height below the baseline. A value
    // outside the enum gives 0, putting the baseline at the box bottom.
    switch (face) {
    case Face::Times:
        return 217.0 / (683 + 217);
    case Face::Courier:
        return 157.0 / (629 + 157);
    case Face::Arial:
        return 207.0 / (718 + 207);
    }
    return 0;
}

} // namespace

// The core name is first turned into a filesystem path, then wrapped in single quotes; each quote
// inside becomes '\'' (close, escaped quote, reopen). For example, O'K becomes 'O'\''K'.
std::string shellQuoted(const std::string& coreName) {
    std::string out = "'";
    for (char c : fsPath(coreName).string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Standard error is merged into the text. Status is -1 when popen fails or the process ends by a
// signal.
ToolOutput runCommand(const std::string& command) {
    ToolOutput out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.text.append(buffer, n);
    // release() hands the stream to this explicit pclose, so the unique_ptr's deleter does not
    // close it a second time.
    int status = pclose(pipe.release());
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::vector<PageWords> readWords(const std::string& pdf) {
    std::vector<PageWords> pages;
    // "-" makes pdftotext write its XHTML to standard output.
    const std::string xml = runCommand("pdftotext -bbox " + shellQuoted(pdf) + " -").text;
    static const std::regex kPage(R"(<page )");
    static const std::regex kWord(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    std::istringstream lines(xml);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Each "<page " line opens a new page. The matching is per line, so a word element is
        // expected on one line, and words before the first page are dropped.
        if (std::regex_search(line, kPage)) {
            pages.emplace_back();
        } else if (!pages.empty() && std::regex_search(line, m, kWord)) {
            // Points become millimetres by dividing by 72 / 25.4; for example, xMin 72 becomes
            // 25.4 mm. The y values keep pdftotext's top-down direction.
            pages.back().push_back({unescapeXml(m[5]), std::stod(m[1]) / kPointsPerMm,
                                    std::stod(m[2]) / kPointsPerMm, std::stod(m[3]) / kPointsPerMm,
                                    std::stod(m[4]) / kPointsPerMm});
        }
    }
    return pages;
}

double TextBox::baseline(Face face) const {
    // For example, a Times box from top 10 to bottom 14 gives 14 − 4 × 0.241 ≈ 13.04 mm.
    return bottom - (bottom - top) * descentShare(face);
}

std::vector<TextBox> findAll(const PageWords& page, std::string_view text) {
    const std::vector<std::string> wanted = splitBlanks(text);
    std::vector<TextBox> found;
    if (wanted.empty()) return found;
    // Slides a window of the wanted length over the page, and overlapping matches are all
    // reported. A word counts as on the line when its bottom is within 0.2 mm of the first word's
    // bottom.
    for (size_t i = 0; i + wanted.size() <= page.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < wanted.size() && match; ++k) {
            const WordBox& w = page[i + k];
            match = w.text == wanted[k] && std::abs(w.bottom - page[i].bottom) < 0.2;
        }
        if (!match) continue;
        // Top and bottom come from the first word only; left and right widen over all matched
        // words.
        TextBox box{page[i].left, page[i].right, page[i].top, page[i].bottom};
        for (size_t k = 1; k < wanted.size(); ++k) {
            box.left = std::min(box.left, page[i + k].left);
            box.right = std::max(box.right, page[i + k].right);
        }
        found.push_back(box);
    }
    return found;
}

::testing::AssertionResult textAt(const PageWords& page, std::string_view text, double x, double y,
                                  Align align, Face face, double tolerance) {
    const std::vector<TextBox> boxes = findAll(page, text);
    // An empty text also lands here, since findAll returns no boxes for it.
    if (boxes.empty()) return ::testing::AssertionFailure() << "\"" << text << "\" is not on the page";
    std::ostringstream seen;
    for (const TextBox& b : boxes) {
        // Centre compares the midpoint of left and right.
        const double at = align == Align::Left    ? b.left
                          : align == Align::Right ? b.right
                                                  : (b.left + b.right) / 2;
        if (std::abs(at - x) <= tolerance && std::abs(b.baseline(face) - y) <= tolerance)
            return ::testing::AssertionSuccess();
        // Every candidate's alignment point and baseline goes into the failure message.
        seen << " (" << at << ", " << b.baseline(face) << ")";
    }
    return ::testing::AssertionFailure()
           << "\"" << text << "\" wanted at (" << x << ", " << y << "), found at" << seen.str();
}

std::string pageText(const PageWords& page) {
    std::string out;
    for (const WordBox& w : page)
        out += (out.empty() ? "" : " ") + w.text;
    return out;
}

ToolOutput qpdfCheck(const std::string& pdf) {
    return runCommand("qpdf --check " + shellQuoted(pdf));
}

std::vector<ImageUse> listImages(const std::string& pdf) {
    std::vector<ImageUse> uses;
    // The first two lines of pdfimages -list are headings and a rule.
    std::istringstream lines(runCommand("pdfimages -list " + shellQuoted(pdf)).text);
    std::string line;
    std::getline(lines, line); // headings
    std::getline(lines, line); // rule
    while (std::getline(lines, line)) {
        // page num type width height color comp bpc enc interp object ID ...
        std::istringstream in(line);
        ImageUse u;
        std::string num, type, color, comp, bpc, enc, interp;
        // Unneeded columns are read into throwaways. A line that is short or has a non-integer in
        // a numeric column is dropped.
        if (in >> u.page >> num >> type >> u.width >> u.height >> color >> comp >> bpc >> enc >> interp >>
            u.object)
            uses.push_back(u);
    }
    return uses;
}

size_t distinctImages(const std::vector<ImageUse>& uses) {
    std::set<int> objects;
    for (const ImageUse& u : uses)
        objects.insert(u.object);
    return objects.size();
}

std::vector<std::string> fontNames(const std::string& pdf) {
    std::vector<std::string> names;
    std::istringstream lines(runCommand("pdffonts " + shellQuoted(pdf)).text);
    std::string line;
    // The first two lines of pdffonts are headings and a rule; only each later line's first field
    // is taken as the name.
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string name;
        // A subset's six-capital tag and "+" are dropped.
        if (in >> name) names.push_back(std::regex_replace(name, std::regex("^[A-Z]{6}\\+"), ""));
    }
    // Sorting makes the result independent of the order pdffonts lists fonts.
    std::sort(names.begin(), names.end());
    return names;
}

LetterFolder::LetterFolder() {
    namespace fs = std::filesystem;
    // The three shipped pictures are copied into the folder's own "__img".
    fs::create_directories(dir.path() / "__img");
    for (const char* picture :
         {"BRIX_Spool_Head_BANN_AvvTOLVEN.jpg", "BRIX_Spool_Head_BANN_AvvTOLVEN_2.jpg", "Brix_AvvTolven.jpg"})
        fs::copy_file(fs::path(TUK_DATA_DIR) / "__img" / picture, dir.path() / "__img" / picture);
    out = dir.folder() + "out" + kSep;
    fs::create_directories(fsPath(out));

    // Each layout must be defined before reset can give its entries their defaults from the
    // settings environment.
    defineLayout(LayoutKind::Diffide, ctx.diffide);
    defineLayout(LayoutKind::Negoziazioni, ctx.negoziazioni);
    defineLayout(LayoutKind::Preavvisi, ctx.preavvisi);
    for (SettingsGroup* layout : {&ctx.diffide, &ctx.negoziazioni, &ctx.preavvisi})
        layout->reset(ctx.settingsEnv());
    defineWorkPaths(ctx.paths);
    ctx.paths.reset(ctx.settingsEnv());
    // All three kinds write into the same "out" folder.
    diDST(ctx) = neDST(ctx) = prDST(ctx) = out;
    ctx.dtpDATA = DateTime{2026, 3, 2};
}

} // namespace tuk::test
