/*
 * Backs the model's out-of-line parts: code texts, markers, row ids, node keys and positions,
 * clearing, recipient reordering and the memory estimate. Recipient rows keep the readers' order
 * until reorderRecipients builds a row-to-document map and its inverse. The lookups use that map
 * only while its size matches the table, and clearRecipients drops it.
 */
#include "model.h"

#include "common/format.h"

#include <algorithm>
#include <utility>

namespace tuk {

namespace {
// Indexed by the RowCode value, so the order must follow the enum; the first two entries stand for
// None and DocNumber.
constexpr std::string_view kCodes[] = {
    "",       "",       "difB01", "difB02", "difB03", "difB04", "difC01", "difD01",
    "difF01", "difI01", "difK01", "difL02", "difM03", "difN04", "  des",  "  de2",
    "  ind",  "  cap",  "  loc",  "  cli",  "  deb",  "  fat",  "  tot",  " data",
    " dest",  " des2",  " prov",  "  cod",  " dati",  " inte",  " spes",
};
static_assert(std::size(kCodes) == static_cast<size_t>(RowCode::spes) + 1);

} // namespace

std::string_view rowCodeText(RowCode code) {
    return kCodes[static_cast<size_t>(code)];
}

// Only the nine-character prefix is compared, so diffideStartMarker's texts, which differ after
// it, still match.
bool isDocumentStart(std::string_view t) {
    return t.starts_with("* NEW DOC");
}
bool isPageStart(std::string_view t) {
    return t.starts_with("* NEW PAG");
}
bool isDocumentEnd(std::string_view t) {
    return t.starts_with("* END DOC");
}

std::string newDocMarker() {
    return "* NEW DOC " + std::string(70, '-');
}
std::string endDocMarker() {
    return "* END DOC " + std::string(70, '-');
}
// Ten characters, 69 dashes and the digit give the same 80 characters as the other markers.
std::string diffideStartMarker(char digit) {
    return (digit == '1' ? "* NEW DOC " : "* NEW PAG ") + std::string(69, '-') + digit;
}

std::string Model::rowId(size_t row) const {
    const Row& r = rows_[row];
    // A document number is padded to documentDigits_, e.g. document 42 with five digits shows as
    // 00042.
    if (r.code == RowCode::DocNumber) return formatZeros(r.document, documentDigits_);
    return std::string(rowCodeText(r.code));
}

size_t Model::nodePosition(size_t n) const {
    const TreeNode& node = nodes_[n];
    // Children follow their document node directly, so a child's position is its distance past the
    // parent: parent 10, child 13 gives 2.
    if (node.parent != kNoNode) return n - node.parent - 1;
    // documentNodes_ is sorted because indexes are appended as nodes are added, so the count of
    // document nodes before n is its position.
    auto it = std::lower_bound(documentNodes_.begin(), documentNodes_.end(), static_cast<uint32_t>(n));
    return static_cast<size_t>(it - documentNodes_.begin());
}

std::string Model::nodeKey(size_t n) const {
    // Row 0 at node 4 gives 000001_000005_ followed by the stamp.
    return formatZeros(nodes_[n].row + 1LL, 6) + "_" + formatZeros(static_cast<long long>(n) + 1, 6) + "_" +
           keyStamp_;
}

uint32_t Model::addNode(uint32_t parent, uint32_t row, std::string_view text, uint8_t image) {
    uint32_t index = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back({nodeTexts_.add(text), row, parent, 0, image, false});
    // A child only raises its parent's count; nodePosition relies on children directly following
    // their parent.
    if (parent == kNoNode)
        documentNodes_.push_back(index);
    else
        ++nodes_[parent].childCount;
    return index;
}

void Model::clearRows() {
    rows_.clear();
    rowTexts_.clear();
    edited_ = false;
}

void Model::clearTree() {
    nodes_.clear();
    documentNodes_.clear();
    documentNodes_.shrink_to_fit();
    nodeTexts_.clear();
}

void Model::clear() {
    clearRows();
    clearTree();
    clearRecipients();
    recipients.shrink_to_fit();
    meta.clear();
    meta.shrink_to_fit();
}

namespace {
// Pointers to members in table column order; column c must lie from 0 to kColumns - 1, since it
// indexes this array directly.
constexpr std::string Recipient::*kRecipientFields[Recipient::kColumns] = {
    &Recipient::id,       &Recipient::name,  &Recipient::street, &Recipient::postcode, &Recipient::town,
    &Recipient::province, &Recipient::pages, &Recipient::size,   &Recipient::document};
} // namespace

std::string& Recipient::column(int c) {
    return this->*kRecipientFields[c];
}

const std::string& Recipient::column(int c) const {
    return this->*kRecipientFields[c];
}

const Recipient* Model::documentRecipient(size_t n) const {
    // A table refilled after a sort without clearRecipients is taken in the readers' order.
    if (recipientDocuments_.size() != recipients.size())
        return n < recipients.size() ? &recipients[n] : nullptr;
    // After a reorder, documentRecipients_ maps the document to its current row.
    return n < documentRecipients_.size() ? &recipients[documentRecipients_[n]] : nullptr;
}

Recipient* Model::documentRecipient(size_t n) {
    return const_cast<Recipient*>(std::as_const(*this).documentRecipient(n));
}

size_t Model::recipientDocument(size_t row) const {
    return recipientDocuments_.size() == recipients.size() && row < recipientDocuments_.size()
               ? recipientDocuments_[row]
               : row;
}

void Model::reorderRecipients(const std::vector<size_t>& order) {
    if (recipientDocuments_.size() != recipients.size()) {
        recipientDocuments_.resize(recipients.size());
        for (size_t i = 0; i < recipientDocuments_.size(); ++i)
            recipientDocuments_[i] = static_cast<uint32_t>(i);
    }
    std::vector<Recipient> rows;
    std::vector<uint32_t> documents;
    rows.reserve(order.size());
    documents.reserve(order.size());
    // order holds the old position for each new one; e.g. {2, 0, 1} makes old row 2 the new row 0,
    // giving recipientDocuments_ {2, 0, 1} and the inverse {1, 2, 0}.
    for (size_t from : order) {
        rows.push_back(std::move(recipients[from]));
        documents.push_back(recipientDocuments_[from]);
    }
    recipients = std::move(rows);
    recipientDocuments_ = std::move(documents);
    // The inverse, so a run finds each letter's row at once.
    documentRecipients_.assign(recipientDocuments_.size(), 0);
    for (size_t row = 0; row < recipientDocuments_.size(); ++row)
        documentRecipients_[recipientDocuments_[row]] = static_cast<uint32_t>(row);
}

void Model::clearRecipients() {
    recipients.clear();
    recipientDocuments_.clear();
    documentRecipients_.clear();
}

size_t Model::memoryBytes() const {
    size_t bytes = rows_.capacityBytes() + rowTexts_.capacityBytes() + nodes_.capacityBytes() +
                   documentNodes_.capacity() * sizeof(uint32_t) + nodeTexts_.capacityBytes();
    // Strings of capacity up to 15 are counted as held inside the object; longer ones add their
    // capacity plus the terminator.
    auto heap = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    bytes += recipients.capacity() * sizeof(Recipient);
    for (const Recipient& r : recipients)
        for (int c = 0; c < Recipient::kColumns; ++c)
            bytes += heap(r.column(c));
    bytes += meta.capacity() * sizeof(std::string);
    for (const std::string& s : meta)
        bytes += heap(s);
    return bytes;
}

} // namespace tuk
