// The PEC receipt reader: any bytes give a receipt or the reason they are none, never a crash, and the texts
// it keeps are single lines.

#include "delivery/receipt.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tuk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Receipt r;
    std::string why;
    const bool ok = parseReceipt(bytes, r, why);
    if (ok != why.empty()) std::abort();
    for (const std::string* text : {&r.reference, &r.subject, &r.error})
        if (text->find_first_of("\r\n") != std::string::npos || text->size() > 300) std::abort();
    if (ok && r.reference.empty()) std::abort();
    return 0;
}
