#pragma once
// NEGOZIAZIONI letters: one one-page PDF per document, its paragraphs laid out as rich text with the
// recipient's name, the amount and the invoice list put in through placeholders.

#include "compose/run_frame.h"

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

    Context& ctx_;
    std::unique_ptr<const Layout> layout_;
    std::array<std::string, kFields> fields_;
};

// Composes every processed NEGOZIAZIONI document of the model.
RunResult pdfStampaNE(Context& ctx, const Model& model, bool autoDIR);

} // namespace tuk
