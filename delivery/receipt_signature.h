#pragma once
// The S/MIME signature of a PEC receipt, checked against the certificates of the PEC providers the office
// trusts (the PEM file of the option "certificatiPEC"): only the content a valid signature of a trusted
// provider covers is believed, and of it the certification data (daticert.xml).

#include "delivery/receipt.h"

#include <memory>
#include <string>
#include <string_view>

namespace tuk {

class ReceiptVerifier {
public:
    virtual ~ReceiptVerifier() = default;
    // The daticert.xml a valid signature of a trusted provider covers in the receipt's raw bytes; false,
    // with why (Italian), for a receipt without one. Any bytes are safe to give.
    virtual bool verify(std::string_view raw, Daticert& out, std::string& why) const = 0;
};

// A verifier that trusts the certificates of a PEM file (CA or provider certificates). Null, with why
// (Italian), when the file names none or cannot be read, or where the program was built without OpenSSL.
std::unique_ptr<ReceiptVerifier> makeReceiptVerifier(const std::string& pemFile, std::string& why);

} // namespace tuk
