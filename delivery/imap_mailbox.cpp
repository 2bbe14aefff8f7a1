#include "delivery/imap_mailbox.h"

#include "common/text.h"
#include "delivery/curl_setup.h"

#include <algorithm>
#include <curl/curl.h>
#include <set>

namespace tuk {

namespace {

size_t onData(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The URL of the folder: the settings' URL, INBOX when it names none.
std::string folderUrl(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    const size_t scheme = url.find("://");
    const size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return path == std::string::npos ? url + "/INBOX" : url;
}

std::string uidSet(const std::vector<uint32_t>& uids) {
    std::string set;
    for (uint32_t uid : uids)
        set += (set.empty() ? "" : ",") + std::to_string(uid);
    return set;
}

// The number after `key` in a response line ("UID 17"); 0 without one.
uint32_t numberAfter(std::string_view line, std::string_view key) {
    const size_t at = findNoCase(line, key);
    if (at == std::string_view::npos) return 0;
    uint64_t n = 0;
    for (size_t i = at + key.size(); i < line.size() && line[i] >= '0' && line[i] <= '9' && n <= 0xFFFFFFFFu;
         ++i)
        n = n * 10 + static_cast<uint64_t>(line[i] - '0');
    return n > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(n);
}

// A Message-ID as an IMAP quoted string may carry it: printable ASCII without '"' and '\'.
bool quotable(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(),
                                      [](char c) { return c > 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

class ImapMailbox final : public Mailbox {
public:
    explicit ImapMailbox(ImapSettings settings) : s_(std::move(settings)), folder_(folderUrl(s_.url)) {
        curlInitOnce();
        curl_ = curl_easy_init();
    }
    ~ImapMailbox() override {
        if (curl_) curl_easy_cleanup(curl_); // says LOGOUT on a connection still open
        wipe(s_.password);
    }
    ImapMailbox(const ImapMailbox&) = delete;
    ImapMailbox& operator=(const ImapMailbox&) = delete;

    MailboxResult find(const std::string& messageId, std::vector<uint32_t>& uids) override;
    MailboxResult fetch(const std::vector<uint32_t>& uids, std::vector<std::string>& raws) override;

private:
    // One command on the folder, over the open connection when there is one: `command` as it goes (libcurl
    // decodes "%XX" in it), or with none a FETCH of the URL. The untagged answers of a command, or the
    // message's bytes, go to `out`.
    MailboxResult perform(const std::string& url, const std::string& command, std::string& out);

    ImapSettings s_;
    std::string folder_;
    CURL* curl_ = nullptr;
    char error_[CURL_ERROR_SIZE] = {};
    CURLcode last_ = CURLE_OK; // of the last command
};

MailboxResult ImapMailbox::perform(const std::string& url, const std::string& command, std::string& out) {
    if (!curl_) return {MailboxStatus::Unusable, "libcurl non inizializzata"};
    CURL* h = curl_;
    curl_easy_reset(h); // keeps the open connection
    error_[0] = '\0';
    out.clear();
    bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "imap,imaps") == CURLE_OK;
#else
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_IMAP | CURLPROTO_IMAPS)) == CURLE_OK;
#endif
    ok = ok && requireVerifiedTls(h, s_.caFile);
    ok = ok && curl_easy_setopt(h, CURLOPT_USERNAME, s_.user.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PASSWORD, s_.password.c_str()) == CURLE_OK;
    if (!command.empty()) ok = ok && curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, command.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &out) == CURLE_OK;
    ok = ok && setWaits(h, error_, s_.connectSeconds, s_.responseSeconds);
    if (!ok) return {MailboxStatus::Unusable, "impossibile preparare la richiesta"};

    const CURLcode rc = last_ = curl_easy_perform(h);
    if (rc == CURLE_OK) return {};
    const std::string why = curlFailure(rc, error_);
    if (rc == CURLE_LOGIN_DENIED) return {MailboxStatus::LoginRefused, why};
    if (unusableSetup(rc)) return {MailboxStatus::Unusable, why};
    // The server refused the command, or the folder.
    if (rc == CURLE_QUOTE_ERROR || rc == CURLE_REMOTE_ACCESS_DENIED) return {MailboxStatus::Unusable, why};
    return {MailboxStatus::ConnectionLost, why};
}

MailboxResult ImapMailbox::find(const std::string& messageId, std::vector<uint32_t>& uids) {
    uids.clear();
    if (!quotable(messageId)) return {}; // no message of ours has such an ID
    std::string out;
    const MailboxResult r = perform(
        folder_, "UID SEARCH HEADER X-Riferimento-Message-ID \"" + replaceAll(messageId, "%", "%25") + "\"",
        out);
    if (r.status != MailboxStatus::Ok) return r;
    for (const std::string& line : split(out, "\n")) {
        if (!startsWith(line, "* SEARCH")) continue;
        for (const std::string& word : split(line.substr(8), " ")) {
            const uint32_t uid = numberAfter(word, "");
            if (uid) uids.push_back(uid);
        }
    }
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return {};
}

MailboxResult ImapMailbox::fetch(const std::vector<uint32_t>& uids, std::vector<std::string>& raws) {
    raws.assign(uids.size(), std::string());
    if (uids.empty()) return {};
    // A whole message comes only with FETCH BODY[], which marks it seen: the flags are read first, and a
    // message that was not seen is made so again after.
    std::string out;
    MailboxResult r = perform(folder_, "UID FETCH " + uidSet(uids) + " (UID FLAGS)", out);
    if (r.status != MailboxStatus::Ok) return r;
    std::set<uint32_t> seen;
    for (const std::string& line : split(out, "\n"))
        if (containsNoCase(line, "\\Seen")) seen.insert(numberAfter(line, "UID "));

    for (size_t i = 0; i < uids.size(); ++i) {
        r = perform(folder_ + "/;UID=" + std::to_string(uids[i]), {}, raws[i]);
        if (last_ == CURLE_REMOTE_FILE_NOT_FOUND)
            raws[i].clear(); // gone since it was found
        else if (r.status != MailboxStatus::Ok)
            return r;
    }

    std::vector<uint32_t> unseen;
    for (uint32_t uid : uids)
        if (!seen.count(uid)) unseen.push_back(uid);
    // A flag left set is no loss: the bytes are read whatever this answers.
    if (!unseen.empty()) perform(folder_, "UID STORE " + uidSet(unseen) + " -FLAGS.SILENT (\\Seen)", out);
    return {};
}

} // namespace

std::unique_ptr<Mailbox> makeImapMailbox(const ImapSettings& settings) {
    return std::make_unique<ImapMailbox>(settings);
}

} // namespace tuk
