/*
 * Generates synthetic print spools of seven layouts, and the same options always give the same
 * bytes. A Writer holds the one mt19937_64 seeded from Options::seed, the output buffer and the
 * line count. Each write function loops over documents, draws names, towns, codes and amounts from
 * fixed tables through that Writer, and appends CRLF-terminated lines. All randomness comes from
 * that single generator in a fixed order, so adding, removing or reordering any draw changes all
 * later output for the same seed. generate selects the layout's function and takes the buffer.
 */
#include "spoolgen.h"

#include "common/cp1252.h"
#include "common/format.h"

#include <array>
#include <random>
#include <vector>

namespace tuk::spoolgen {

namespace {

// name is UTF-8 and goes through W before output; postcode and province are written as they are.
struct Town {
    const char* postcode;
    const char* name; // UTF-8
    const char* province;
};

// Fixed tables indexed through pick(size). Entries with accented letters are UTF-8 and pass
// through W where they are used.
constexpr std::array<const char*, 16> kSurnames = {
    "ROSSI", "BIANCHI", "FERRARI", "ESPOSITO", "COLOMBO", "RICCI",   "MARINO", "GRECO",
    "BRUNO", "GALLO",   "CONTI",   "DE LUCA",  "COSTA",   "FONTANA", "NICOLÒ", "SANTORO"};
constexpr std::array<const char*, 10> kFirstNames = {"MARIO", "LUCA",   "GIULIA", "ANNA",  "PAOLO",
                                                     "SARA",  "NICOLA", "ELENA",  "MARCO", "FRANCESCA"};
constexpr std::array<const char*, 6> kForms = {"SRL", "SPA", "SNC", "SAS", "& C. SNC", "ATTIVITÀ SRL"};
constexpr std::array<const char*, 8> kStreets = {"VIA ROMA",     "VIA GARIBALDI",  "CORSO ITALIA",
                                                 "PIAZZA DUOMO", "VIA DELLA PACE", "VIALE EUROPA",
                                                 "VIA CAVOUR",   "LARGO CARDUCCI"};
constexpr std::array<Town, 8> kTowns = {{{"00100", "ROMA", "RM"},
                                         {"20121", "MILANO", "MI"},
                                         {"47121", "FORLÌ", "FC"},
                                         {"22063", "CANTÙ", "CO"},
                                         {"10121", "TORINO", "TO"},
                                         {"80100", "NAPOLI", "NA"},
                                         {"39100", "BOLZANO", "BZ"},
                                         {"40121", "BOLOGNA", "BO"}}};
constexpr std::array<const char*, 4> kLocalities = {"SAN MARTINO", "CASTELLO", "PONTE NUOVO", "VILLA"};
constexpr std::array<const char*, 4> kAgents = {"7A BIANCHI LUCA", "12 VERDI ANNA", "3B NERI PAOLO",
                                                "21 GIALLI SARA"};

// Every letter of Windows-1252, as UTF-8 text.
constexpr std::string_view kLetters =
    "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿŠšŽžŒœŸƒªº";
constexpr long long kMostCents = 99999999999;     // 999.999.999,99
constexpr long long kBillionCents = 123456789012; // 1.234.567.890,12

class Writer {
public:
    Writer(const Options& o) : rng_(o.seed), options_(o) {}

    // Returns a value in [0, n-1] from the generator modulo n, so n must be positive. range is
    // inclusive on both ends, so range(1, 180) gives 1 to 180.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    int range(int lo, int hi) { return lo + pick(hi - lo + 1); }

    // Every output line ends with CRLF and counts toward minLines.
    void line(std::string_view text) {
        out_ += text;
        out_ += "\r\n";
        ++lines_;
    }
    void lineUtf8(std::string_view utf8) { line(W(utf8)); }
    // Pads to 132 columns unless --trimmed cleared padDiffide. Longer lines are never cut.
    void padded(std::string text, size_t width = 132) {
        if (options_.padDiffide && text.size() < width) text.append(width - text.size(), ' ');
        line(text);
    }

    bool more(int written) const {
        return options_.minLines > 0 ? lines_ < options_.minLines : written < options_.documents;
    }

    bool extreme() const { return options_.extreme; }

    // A 40-character text: the start, then the next letters of Windows-1252 in turn, then the end.
    std::string longText(std::string start, std::string_view end) {
        static const std::string letters = W(kLetters);
        start += ' ';
        while (start.size() + 1 + end.size() < 40) {
            start += letters[letter_++ % letters.size()];
            if (start.size() % 9 == 0) start += ' ';
        }
        start += ' ';
        start += end;
        start.resize(40, ' ');
        return start;
    }

    // In ordinary data, one in three names is surname plus first name, and the rest are surname
    // plus company form.
    std::string name() {
        if (extreme()) return longText(W(kSurnames[pick(kSurnames.size())]), "SRL");
        std::string n = W(kSurnames[pick(kSurnames.size())]);
        if (pick(3) == 0) return n + " " + W(kFirstNames[pick(kFirstNames.size())]);
        return n + " " + W(kForms[pick(kForms.size())]);
    }
    std::string street() {
        if (extreme()) return longText(kStreets[pick(kStreets.size())], std::to_string(range(1, 180)));
        return std::string(kStreets[pick(kStreets.size())]) + " " + std::to_string(range(1, 180));
    }
    std::string locality() {
        if (extreme()) return longText("FRAZ.", "ALTA");
        return std::string("LOC. ") + kLocalities[pick(kLocalities.size())];
    }
    const Town& town() { return kTowns[pick(kTowns.size())]; }
    std::string agent() { return kAgents[pick(kAgents.size())]; }

    // "1.234,56"
    std::string amount(long long cents) {
        std::string whole = std::to_string(cents / 100);
        std::string grouped;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
            grouped += whole[i];
        }
        std::string c = std::to_string(cents % 100);
        return grouped + "," + (c.size() < 2 ? "0" + c : c);
    }
    // Ordinary amounts run from 15,00 to 9.500,00. In extreme data the first amount is 49999999999
    // cents, and later ones are 1 to 781249999 cents (kMostCents/128). Fifty-one of those plus the
    // first stay under about 898 million, leaving room for DIFFIDE's 2% interest and fees.
    long long cents() {
        if (!extreme()) return range(1500, 950000);
        // A document's first amount is half the limit, the others smaller: totals of up to 52 rows with
        // interest and fees stay within 999.999.999,99.
        if (firstAmount_) {
            firstAmount_ = false;
            return kMostCents / 2;
        }
        return static_cast<long long>(rng_() % static_cast<uint64_t>(kMostCents / 128)) + 1;
    }
    // Resets the first-amount state, so every document's first extreme amount is the half limit.
    void newDocument() { firstAmount_ = true; }
    // Invoices of a document: the usual count, or 45 and more.
    int invoices(int lo, int hi) { return extreme() ? range(45, 52) : range(lo, hi); }
    // Two digits with a leading zero: 7 becomes "07".
    std::string two(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }
    // The first digit is drawn from 1 to 9, so codes never start with 0; code(6) lies between
    // 100000 and 999999.
    std::string code(int digits) {
        std::string c;
        for (int i = 0; i < digits; ++i)
            c += static_cast<char>('0' + (i == 0 ? range(1, 9) : pick(10)));
        return c;
    }

    // Moves the buffer out, so the Writer is empty afterwards.
    std::string take() { return std::move(out_); }

private:
    std::mt19937_64 rng_;
    Options options_;
    std::string out_;
    long long lines_ = 0;
    size_t letter_ = 0;
    bool firstAmount_ = true;
};

// Right-aligns value so that it ends at column. For text "AB", value "12,00" and column 10, three
// spaces are added, giving "AB   12,00". If text is already too long, value is appended directly
// and nothing is cut.
std::string rightTo(std::string text, std::string_view value, size_t column) {
    size_t used = text.size() + value.size();
    if (used < column) text.append(column - used, ' ');
    text += value;
    return text;
}

// Cuts or pads the text to exactly width characters.
std::string fixed(std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.append(width - out.size(), ' ');
    return out;
}

// ---- DIFFIDE ----

void diffideHeader(Writer& w, char page, const std::string& name, const std::string& street, const Town& t,
                   const std::string& date, const std::string& ref, const std::string& agent) {
    // The first page and continuation pages get different marker characters, and the page digit
    // ends at column 80. Pages come from '1' + i / perPage: at most 3 with 8 rows per page and 24
    // invoices, and 2 with 30 per page and 52 invoices.
    std::string header = std::string("PRINT2K-SLR50NNAN") + (page == '1' ? W("§") : W("õ"));
    header = rightTo(header, std::string(1, page), 80);
    w.padded(header);
    w.padded(std::string(45, ' ') + name);
    w.padded(std::string(45, ' ') + street);
    // The town name is fixed at 22 characters, so the province always starts at column 74 (45 + 5
    // + 1 + 22 + 1).
    w.padded(std::string(45, ' ') + t.postcode + " " + fixed(W(t.name), 22) + t.province);
    w.padded(rightTo("", date, 61));
    w.padded("      Rif. " + ref);
    w.padded("        " + agent);
}

void writeDiffide(Writer& w) {
    int docs = 0;
    while (w.more(docs)) {
        ++docs;
        w.newDocument();
        std::string name = w.name(), street = w.street(), ref = w.code(6), agent = w.agent();
        const Town& t = w.town();
        std::string date = std::to_string(w.range(1, 28)) + "." + w.two(w.range(1, 12)) + ".23";
        // Extreme data always give 45 to 52 invoices. Otherwise one document in 40 has none and
        // prints only its header and totals of 0,00, 0,00, 50,00 and 50,00.
        int invoices = w.extreme() ? w.invoices(1, 24) : w.pick(40) == 0 ? 0 : w.range(1, 24);
        const int perPage = w.extreme() ? 30 : 8;
        diffideHeader(w, '1', name, street, t, date, ref, agent);
        long long total = 0;
        for (int i = 0; i < invoices; ++i) {
            // A new header starts after every perPage rows: with 8 per page, rows 8 and 16 open
            // pages 2 and 3.
            if (i > 0 && i % perPage == 0) {
                w.padded("");
                w.padded("   Segue ./.");
                diffideHeader(w, static_cast<char>('1' + i / perPage), name, street, t, date, ref, agent);
            }
            long long c = w.cents();
            total += c;
            // One due date in six falls in year 29, and the rest fall in years 21 to 23.
            bool future = w.pick(6) == 0;
            std::string due = w.two(w.range(1, 28)) + "/" + w.two(w.range(1, 12)) + "/" +
                              (future ? "29" : std::to_string(w.range(21, 23)));
            std::string row = rightTo("", std::to_string(w.range(1, 99999)), 9);
            row = rightTo(row, "20" + std::to_string(w.range(20, 23)), 20);
            // The third column is up to 50,00 above c, while the last column is c itself, and only
            // c enters the total.
            row = rightTo(row, w.amount(c + w.range(0, 5000)), 36);
            row = rightTo(row, due, 54);
            row = rightTo(row, w.amount(c), 71);
            w.padded(row);
        }
        // Interest is total/50 (2%, truncated) and fees are 50,00. For a total of 100000 cents the
        // rows read 1.000,00, 20,00, 50,00 and 1.070,00.
        long long interest = total / 50, fees = 5000;
        for (long long v : {total, interest, fees, total + interest + fees})
            w.padded(rightTo(std::string(20, ' '), w.amount(v), 71));
        w.padded("");
    }
}

// ---- NEGOZIAZIONI ----

void writeNegoziazioni(Writer& w) {
    int docs = 0;
    while (w.more(docs)) {
        ++docs;
        w.newDocument();
        const Town& t = w.town();
        w.padded("ragione sociale: " + w.name());
        w.padded("indirizzo     : " + w.street());
        w.padded("cap           : " + std::string(t.postcode));
        // The label itself has an accented letter, so it also goes through W.
        w.padded(W("località      : ") + W(t.name) + "   Prov.: " + t.province);
        w.padded("codice cliente: " + w.code(w.range(4, 6)));
        int invoices = w.invoices(1, 5);
        long long total = 0;
        // Items are collected first, because the debt line with their sum is printed before them.
        std::vector<std::string> items;
        for (int i = 0; i < invoices; ++i) {
            long long c = w.cents();
            total += c;
            items.push_back("fattura n. " + std::to_string(w.range(10, 99)) + "." +
                            std::to_string(w.range(100, 999)) + " Data    " + w.two(w.range(1, 28)) + "." +
                            w.two(w.range(1, 12)) + ".2023");
        }
        w.padded("debito        : " + w.amount(total));
        for (const std::string& item : items)
            w.padded("  " + item);
        w.padded("totale          " + w.amount(total));
        w.padded("");
    }
}

// ---- PREAVVISI ----

void writePreavvisi(Writer& w) {
    // PREAVVISI uses line rather than padded, so --trimmed has no effect on this layout.
    int docs = 0;
    while (w.more(docs)) {
        ++docs;
        w.newDocument();
        const Town& t = w.town();
        std::string date = w.two(w.range(1, 28)) + "/" + w.two(w.range(1, 12)) + "/2023";
        // The name is fixed at 44 characters, so the date always starts at the same column.
        w.line("P2K-PREAVVISO  " + fixed(w.name(), 44) + "   " + date);
        w.line("  " + w.street());
        // The second address line is the locality the letter prints between the town and the province.
        w.line(w.extreme() || w.pick(3) == 0 ? "  " + w.locality() : "");
        w.line("  " + std::string(t.postcode) + " " + W(t.name) + " (" + t.province + ")");
        w.line("Cod. cliente:  " + w.code(6));
        w.line("");
        // Every body line of a notice is one invoice row of the letter's table.
        long long total = 0;
        int invoices = w.invoices(1, 6);
        for (int i = 0; i < invoices; ++i) {
            long long c = w.cents();
            total += c;
            w.line(w.code(6) + " 2022 " + w.amount(c) + " " + w.two(w.range(1, 28)) + "/" +
                   w.two(w.range(1, 12)) + "/2022 " + w.amount(c));
        }
        w.line("");
        // Interest is total/40 (2.5%, truncated) and fees are 25,00. For a total of 400000 cents
        // the interest is 100,00 and the grand total is 4.125,00.
        long long interest = total / 40, fees = 2500;
        w.line("Totale Complessivo: " + w.amount(total + interest + fees));
        w.line("           capitale: " + w.amount(total));
        w.line("          Interessi: " + w.amount(interest));
        w.line("          Spese....: " + w.amount(fees));
        w.line("          Totale...: " + w.amount(total + interest + fees));
        w.line("");
    }
}

// ---- SOLLECITI and PROMEMORIA (host pages) ----

struct HostAddress {
    std::string customer, name, street, town;
};

// Draws customer code, name, street and town in that order. Each row is six spaces, a 50-column
// left field, one space and a 36-column right field. The town is padded to 27 characters, so the
// province always sits at the same column.
void hostAddress(Writer& w, HostAddress& a, bool sollecito) {
    const Town& t = w.town();
    a.customer = w.code(6);
    a.name = w.name();
    a.street = w.street();
    a.town = std::string(t.postcode) + " " + fixed(W(t.name), 27) + " " + t.province;
    std::string six(6, ' ');
    auto row = [&](std::string_view leftField, std::string_view field) {
        return six + fixed(leftField, 50) + " " + fixed(field, 36);
    };
    w.line("");
    w.line(six + "BRIX ITALIA SRL");
    w.line("");
    w.line(row(sollecito ? "Sollecito di pagamento" : "Promemoria scadenze",
               fixed("SPETT.LE DITTA", 30) + a.customer));
    w.line(row("Data: " + w.two(w.range(1, 28)) + "/05/2023", a.name));
    w.line(row("", a.street));
    w.line(row("Agente: " + w.agent(), ""));
    w.line(row("", a.town));
}

void writeSolleciti(Writer& w) {
    int docs = 0;
    while (w.more(docs)) {
        ++docs;
        w.newDocument();
        // Each reminder starts with a line holding only "1".
        w.line("1");
        HostAddress a;
        hostAddress(w, a, true);
        std::string six(6, ' ');
        w.line(six + "OGGETTO: SOLLECITO DI PAGAMENTO");
        w.lineUtf8("      Dalla verifica della Vostra posizione contabile risultano scoperte");
        w.line(six + "le partite sotto elencate. Vi preghiamo di provvedere al saldo");
        w.lineUtf8("      con la massima celerità, utilizzando il bollettino allegato.");
        w.line(six + "Qualora il pagamento fosse gia' stato effettuato, Vi preghiamo");
        w.line(six + "di non tenere conto della presente.");
        w.line("");
        w.line(six + "DOCUMENTO                DEL       SCADENZA                   IMPORTO");
        // The reader takes at most 20 item lines: extreme data fill them.
        int items = w.extreme() ? 20 : w.pick(25) == 0 ? 20 : w.range(1, 12);
        long long total = 0;
        for (int i = 0; i < items; ++i) {
            // Extreme data: every third reminder opens with an invoice in the billions.
            long long c = w.extreme() && docs % 3 == 0 && i == 0 ? kBillionCents : w.cents();
            total += c;
            // Number in columns 11-20 and date in 26-33 of the printed line, as the payment slip cuts them.
            std::string number = "2023/" + formatZeros(w.range(1, 99999), 5);
            std::string item = "FATTURA N " + number + " DEL 0" + std::to_string(w.range(1, 9)) + "/02/23  " +
                               w.two(w.range(1, 28)) + "/03/2023";
            // The item is fixed at 56 characters and four spaces are added, and then the amount is
            // right-aligned to end at column 76.
            item = rightTo(fixed(item, 56), "    ", 60);
            item = rightTo(item, w.amount(c), 76) + " E";
            w.line(six + item);
        }
        // The subtotal block is written only when fewer than 20 items were listed.
        if (items != 20) {
            w.line("+              ");
            w.line(rightTo(six, w.amount(total), 78));
            w.line("");
        }
        // The amount ends at column 78 of the line.
        w.line(rightTo(six + "IMPORTO DA PAGARE", w.amount(total), 78));
        w.line(six + "Distinti saluti");
        w.line(six + "BRIX ITALIA SRL");
        w.line(six + "Ufficio crediti");
        w.line("");
        w.line("");
        w.line("");
    }
}

// Reminder items are not totalled. After each row, a 60-space line may follow (one time in six)
// and a place-and-date line may follow (one time in nine), each an extra draw.
void writePromemoria(Writer& w) {
    int docs = 0;
    while (w.more(docs)) {
        ++docs;
        w.newDocument();
        w.line("1");
        HostAddress a;
        hostAddress(w, a, false);
        std::string six(6, ' ');
        w.line(six + "OGGETTO: PROMEMORIA SCADENZE");
        w.line(six + "Gentile cliente,");
        w.line(six + "Le ricordiamo le prossime scadenze:");
        w.line(six + "DOCUMENTO           DATA        SCADENZA            IMPORTO");
        int items = w.invoices(1, 15);
        for (int i = 0; i < items; ++i) {
            w.line(six + "FATTURA N. " + fixed(std::to_string(w.range(1, 99999)), 8) + " 01/04/2023  " +
                   w.two(w.range(1, 28)) + "/06/2023  " + rightTo("", w.amount(w.cents()), 14));
            if (w.pick(6) == 0) w.line(std::string(60, ' '));
            if (w.pick(9) == 0) w.line("      BORGOLUNGO VERDE, 15/05/2023");
        }
        w.line("-     NEL CASO AVESTE GIA' PROVVEDUTO AL PAGAMENTO, VOGLIATE SCUSARCI.");
        w.lineUtf8("      Restiamo a disposizione per qualsiasi necessità.");
        w.line("");
        w.line("Cordiali saluti");
        w.line("-----");
        w.line("BRIX ITALIA SRL");
        w.line("   Servizio clienti");
        w.line("Tel. 0123 456789");
        w.line("www.brix.example");
        w.line("info@brix.example");
    }
}

// ---- legacy "@" layouts ----

void writeAsc(Writer& w, bool sollecito) {
    int docs = 0;
    // These two lines open the whole file once, not each document.
    w.line(":R: RESET");
    w.line("//C COPIE 1");
    while (w.more(docs)) {
        ++docs;
        w.newDocument();
        const Town& t = w.town();
        std::string customer = w.code(6);
        // SA_ASC documents use "!NEW 2", "!INL" setup lines and "@?47" before the address lines.
        // PS_ASC documents use "!NEW PAGINA", "@T" setup lines and "@A" before the customer code.
        if (sollecito) {
            w.line("!NEW 2");
            for (int i = 0; i < 13; ++i)
                w.line("!INL riga di impostazione " + std::to_string(i));
            w.line("@?47SPETT.LE DITTA              " + customer);
        } else {
            w.line("!NEW PAGINA");
            for (int i = 0; i < 13; ++i)
                w.line("@T riga di impostazione " + std::to_string(i));
            w.line("@ASPETT.LE DITTA " + customer);
        }
        w.line(std::string(sollecito ? "@?47" : "") + w.name());
        w.line(std::string(sollecito ? "@?47" : "") + w.street());
        w.line(std::string(sollecito ? "@?47" : "") + t.postcode + " " + W(t.name) + " " + t.province);
        w.line("AG. " + w.agent());
        w.line("@E");
        w.line("OGGETTO: ESTRATTO CONTO AL 15/05/2023");
        w.line("   OPERAZIONE@?10DATA@?10DARE@?10AVERE@?12SALDO");
        int moves = w.invoices(1, 8);
        for (int i = 0; i < moves; ++i) {
            // Every third movement (i % 3 == 2) is a credit note, and every fourth (i % 4 == 3)
            // ends with "-". Each amount is drawn on its own, so the balances do not add up.
            const char* label = i % 3 == 2 ? "NOTA ACCREDITO" : "FATTURA VENDITA";
            w.line(std::string(label) + " @?2001/0" + std::to_string(w.range(1, 9)) + "/2023@?37" +
                   w.amount(w.cents()) + "@?54" + w.amount(w.cents()) + "@?71" + w.amount(w.cents()) +
                   (i % 4 == 3 ? "-" : ""));
        }
        w.line("   BONIFICO@?2015/04/2023@?37" + w.amount(w.cents()) + "@?54" + w.amount(w.cents()));
        w.line("   ----------------------------------");
        w.line("@?05SALDO TOTALE VOSTRO DEBITO@?60 " + w.amount(w.cents()));
        if (sollecito) {
            w.line("@?05FATTURA N. " + std::to_string(w.range(1, 9999)) + " DEL 01/02/2023@?50DI E@?65 " +
                   w.amount(w.cents()) + " E");
            w.line("@?05IMPORTO EFFETTO INSOLUTO " + std::to_string(w.range(23, 29)) + "/02/15@?50DI E@?65 " +
                   w.amount(w.cents()));
            w.line("@?61-------------");
            w.line("@?05IMPORTO DA PAGARE@?65 " + w.amount(w.cents()));
            // The customer code is written between ten zeros and "00".
            w.line("@+@?10" + std::string("<0000000000") + customer + "00>");
        }
        w.line("!SPA 2");
        // Only PS_ASC writes the two "!TEX 0;SPA" lines around "riga saltata".
        if (!sollecito) {
            w.line("!TEX 0;SPA -99;TEX 0;SPA 31");
            w.line("riga saltata");
            w.line("!TEX 0;SPA -99;TEX 0;SPA 20");
        }
        w.lineUtf8(
            "@?05La preghiamo di verificare l'estratto conto; per qualsiasi necessità siamo a disposizione.");
        w.line("Distinti saluti");
        w.line("BRIX ITALIA SRL");
        if (!sollecito) w.line("@?05Servizio Clienti");
        w.line("AN:   IT60X0542811101000000" + customer);
    }
}

} // namespace

// Matches the exact, case-sensitive names. On failure out is left unchanged and false is returned.
bool parseLayout(std::string_view name, Layout& out) {
    static constexpr std::pair<std::string_view, Layout> names[] = {
        {"DI", Layout::DI}, {"NE", Layout::NE},         {"PR", Layout::PR},        {"SA", Layout::SA},
        {"PS", Layout::PS}, {"SA_ASC", Layout::SA_ASC}, {"PS_ASC", Layout::PS_ASC}};
    for (const auto& [n, l] : names)
        if (n == name) {
            out = l;
            return true;
        }
    return false;
}

// One Writer serves the whole call, so line counts, the letter position and the random sequence
// run across all documents of the chosen layout.
std::string generate(Layout layout, const Options& options) {
    Writer w(options);
    switch (layout) {
    case Layout::DI:
        writeDiffide(w);
        break;
    case Layout::NE:
        writeNegoziazioni(w);
        break;
    case Layout::PR:
        writePreavvisi(w);
        break;
    case Layout::SA:
        writeSolleciti(w);
        break;
    case Layout::PS:
        writePromemoria(w);
        break;
    case Layout::SA_ASC:
        writeAsc(w, true);
        break;
    case Layout::PS_ASC:
        writeAsc(w, false);
        break;
    }
    return w.take();
}

} // namespace tuk::spoolgen
