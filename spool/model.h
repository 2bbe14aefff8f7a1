#pragma once
// The loaded-document model: everything a spool load produces and the window, the list operations and the
// composers work on.
//
//  - rows        the row list `lstSRC`: code ("id" column), text ("riga" column) and tick, in file order;
//  - recipients  the recipient table `lvwDATA`: one row of nine columns per document;
//  - tree        the DIFFIDE document tree `tvwSRC`: document nodes, each followed by its children;
//  - meta        the recipient lines `lstMETA` of the legacy readers.
//
// Ownership: the Model owns all of it as plain values; texts are Windows-1252 bytes. The model is owned by
// its caller (the window, the batch program, a test); a load clears and refills it in place. A string_view
// handed out by rowText or nodeText stays valid until the rows (or the tree) are cleared, even across
// setRowText.
//
// Indexes are 0-based here. The row index the program shows and writes into node keys is this index + 1.

#include "spool/chunked_vector.h"
#include "spool/text_store.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tuk {

// The "id" column of a row: a code of the code table, a document number or nothing.
enum class RowCode : uint8_t {
    None,      // empty: print rows, blank rows, most document-end rows
    DocNumber, // the row's document number, zero-padded to Model::documentDigits()
    difB01,
    difB02,
    difB03,
    difB04,
    difC01,
    difD01,
    difF01,
    difI01,
    difK01,
    difL02,
    difM03,
    difN04,
    des,
    de2,
    ind,
    cap,
    loc,
    cli,
    deb,
    fat,
    tot, // "  des" ...
    data,
    dest,
    des2,
    prov,
    cod,
    dati,
    inte,
    spes,
};

// The exact text of a code ("difB01", "  des", " data" ...); empty for None and DocNumber.
std::string_view rowCodeText(RowCode code);

// Marker rows are told by the first nine characters of their text.
bool isDocumentStart(std::string_view rowText); // "* NEW DOC"
bool isPageStart(std::string_view rowText);     // "* NEW PAG"
bool isDocumentEnd(std::string_view rowText);   // "* END DOC"

// Marker texts as the readers write them.
std::string newDocMarker();                 // "* NEW DOC " and 70 "-"
std::string endDocMarker();                 // "* END DOC " and 70 "-"
std::string diffideStartMarker(char digit); // "* NEW DOC " or, past page 1, "* NEW PAG ", 69 "-", the digit
inline constexpr std::string_view kDiffideEndMarker = "* END DOC ";

// One row of the recipient table and of the run's CSV, its fields in the table's column order: "id",
// "destinatario", "indirizzo", "CAP", "località", "pr", "pag", "dim", "doc". Each reader fills the columns as
// its layout gives them, so a kind may hold another value in a column (PREAVVISI: the province under "id").
struct Recipient {
    std::string id;       // the customer code
    std::string name;     // the recipient's name
    std::string street;   // the street address
    std::string postcode; // CAP
    std::string town;     // the locality
    std::string province; // two letters
    std::string pages;    // pages of the letter
    std::string size;     // " "
    std::string document; // the document's number in the spool; empty: the row goes to no CSV

    static constexpr int kColumns = 9;
    // Column `c` (0-based) of the table.
    std::string& column(int c);
    const std::string& column(int c) const;

    bool operator==(const Recipient&) const = default;
};
inline constexpr int kRecipientColumns = Recipient::kColumns;

// Images of the DIFFIDE tree.
enum NodeImage : uint8_t {
    kImagePage = 1,      // " --------------- nuova pagina"
    kImageReady = 3,     // document ready, or an invoice already due
    kImageHeld = 4,      // document held back, or an invoice due this month or later
    kImageData = 5,      // address, date and total lines
    kImageNoInvoice = 6, // document without invoice rows
};

struct TreeNode {
    TextStore::Ref text;
    uint32_t row = 0;        // the row the node was made from (its key starts with row + 1)
    uint32_t parent = 0;     // kNoNode for a document node
    uint32_t childCount = 0; // children follow their document node directly
    uint8_t image = 0;
    bool tick = false;
};

class Model {
public:
    static constexpr uint32_t kNoNode = UINT32_MAX;

    // ---- rows ----
    size_t rowCount() const { return rows_.size(); }
    std::string_view rowText(size_t row) const { return rowTexts_.get(rows_[row].text); }
    // The text of the last row; there must be one.
    std::string_view lastRowText() const { return rowTexts_.get(rows_.back().text); }
    RowCode rowCode(size_t row) const { return rows_[row].code; }
    uint32_t rowDocument(size_t row) const { return rows_[row].document; }
    // The "id" column as shown: the code text or the zero-padded document number.
    std::string rowId(size_t row) const;
    bool rowTicked(size_t row) const { return rows_[row].tick; }

    // Every row is added ticked. `document` is the number shown for RowCode::DocNumber.
    void addRow(RowCode code, std::string_view text, uint32_t document = 0) {
        rows_.push_back({rowTexts_.add(text), document, code, true});
    }
    // These change one row only; tick propagation is in list_ops.h.
    void setRowTicked(size_t row, bool tick) { rows_[row].tick = tick; }
    // A changed text marks the rows as edited until they are cleared.
    void setRowText(size_t row, std::string_view text) {
        rows_[row].text = rowTexts_.add(text);
        edited_ = true;
    }
    // The operator changed a row's text since the rows were loaded (ticks do not count).
    bool edited() const { return edited_; }

    // Width of document numbers: 6 for DIFFIDE, 5 for every other kind.
    int documentDigits() const { return documentDigits_; }
    void setDocumentDigits(int digits) { documentDigits_ = digits; }

    // ---- recipient table and recipient lines: plain values, changed freely ----
    // The readers make one recipient row per document, in list order; a sort moves them.
    std::vector<Recipient> recipients;
    std::vector<std::string> meta;

    // The recipient row made for list document `n` (0-based), wherever a sort has moved it; null when none.
    const Recipient* documentRecipient(size_t n) const;
    Recipient* documentRecipient(size_t n);
    // The list document (0-based) recipient row `row` was made for: its own position until a sort moves it.
    size_t recipientDocument(size_t row) const;
    // Puts the recipient rows in a new order: `order` holds, for each new position, the old one.
    void reorderRecipients(const std::vector<size_t>& order);
    // Empties the recipient table (and forgets its order).
    void clearRecipients();

    // ---- DIFFIDE tree ----
    size_t nodeCount() const { return nodes_.size(); }
    const TreeNode& node(size_t n) const { return nodes_[n]; }
    std::string_view nodeText(size_t n) const { return nodeTexts_.get(nodes_[n].text); }
    // Indexes of the document nodes, in order.
    const std::vector<uint32_t>& documentNodes() const { return documentNodes_; }
    // Position of a node among its siblings.
    size_t nodePosition(size_t n) const;
    // The node key: the row index + 1 as six digits, "_", a running number, "_", the time of the build.
    // Unique within the tree; only the first six characters carry meaning.
    std::string nodeKey(size_t n) const;

    // Adds a document node (parent kNoNode) or a child of the last document node; returns its index.
    uint32_t addNode(uint32_t parent, uint32_t row, std::string_view text, uint8_t image);
    void setNodeImage(size_t n, uint8_t image) { nodes_[n].image = image; }
    void setNodeTicked(size_t n, bool tick) { nodes_[n].tick = tick; }
    void setKeyStamp(std::string stamp) { keyStamp_ = std::move(stamp); }

    // ---- clearing ----
    void clearRows();
    void clearTree();
    void clear(); // rows, tree, recipients and lines

    // Bytes held by the model (vectors' capacity and stored texts).
    size_t memoryBytes() const;

private:
    struct Row {
        TextStore::Ref text;
        uint32_t document = 0;
        RowCode code = RowCode::None;
        bool tick = true;
    };

    ChunkedVector<Row> rows_;
    TextStore rowTexts_;
    int documentDigits_ = 5;
    bool edited_ = false;

    // For each recipient row, the position the readers gave it; empty while the table keeps that order.
    std::vector<uint32_t> recipientDocuments_;
    std::vector<uint32_t> documentRecipients_; // the inverse: for each document, its recipient row

    ChunkedVector<TreeNode> nodes_;
    std::vector<uint32_t> documentNodes_;
    TextStore nodeTexts_;
    std::string keyStamp_ = "00000,000";
};

} // namespace tuk
