#pragma once
// PREAVVISI letters: one one-page PDF per notice, with title lines instead of a letterhead, rich-text
// paragraphs and the invoice rows of the notice placed by the table step.

#include "compose/run_frame.h"
#include "pdf/writer.h"

#include <memory>
#include <string>
#include <vector>

namespace tuk {

class Context;

class PreavvisiComposer final : public PerDocumentComposer {
public:
    explicit PreavvisiComposer(Context& ctx);
    ~PreavvisiComposer() override;

    std::string kindCode() const override { return "PR"; }
    std::string docTitle() const override;
    std::string outputFolder() const override;
    bool logsKindLine() const override { return false; }
    std::vector<RequiredPicture> requiredPictures() const override { return {}; }
    size_t gather(const Model& model, size_t start, const std::function<void(size_t)>& scanned) override;
    std::string nameTagSource() const override { return notice_.name; }
    std::string codeSource() const override { return notice_.customer; }
    std::string letterDate() const override { return notice_.date; }
    void draw(pdf::pdfWRITER& writer) override;
    std::unique_ptr<PerDocumentComposer> another() const override;

    // Body lines kept of one notice.
    static constexpr size_t kMaxInvoiceRows = 50000;

    // The values of one notice, by code; a code met twice keeps its last value.
    struct Notice {
        std::string date, name, secondName, address1, address2, postcodeTown, province, customer;
        std::string total, interest, expenses;
        std::vector<std::string> invoices; // the " dati" rows in order
    };
    const Notice& notice() const { return notice_; }

    // The texts of the six rich boxes.
    std::string subjectText() const;
    std::string bodyText() const;
    std::string noticeText() const;
    std::string courtText() const;
    std::string consequenceText() const;
    std::string greetingText() const;

    // An invoice row's five columns: blanks collapsed, split at blanks, a four-field row moved one column to
    // the right. False when the row does not give five fields; `fields` then holds what it has.
    static bool invoiceFields(std::string_view row, std::vector<std::string>& fields);

private:
    struct Layout;
    void setTags(pdf::pdfWRITER& w) const;
    // How much taller than its box the subject is, measured.
    float subjectOverflow(const std::string& subject);
    void headings(pdf::pdfWRITER& w, float y) const;

    Context& ctx_;
    std::unique_ptr<const Layout> layout_;
    Notice notice_;
    pdf::pdfWRITER measure_; // lays out rich boxes without a page, to plan where they go
};

// Composes every processed PREAVVISI document of the model.
RunResult pdfStampaPR(Context& ctx, const Model& model, const std::string& folder);

} // namespace tuk
