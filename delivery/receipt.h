#pragma once
// A PEC receipt as the provider leaves it in the sender's mailbox: a signed message whose headers
// "X-Ricevuta" and "X-Riferimento-Message-ID" say what became of which message, with the certification data
// in a "daticert.xml" part. Only what the delivery register needs is read; the signature is checked by
// receipt_signature.h.

#include <string>
#include <string_view>

namespace tuk {

enum class ReceiptKind {
    Acceptance,      // "accettazione"
    NonAcceptance,   // "non-accettazione"
    TakenInCharge,   // "presa-in-carico"
    Delivery,        // "avvenuta-consegna"
    DeliveryError,   // "errore-consegna"
    DeliveryWarning, // "preavviso-errore-consegna"
    Virus,           // "rilevazione-virus"
};

// The word of "X-Ricevuta" (and of the "tipo" of daticert.xml).
const char* receiptWord(ReceiptKind k);
// The kind of a word, without regard to case and blanks around it; false for any other word.
bool parseReceiptWord(std::string_view word, ReceiptKind& out);
// What a saved receipt of the kind adds to its letter's name: "accettazione", "non-accettazione",
// "presa-in-carico", "consegna", "mancata-consegna", "preavviso-mancata-consegna", "rilevazione-virus".
const char* receiptFileTag(ReceiptKind k);

struct Receipt {
    ReceiptKind kind = ReceiptKind::Acceptance;
    std::string reference; // the Message-ID of the message it is about, as written
    std::string subject;   // decoded, one line
    std::string error;     // "errore-esteso" of daticert.xml, one line; empty without
};
// Texts above are core texts (Windows-1252).

// Reads a receipt from a message's raw bytes: "X-Ricevuta" (else the "tipo" of daticert.xml) and
// "X-Riferimento-Message-ID" (else the "msgid" of daticert.xml) are needed. False, with why (Italian), for a
// message that is no receipt or cannot be read. Any bytes are safe to give. Nothing of it is proven: only
// the signed daticert.xml (readDaticert over the content a signature covers) is.
bool parseReceipt(std::string_view raw, Receipt& out, std::string& why);

// What a provider certifies in the daticert.xml of a receipt.
struct Daticert {
    ReceiptKind kind = ReceiptKind::Acceptance; // the root's "tipo"
    std::string msgid;                          // the Message-ID of the message it is about
    std::string sender;                         // "mittente": who sent that message
    std::string delivery;                       // "consegna": the mailbox it was delivered to, if any
    std::string error;                          // "errore-esteso", one line
};
// Texts above are core texts (Windows-1252).

// The daticert.xml of a MIME entity (a receipt, or the content its signature covers), looked for through
// nested multiparts. False, with why (Italian), without one or without its "tipo" and "msgid".
bool readDaticert(std::string_view entity, Daticert& out, std::string& why);

} // namespace tuk
