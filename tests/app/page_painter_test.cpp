// The page painter against poppler: letters of every kind, drawn by both at 100 dots an inch, must agree on
// where the ink is. TUK_PAINTER_PICTURES=<folder> keeps both pictures of every page there for looking at.

#include "compose/single_document.h"
#include "page_painter.h"
#include "pdf/pdf_reader.h"
#include "service/preview.h"
#include "window_fixture.h"

#include <QPainter>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <variant>

using namespace tuk;
using tuk::spoolgen::Layout;
using tuk::test::WindowFixture;

namespace {

constexpr double kDpi = 100;
constexpr int kBlock = 10;     // pixels a side of the blocks whose ink is compared
constexpr int kInkLevel = 160; // a grey below this is ink
constexpr int kGreyStep = 64;  // blurred pixels further apart than this differ

QImage grey(const QImage& image) {
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// A 3x3 box blur, so that edges one pixel apart do not count as differences.
QImage blurred(const QImage& in) {
    QImage out(in.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            int sum = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if (yy < 0 || xx < 0 || yy >= in.height() || xx >= in.width()) continue;
                    sum += in.constScanLine(yy)[xx];
                    ++n;
                }
            out.scanLine(y)[x] = static_cast<uchar>(sum / n);
        }
    return out;
}

// Ink a row (or column) holds, summed as darkness.
std::vector<double> profile(const QImage& image, bool rows) {
    std::vector<double> sums(static_cast<size_t>(rows ? image.height() : image.width()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sums[static_cast<size_t>(rows ? y : x)] += 255 - image.constScanLine(y)[x];
    return sums;
}

// The shift of b against a (pixels, within ±range) that lines their ink profiles up best.
int bestShift(const std::vector<double>& a, const std::vector<double>& b, int range) {
    int best = 0;
    double bestScore = -1;
    for (int s = -range; s <= range; ++s) {
        double score = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const long j = static_cast<long>(i) + s;
            if (j >= 0 && j < static_cast<long>(b.size())) score += a[i] * b[static_cast<size_t>(j)];
        }
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

struct Difference {
    QSize mine, theirs;
    double differingPixels = 0; // share of the page's pixels that differ after the blur
    double differingInk = 0;    // share of the inked pixels (in either picture) that differ after the blur
    int inkedBlocks = 0;
    int mismatchedBlocks = 0; // ink in one picture and not the other, or very different amounts
    QList<QRect> mismatched;
    int rowShift = 0, columnShift = 0;
    double inkRatio = 1; // the painter's ink over poppler's
    // Empty when the two pictures agree on where the ink is, else what differs.
    QString disagreement() const {
        if (std::abs(mine.width() - theirs.width()) > 1 || std::abs(mine.height() - theirs.height()) > 1)
            return "sizes differ";
        if (inkedBlocks < 50) return "no ink";
        // Poppler puts thin lines on whole pixels: a page of rules may line up best one pixel off.
        if (std::abs(rowShift) > 1 || std::abs(columnShift) > 1) return "shifted: " + text();
        if (mismatchedBlocks > std::max(3, inkedBlocks / 100)) return "ink elsewhere: " + text();
        if (differingPixels > 0.005 || differingInk > 0.08) return "pixels differ: " + text();
        if (std::abs(inkRatio - 1) > 0.06) return "ink amounts differ: " + text();
        return {};
    }
    QString text() const {
        return QString("pixels %1%, ink %2%, blocks %3 of %4, shift %5/%6, ink ratio %7")
            .arg(100 * differingPixels, 0, 'f', 3)
            .arg(100 * differingInk, 0, 'f', 2)
            .arg(mismatchedBlocks)
            .arg(inkedBlocks)
            .arg(rowShift)
            .arg(columnShift)
            .arg(inkRatio, 0, 'f', 3);
    }
};

Difference compare(const QImage& mine, const QImage& theirs) {
    Difference d;
    d.mine = mine.size();
    d.theirs = theirs.size();
    const int w = std::min(mine.width(), theirs.width()), h = std::min(mine.height(), theirs.height());
    const QImage a = blurred(mine.copy(0, 0, w, h)), b = blurred(theirs.copy(0, 0, w, h));
    long differing = 0, inked = 0, inkDiffering = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int pa = a.constScanLine(y)[x], pb = b.constScanLine(y)[x];
            const bool ink = pa < kInkLevel || pb < kInkLevel;
            const bool differ = std::abs(pa - pb) > kGreyStep;
            differing += differ;
            inked += ink;
            inkDiffering += ink && differ;
        }
    d.differingPixels = static_cast<double>(differing) / (static_cast<double>(w) * h);
    d.differingInk = inked ? static_cast<double>(inkDiffering) / static_cast<double>(inked) : 0;
    for (int by = 0; by + kBlock <= h; by += kBlock)
        for (int bx = 0; bx + kBlock <= w; bx += kBlock) {
            double da = 0, db = 0;
            for (int y = by; y < by + kBlock; ++y)
                for (int x = bx; x < bx + kBlock; ++x) {
                    da += 255 - mine.constScanLine(y)[x];
                    db += 255 - theirs.constScanLine(y)[x];
                }
            da /= kBlock * kBlock;
            db /= kBlock * kBlock;
            d.inkedBlocks += da > 8 || db > 8;
            // Clear ink against next to none, or very different amounts: not a matter of edges drawn
            // a little lighter or darker.
            if (std::abs(da - db) > 32 || (std::max(da, db) > 24 && std::min(da, db) < 3)) {
                ++d.mismatchedBlocks;
                d.mismatched.push_back(QRect(bx, by, kBlock, kBlock));
            }
        }
    const std::vector<double> mineRows = profile(mine.copy(0, 0, w, h), true);
    const std::vector<double> theirRows = profile(theirs.copy(0, 0, w, h), true);
    const double mineInk = std::accumulate(mineRows.begin(), mineRows.end(), 0.0);
    const double theirInk = std::accumulate(theirRows.begin(), theirRows.end(), 0.0);
    d.inkRatio = theirInk > 0 ? mineInk / theirInk : 0;
    d.rowShift = bestShift(profile(mine.copy(0, 0, w, h), true), profile(theirs.copy(0, 0, w, h), true), 6);
    d.columnShift =
        bestShift(profile(mine.copy(0, 0, w, h), false), profile(theirs.copy(0, 0, w, h), false), 6);
    return d;
}

// pdftoppm's pages of a file, in grey. Poppler finds the fonts a file does not embed through fontconfig: it
// is given only `fontFolder`, so that it draws the standard families with the Liberation fonts the painter
// uses (the usual aliases send Arial, Times New Roman and Courier New to them), and the two can be compared.
QList<QImage> popplerPages(const QString& pdf, const QString& folder, const QString& fontFolder) {
    QFile config(folder + "/fonts.conf");
    config.open(QIODevice::WriteOnly);
    config.write(QString("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><cachedir>%2/fc-cache</cachedir>"
                         "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include></fontconfig>\n")
                     .arg(fontFolder.toHtmlEscaped(), folder.toHtmlEscaped())
                     .toUtf8());
    config.close();
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FONTCONFIG_FILE", config.fileName());
    p.setProcessEnvironment(environment);
    p.start("pdftoppm", {"-r", QString::number(kDpi), "-gray", pdf, folder + "/page"});
    p.waitForFinished(120000);
    QList<QImage> pages;
    const QStringList files = QDir(folder).entryList({"page*.pgm"}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        pages.push_back(grey(QImage(folder + "/" + f)));
    return pages;
}

// A letter composed as the preview composes it, and poppler's pictures of its pages.
struct Letter {
    std::string pdf;
    QList<QImage> poppler;
};

Letter composeLetter(WindowFixture& f, Layout layout, const char* command, SpoolKind kind, bool extreme,
                     bool archival) {
    ui::MainWindow& w = *f.window;
    spoolgen::Options options;
    options.documents = 3;
    options.seed = 5;
    options.extreme = extreme;
    const QString spool = f.home.filePath("spool.txt");
    QFile out(spool);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray::fromStdString(spoolgen::generate(layout, options)));
    out.close();
    f.op.files.push_back({utf8ToCp1252(QDir::toNativeSeparators(spool).toStdString())});
    w.action(command)->trigger();
    w.context().options.at("pdfA").flag = archival;
    const LetterPreview preview = previewLetter(w.context(), w.model(), kind, nthDocumentStart(w.model(), 2));
    Letter letter{preview.pdf, {}};
    if (!preview.reason.empty()) return letter;
    const QString pdfName = f.home.filePath("letter.pdf");
    QFile pdfFile(pdfName);
    pdfFile.open(QIODevice::WriteOnly);
    pdfFile.write(letter.pdf.data(), static_cast<qsizetype>(letter.pdf.size()));
    pdfFile.close();
    const QString popplerFolder = f.home.filePath("poppler");
    QDir(popplerFolder).removeRecursively();
    QDir().mkpath(popplerFolder);
    letter.poppler = popplerPages(pdfName, popplerFolder, f.programFolder + "/__font");
    const QString keep = qEnvironmentVariable("TUK_PAINTER_PICTURES");
    if (!keep.isEmpty()) QFile::copy(pdfName, QString("%1/%2.pdf").arg(keep, QTest::currentDataTag()));
    return letter;
}

// Keeps the pictures of a page for looking at, the blocks that differ marked on the painter's.
void keepPictures(const QImage& mine, const QImage& theirs, const Difference& d, size_t page) {
    const QString keep = qEnvironmentVariable("TUK_PAINTER_PICTURES");
    if (keep.isEmpty()) return;
    const QString stem = QString("%1/%2-%3").arg(keep, QTest::currentDataTag()).arg(page + 1);
    mine.save(stem + "-painter.png");
    theirs.save(stem + "-poppler.png");
    QImage marked = mine.convertToFormat(QImage::Format_RGB32);
    QPainter onMarked(&marked);
    for (const QRect& r : d.mismatched)
        onMarked.fillRect(r, QColor(255, 0, 0, 90));
    onMarked.end();
    marked.save(stem + "-blocks.png");
}

} // namespace

class PagePainterTest : public QObject {
    Q_OBJECT
private slots:
    void drawsLettersWherePopplerDoes() {
        QFETCH(int, layout);
        QFETCH(QString, command);
        QFETCH(int, kind);
        QFETCH(bool, extreme);
        QFETCH(bool, archival);
        WindowFixture f;
        QVERIFY(f.start());
        const Letter letter = composeLetter(f, static_cast<Layout>(layout), command.toUtf8().constData(),
                                            static_cast<SpoolKind>(kind), extreme, archival);
        QVERIFY(!letter.pdf.empty());

        pdf::PdfFile file;
        std::string error;
        QVERIFY2(file.open(letter.pdf, error), error.c_str());
        QCOMPARE(static_cast<qsizetype>(file.pages().size()), letter.poppler.size());
        pdf::PageContentReader reader(file);
        ui::PagePainter painter(f.programFolder + "/__font/");
        for (size_t p = 0; p < file.pages().size(); ++p) {
            const pdf::PageContent page = reader.page(p);
            QVERIFY2(page.problems.empty(), page.problems.empty() ? "" : page.problems.front().c_str());
            const QImage mine = grey(painter.render(page, kDpi));
            const QImage& theirs = letter.poppler[static_cast<qsizetype>(p)];
            const Difference d = compare(mine, theirs);
            const QString where = QString("%1 page %2: ").arg(QTest::currentDataTag()).arg(p + 1);
            qInfo().noquote() << where + d.text();
            keepPictures(mine, theirs, d, p);
            QVERIFY2(d.disagreement().isEmpty(), qPrintable(where + d.disagreement()));
        }
    }
    void drawsLettersWherePopplerDoes_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("extreme");
        QTest::addColumn<bool>("archival");
        const struct {
            const char* name;
            Layout layout;
            const char* command;
            SpoolKind kind;
        } kinds[] = {
            {"DI", Layout::DI, "daLOAD", SpoolKind::DI}, {"NE", Layout::NE, "neLOAD", SpoolKind::NE},
            {"PR", Layout::PR, "prLOAD", SpoolKind::PR}, {"SA", Layout::SA, "saLOAD", SpoolKind::SA},
            {"PS", Layout::PS, "psLOAD", SpoolKind::PS},
        };
        for (const auto& k : kinds)
            for (const bool extreme : {false, true})
                for (const bool archival : {false, true})
                    QTest::newRow(qPrintable(
                        QString("%1%2%3").arg(k.name, extreme ? "-extreme" : "", archival ? "-pdfa" : "")))
                        << static_cast<int>(k.layout) << k.command << static_cast<int>(k.kind) << extreme
                        << archival;
    }

    // The comparison itself: a page drawn with a fault must disagree with poppler's.
    void aFaultyDrawingDisagrees() {
        QFETCH(int, fault);
        WindowFixture f;
        QVERIFY(f.start());
        const Letter letter = composeLetter(f, Layout::SA, "saLOAD", SpoolKind::SA, false, false);
        QVERIFY(!letter.poppler.isEmpty());
        pdf::PdfFile file;
        std::string error;
        QVERIFY(file.open(letter.pdf, error));
        pdf::PageContentReader reader(file);
        pdf::PageContent page = reader.page(0);
        std::vector<pdf::PageItem> kept;
        size_t textRuns = 0;
        for (pdf::PageItem& item : page.items) {
            if (std::holds_alternative<pdf::ImageItem>(item) && fault == 0) continue; // pictures left out
            if (auto* text = std::get_if<pdf::TextItem>(&item)) {
                ++textRuns;
                if (fault == 1 && textRuns == 8) text->matrix.f -= 6; // one line 6 points low
                if (fault == 2) text->size *= 1.1;                    // text a tenth too large
                if (fault == 3) text->matrix.e += 2;                  // all text 2 points to the right
                if (fault == 4) text->matrix.f -= 2;                  // all text 2 points low
            }
            kept.push_back(std::move(item));
        }
        page.items = std::move(kept);
        ui::PagePainter painter(f.programFolder + "/__font/");
        const QImage mine = grey(painter.render(page, kDpi));
        const Difference d = compare(mine, letter.poppler[0]);
        qInfo().noquote() << QTest::currentDataTag() << d.text();
        keepPictures(mine, letter.poppler[0], d, 0);
        QVERIFY2(!d.disagreement().isEmpty(), qPrintable(d.text()));
    }
    void aFaultyDrawingDisagrees_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("no pictures") << 0;
        QTest::newRow("a line misplaced") << 1;
        QTest::newRow("text too large") << 2;
        QTest::newRow("text to the right") << 3;
        QTest::newRow("text too low") << 4;
    }
};

QTEST_MAIN(PagePainterTest)
#include "page_painter_test.moc"
