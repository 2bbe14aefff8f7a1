#pragma once
// DIFFIDE letters: one PDF per document, a page per spool page, with letterheads, the invoice table, the
// totals block, the closing texts and the payment-notes footer.

#include "compose/run_frame.h"
#include "spool/model.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tuk {

class Context;

class DiffideComposer final : public PerDocumentComposer {
public:
    explicit DiffideComposer(Context& ctx);
    ~DiffideComposer() override;

    std::string kindCode() const override { return "DI"; }
    std::string docTitle() const override;
    std::string outputFolder() const override;
    bool logsKindLine() const override { return true; }
    std::vector<RequiredPicture> requiredPictures() const override;
    size_t gather(const Model& model, size_t start, const std::function<void(size_t)>& scanned) override;
    std::string nameTagSource() const override;
    std::string codeSource() const override;
    std::string letterDate() const override;
    void draw(pdf::pdfWRITER& writer) override;
    std::unique_ptr<PerDocumentComposer> another() const override;

    // Rows kept of one document; the rest of a longer document is passed over.
    static constexpr size_t kMaxRows = 50000;

private:
    struct Layout;
    struct Row {
        RowCode code;
        std::string_view text;
    };

    std::string_view rowAt(size_t index) const { return index < rows_.size() ? rows_[index].text : ""; }
    // Rows before which an added page starts, where a spool page holds more invoices than its page takes.
    void planPages();
    void firstPage(pdf::pdfWRITER& w);
    void followingPage(pdf::pdfWRITER& w);
    void headings(pdf::pdfWRITER& w, float y) const;
    void footer(pdf::pdfWRITER& w) const;
    void invoice(pdf::pdfWRITER& w, std::string_view row);
    void totals(pdf::pdfWRITER& w, std::string_view capital) const;
    void closing(pdf::pdfWRITER& w) const;

    Context& ctx_;
    std::unique_ptr<const Layout> layout_;
    std::vector<Row> rows_;
    int page_ = 0;  // i: the page being drawn
    int pages_ = 0; // j: pages of the document
    float y_ = 0;   // baseline of the last invoice row
    std::vector<size_t> breaks_;
};

// Composes every processed DIFFIDE document of the model.
RunResult pdfStampaDI(Context& ctx, const Model& model, const std::string& folder);

} // namespace tuk
