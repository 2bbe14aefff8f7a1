/*
 * Checks the S/MIME signature of a PEC receipt with OpenSSL. The raw bytes are parsed as S/MIME
 * and verified against an X509_STORE loaded from a PEM file. Only the content the signature covers
 * is handed to readDaticert. The unique_ptr deleters free each OpenSSL object on every return
 * path. Built without TUK_HAVE_CMS, makeReceiptVerifier only reports why there is no verifier.
 */
#include "delivery/receipt_signature.h"

#include "common/fs_name.h"

#ifdef TUK_HAVE_CMS
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#endif

namespace tuk {

#ifdef TUK_HAVE_CMS

namespace {

// 64 MiB; checking it first also keeps the size within the int that BIO_new_mem_buf takes.
constexpr size_t kMaxReceipt = 64u << 20;

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// The reason OpenSSL gives for the last failure, one line.
std::string lastError() {
    const unsigned long code = ERR_get_error();
    // ERR_get_error takes the oldest queued error, and clearing the queue keeps the others out of
    // a later message.
    ERR_clear_error();
    if (!code) return "motivo sconosciuto";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

class CmsVerifier final : public ReceiptVerifier {
public:
    explicit CmsVerifier(X509_STORE* store) : store_(store) {}

    bool verify(std::string_view raw, Daticert& out, std::string& why) const override {
        if (raw.size() > kMaxReceipt) {
            why = "ricevuta troppo grande";
            return false;
        }
        // Clearing first makes lastError report an error of this call, not one left from an
        // earlier one.
        ERR_clear_error();
        Bio in(BIO_new_mem_buf(raw.data(), static_cast<int>(raw.size())));
        BIO* detached = nullptr;
        // For a detached signature SMIME_read_CMS puts the signed content in detached, which
        // content then owns; otherwise it stays null.
        std::unique_ptr<CMS_ContentInfo, CmsFree> cms(in ? SMIME_read_CMS(in.get(), &detached) : nullptr);
        Bio content(detached);
        if (!cms) {
            why = "nessuna firma S/MIME leggibile (" + lastError() + ")";
            return false;
        }
        Bio covered(BIO_new(BIO_s_mem()));
        if (!covered ||
            CMS_verify(cms.get(), nullptr, store_.get(), content.get(), covered.get(), CMS_BINARY) != 1) {
            why = "firma non valida o di un gestore non fidato (" + lastError() + ")";
            return false;
        }
        char* bytes = nullptr;
        // covered holds the content CMS_verify wrote out; a negative size is read as empty.
        const long size = BIO_get_mem_data(covered.get(), &bytes);
        return readDaticert(std::string_view(bytes, size > 0 ? static_cast<size_t>(size) : 0), out, why);
    }

private:
    std::unique_ptr<X509_STORE, StoreFree> store_;
};

} // namespace

std::unique_ptr<ReceiptVerifier> makeReceiptVerifier(const std::string& pemFile, std::string& why) {
    if (pemFile.empty()) {
        why = "nessun certificato dei gestori PEC (certificatiPEC): nessuna ricevuta può essere verificata";
        return nullptr;
    }
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    const std::string file = fsPath(pemFile).string();
    // A file that loads yet leaves the store without any object is refused as well.
    if (!store || X509_STORE_load_file(store.get(), file.c_str()) != 1 ||
        sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())) == 0) {
        why = "certificati dei gestori PEC non leggibili [" + pemFile + "] (" + lastError() + ")";
        return nullptr;
    }
    // The store is released into CmsVerifier, which frees it through StoreFree.
    return std::make_unique<CmsVerifier>(store.release());
}

#else

std::unique_ptr<ReceiptVerifier> makeReceiptVerifier(const std::string&, std::string& why) {
    why = "questa versione del programma non verifica le firme delle ricevute (manca OpenSSL)";
    return nullptr;
}

#endif

} // namespace tuk
