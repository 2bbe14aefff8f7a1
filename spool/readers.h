#pragma once
// The spool readers: each turns the bytes of one spool file into the model, without any window.
// The caller clears the model first (the load frame does); a reader only adds.

#include "common/format.h"
#include "spool/model.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tuk {

// Called after a pass of a reader's loop when its line counter is a multiple of 256.
using LineTick = std::function<void(int lines, int documents)>;

struct ReadResult {
    int lines = 0;                   // the reader's line counter
    int documents = 0;               // documents started
    bool columnError = false;        // doCOL1 met a table line of the wrong width: the load must stop here
    std::vector<long long> cutLines; // 1-based numbers of the lines cut at kMaxLineBytes
};

// The DIFFIDE layout texts a DIFFIDE load writes into its rows.
struct DiffideTexts {
    std::string indB01 = "Spett.le";
    std::string txtC01;
    std::string txtD01 = "Codice cliente:";
    std::string txtF01 = "Agente:";
};

ReadResult readDI(std::string_view bytes, const DiffideTexts& texts, Model& model, const LineTick& tick = {},
                  const Regional& regional = {});
ReadResult readNE(std::string_view bytes, Model& model, const LineTick& tick = {});
ReadResult readPR(std::string_view bytes, Model& model, const LineTick& tick = {});
ReadResult readSA(std::string_view bytes, Model& model, const LineTick& tick = {});
ReadResult readPS(std::string_view bytes, Model& model, const LineTick& tick = {});
ReadResult readSA_ASC(std::string_view bytes, Model& model, const LineTick& tick = {});
ReadResult readPS_ASC(std::string_view bytes, Model& model, const LineTick& tick = {});

// The blank PREAVVISI notice: 21 rows and its recipient row; `today` fills the " data" row.
void newPR(const DateTime& today, Model& model);

// Recipient-table builders of NEGOZIAZIONI and PREAVVISI: rebuild `recipients` from the rows.
void W_spoolToAnaNE(Model& model);
void W_spoolToAnaPR(Model& model);
// The same for the one document that holds `row`, after an edit: its row keeps its place in the table.
void W_rowToAnaNE(Model& model, size_t row);
void W_rowToAnaPR(Model& model, size_t row);

// DIFFIDE line helpers.
std::string toMATRIX(std::string_view line);  // blank runs become "§"
std::string rifaiDATA(std::string_view text); // d.mm.yy -> dd.mm.yy (also with "/" or "-")

} // namespace tuk
