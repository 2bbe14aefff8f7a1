#pragma once
// Writes valid spool files of every layout: invented names, addresses, invoices, amounts and dates,
// Windows-1252 text with CR LF line ends. The same seed and options always give the same bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace tuk::spoolgen {

enum class Layout { DI, NE, PR, SA, PS, SA_ASC, PS_ASC };

// "DI", "NE", "PR", "SA", "PS", "SA_ASC", "PS_ASC"; false for any other name.
bool parseLayout(std::string_view name, Layout& out);

struct Options {
    uint64_t seed = 1;
    int documents = 10;     // documents to write; ignored when minLines is set
    long long minLines = 0; // when above 0: write whole documents until at least this many lines
    bool padDiffide = true; // DIFFIDE lines padded with blanks to 132 columns (else cut after the text)
    // Data at the limits of the layouts: 40-character names and streets holding every Windows-1252 letter,
    // 45 or more invoices (DIFFIDE: on a page of 30), PREAVVISI localities, amounts up to 999.999.999,99
    // (SOLLECITI: every third reminder opens with an invoice in the billions).
    bool extreme = false;
};

std::string generate(Layout layout, const Options& options);

} // namespace tuk::spoolgen
