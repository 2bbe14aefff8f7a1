#include "delivery/smtp_mailer.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/text.h"
#include "config/file_helpers.h"
#include "delivery/curl_setup.h"
#include "delivery/mail_address.h"

#include <curl/curl.h>

namespace tuk {

namespace {

struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeFree {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;
using Mime = std::unique_ptr<curl_mime, MimeFree>;

Slist slistOf(const std::vector<std::string>& lines) {
    curl_slist* list = nullptr;
    for (const std::string& line : lines) {
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = longer;
    }
    return Slist(list);
}

// The server's answers of one transfer, as libcurl hands over their lines.
struct Replies {
    std::string lines;   // the answer being read
    std::string last;    // the last whole answer, its lines joined by blanks
    std::string refusal; // the first answer of 400 or more: the one that ended the transfer
    int refusalCode = 0;
    bool dataFollowed = false; // the server answered 354: the message's data went after it

    void clear() { *this = Replies(); }
};

size_t onReplyLine(char* data, size_t size, size_t count, void* user) {
    auto& r = *static_cast<Replies*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    auto digit = [&](size_t i) { return line[i] >= '0' && line[i] <= '9'; };
    const bool coded = line.size() >= 3 && digit(0) && digit(1) && digit(2);
    if (!coded) return size * count;
    if (!r.lines.empty()) r.lines += ' ';
    // Control characters and bytes beyond ASCII of a server's text are not kept.
    for (char c : line)
        r.lines += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (line.size() > 3 && line[3] == '-') return size * count;
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    r.last = std::move(r.lines);
    r.lines.clear();
    if (code == 354) r.dataFollowed = true;
    if (code >= 400 && r.refusalCode == 0) {
        r.refusalCode = code;
        r.refusal = r.last;
    }
    return size * count;
}

class SmtpMailer final : public Mailer {
public:
    explicit SmtpMailer(SmtpSettings settings) : s_(std::move(settings)) {
        curlInitOnce();
        curl_ = curl_easy_init();
    }
    ~SmtpMailer() override {
        closeConnection();
        wipe(s_.password);
    }
    SmtpMailer(const SmtpMailer&) = delete;
    SmtpMailer& operator=(const SmtpMailer&) = delete;

    MailResult send(const MailMessage& m) override;

private:
    // Ends the handle and its connection (QUIT on one still open); the next message opens a new one.
    void closeConnection() {
        if (!curl_) return;
        curl_easy_reset(curl_);
        release();
        curl_easy_cleanup(curl_);
        curl_ = nullptr;
    }
    void release() {
        mime_.reset();
        headers_.reset();
        recipients_.reset();
        partHeaders_.reset();
    }
    bool prepare(const MailMessage& m);
    MailResult outcome(CURLcode rc);

    SmtpSettings s_;
    CURL* curl_ = nullptr;
    // What the handle points at during a transfer; kept until the next one.
    Mime mime_;
    Slist headers_, recipients_, partHeaders_;
    std::string from_, body_, letter_;
    Replies replies_;
    char error_[CURL_ERROR_SIZE] = {};
};

bool SmtpMailer::prepare(const MailMessage& m) {
    CURL* h = curl_;
    curl_easy_reset(h); // keeps the open connection
    release();
    replies_.clear();
    error_[0] = '\0';

    from_ = "<" + cp1252ToUtf8(mailboxAddress(m.from)) + ">";
    body_ = cp1252ToUtf8(m.body);
    letter_ = fsPath(m.letterFile).string();
    headers_ = slistOf(mailHeaders(m));
    recipients_ = slistOf({"<" + cp1252ToUtf8(m.to) + ">"});
    partHeaders_ = slistOf({"Content-Disposition: " + attachmentDisposition(soloFILE(m.letterFile))});
    mime_.reset(curl_mime_init(h));
    if (!headers_ || !recipients_ || !partHeaders_ || !mime_) return false;

    curl_mimepart* text = curl_mime_addpart(mime_.get());
    curl_mimepart* letter = curl_mime_addpart(mime_.get());
    if (!text || !letter) return false;
    bool ok = curl_mime_data(text, body_.data(), body_.size()) == CURLE_OK &&
              curl_mime_type(text, "text/plain; charset=UTF-8") == CURLE_OK &&
              curl_mime_encoder(text, "quoted-printable") == CURLE_OK &&
              curl_mime_filedata(letter, letter_.c_str()) == CURLE_OK &&
              curl_mime_type(letter, "application/pdf") == CURLE_OK &&
              curl_mime_encoder(letter, "base64") == CURLE_OK &&
              curl_mime_headers(letter, partHeaders_.get(), 0) == CURLE_OK;
    if (!ok) return false;

    ok = curl_easy_setopt(h, CURLOPT_URL, s_.url.c_str()) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps") == CURLE_OK;
#else
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_SMTP | CURLPROTO_SMTPS)) == CURLE_OK;
#endif
    ok = ok && requireVerifiedTls(h, s_.caFile);
    ok = ok && curl_easy_setopt(h, CURLOPT_USERNAME, s_.user.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PASSWORD, s_.password.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_MAIL_FROM, from_.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients_.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_MIMEPOST, mime_.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onReplyLine) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HEADERDATA, &replies_) == CURLE_OK;
    ok = ok && setWaits(h, error_, s_.connectSeconds, s_.responseSeconds);
    return ok;
}

MailResult SmtpMailer::outcome(CURLcode rc) {
    const Replies& r = replies_;
    if (rc == CURLE_OK) return {MailStatus::Sent, r.last};
    const std::string why = curlFailure(rc, error_);
    if (rc == CURLE_LOGIN_DENIED) return {MailStatus::LoginRefused, r.refusal.empty() ? why : r.refusal};
    if (unusableSetup(rc)) return {MailStatus::Unusable, why};
    // Authentication required, too weak, refused, or needing encryption (RFC 4954).
    if (r.refusalCode == 530 || r.refusalCode == 534 || r.refusalCode == 535 || r.refusalCode == 538)
        return {MailStatus::LoginRefused, r.refusal};
    if (r.refusalCode >= 500) return {MailStatus::Refused, r.refusal};
    if (r.refusalCode >= 400) {
        // Only a refusal of one recipient (RCPT) or of this message's data concerns this letter alone.
        const std::string_view said(error_);
        const bool ofThisLetter = said.find("RCPT") != std::string_view::npos || r.dataFollowed;
        return {r.refusalCode != 421 && ofThisLetter ? MailStatus::Deferred : MailStatus::ServerBusy,
                r.refusal};
    }
    if (rc == CURLE_READ_ERROR || rc == CURLE_ABORTED_BY_CALLBACK)
        return {MailStatus::Refused, "lettera non leggibile: " + why};
    if (r.dataFollowed) {
        // The server may have taken the message unless its data did not all go out.
        curl_off_t sent = 0, size = -1;
        curl_easy_getinfo(curl_, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &size);
        if (size < 0 || sent >= size) return {MailStatus::Uncertain, why};
    }
    return {MailStatus::ConnectionLost, why};
}

MailResult SmtpMailer::send(const MailMessage& m) {
    if (!curl_) curl_ = curl_easy_init();
    if (!curl_) return {MailStatus::Unusable, "libcurl non inizializzata"};
    if (!prepare(m)) return {MailStatus::Unusable, "impossibile preparare il messaggio"};
    const CURLcode rc = curl_easy_perform(curl_);
    const MailResult result = outcome(rc);
    // After anything but a clean answer the session's state is unknown (a late reply may still come): the
    // next message never reads it as its own.
    if (rc != CURLE_OK) closeConnection();
    return result;
}

} // namespace

std::unique_ptr<Mailer> makeSmtpMailer(const SmtpSettings& settings) {
    return std::make_unique<SmtpMailer>(settings);
}

} // namespace tuk
