// Reading PDF files back: objects, filters, the page tree and every page's display list.

#include "pdf/page_content.h"
#include "pdf/pdf_reader.h"

#include <cstdlib>
#include <string>
#include <variant>

using namespace tuk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pdf::PdfFile file;
    std::string error;
    if (!file.open(std::string(reinterpret_cast<const char*>(data), size), error)) {
        if (error.empty() || !file.pages().empty()) std::abort(); // a refusal says why and keeps no page
        return 0;
    }
    if (file.pages().empty()) std::abort();
    pdf::PageContentReader reader(file);
    for (size_t p = 0; p < file.pages().size() && p < 64; ++p) {
        const pdf::PageContent page = reader.page(p);
        // Saves and restores pair up, whatever the stream does.
        long depth = 0;
        for (const pdf::PageItem& item : page.items) {
            depth += std::holds_alternative<pdf::SaveItem>(item) ? 1 : 0;
            depth -= std::holds_alternative<pdf::RestoreItem>(item) ? 1 : 0;
            if (depth < 0) std::abort();
        }
        if (depth != 0) std::abort();
    }
    return 0;
}
