#pragma once
// NEGOZIAZIONI letters: one one-page PDF per document, its paragraphs laid out as rich text with the
// recipient's name, the amount and the invoice list put in through placeholders.

#include "compose/run_frame.h"
#include "pdf/writer.h"

#include <array>
#include <memory>
#include <string>

namespace tuk {

class Context;

class NegoziazioniComposer final : public PerDocumentComposer {
public:
    explicit NegoziazioniComposer(Context& ctx);
    ~NegoziazioniComposer() override;

    std::string kindCode() const override { return "NE"; }
    std::string docTitle() const override;
    std::string outputFolder() const override;
    bool logsKindLine() const override { return true; }
    std::string kindLogText() const override { return ""; }
    // The two letterheads; the signature picture is optional and not required.
    std::vector<RequiredPicture> requiredPictures() const override;
    size_t gather(const Model& model, size_t start, const std::function<void(size_t)>& scanned) override;
    std::string nameTagSource() const override { return field(kName); }
    std::string codeSource() const override { return field(kCustomer); }
    void draw(pdf::pdfWRITER& writer) override;
    std::unique_ptr<PerDocumentComposer> another() const override;

    // The rows after the document-start row, by position.
    enum Field {
        kName,
        kSecondName,
        kStreet,
        kPostcode,
        kTown,
        kCustomer,
        kDebt,
        kInvoices,
        kTotal,
        kFields
    };

    const std::string& field(Field f) const { return fields_[f]; }
    std::string subjectText() const;
    std::string bodyText() const;

private:
    struct Layout;
    // A part of the body on one page: its box top and height.
    struct BodyPiece {
        double top, height;
    };
    void setTags(pdf::pdfWRITER& w) const;
    // Extra lines the subject takes beyond its first, measured.
    int subjectExtraLines(const std::string& subject);
    // The body split over pages, from its box top on the first page.
    std::vector<BodyPiece> planBody(const std::string& body, double top);
    void startContinuation(pdf::pdfWRITER& w, int page, int pages) const;
    void pageEnd(pdf::pdfWRITER& w, int page, int pages) const;
    void footer(pdf::pdfWRITER& w) const;

    Context& ctx_;
    std::unique_ptr<const Layout> layout_;
    std::array<std::string, kFields> fields_;
    pdf::pdfWRITER measure_; // lays out rich boxes without a page, to plan where they go
};

// Composes every processed NEGOZIAZIONI document of the model.
RunResult pdfStampaNE(Context& ctx, const Model& model, const std::string& folder);

} // namespace tuk
