// The PEC receipt reader and its certification data, and the address check: any bytes give a result or the
// reason there is none, never a crash, and the texts kept are single lines.

#include "delivery/mail_address.h"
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

    // The certification data, as the signature's content is read, and an address of any bytes.
    Daticert d;
    const bool certified = readDaticert(bytes, d, why);
    if (certified && d.msgid.empty()) std::abort();
    for (const std::string* text : {&d.msgid, &d.sender, &d.delivery, &d.error})
        if (text->find_first_of("\r\n") != std::string::npos || text->size() > 300) std::abort();
    const std::string_view address = bytes.substr(0, 300);
    std::string wire;
    if (wireAddress(address, wire, why) && !isMailAddress(address)) std::abort();
    return 0;
}
