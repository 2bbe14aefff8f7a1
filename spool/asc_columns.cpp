#include "asc_columns.h"

#include "common/cp1252.h"
#include "common/text.h"
#include "spool/cuts.h"

#include <vector>

namespace tuk {

namespace {

const std::string kPara = W("§");
const std::string kEuroLabel = W("DI €");

std::string part(const std::vector<std::string>& parts, size_t i) {
    return i < parts.size() ? parts[i] : std::string();
}

std::string dropFront(std::string_view s, size_t n) {
    return std::string(cuts::mid(s, n));
}

} // namespace

void rightAlign(std::string& text, std::string_view value, size_t column) {
    size_t used = text.size() + value.size();
    text.append(used <= column ? column - used : 1, ' ');
    text += value;
}

std::optional<std::string> doCOL1(std::string_view line) {
    std::string t = trim(line);
    t = replaceAll(t, ". ", " ");
    t = replaceAll(t, "  ", kPara);
    t = replaceAll(t, "@?10", kPara);
    t = replaceAll(t, "@?12", kPara);
    std::vector<std::string> parts = split(t, kPara);
    if (parts.size() != 5) return std::nullopt;
    std::string out = parts[0];
    rightAlign(out, parts[1], 29);
    rightAlign(out, parts[2], 46);
    rightAlign(out, parts[3], 63);
    rightAlign(out, parts[4], 80);
    return out;
}

std::string doCOL12(std::string_view line) {
    std::vector<std::string> parts = split(trim(line), "@");
    std::string out = part(parts, 0);
    rightAlign(out, dropFront(part(parts, 1), 3), 29);
    rightAlign(out, dropFront(part(parts, 2), 3), 46);
    if (parts.size() > 3) rightAlign(out, dropFront(parts[3], 3), 63);
    if (parts.size() > 4) {
        std::string last = dropFront(parts[4], 3);
        rightAlign(out, last, endsWith(last, "-") ? 81 : 80);
    }
    return out;
}

std::string doCOL2(std::string_view line) {
    static const char* const labels[] = {
        "NOTA ACCREDITO",      "FATTURA VENDITA",
        "INSOLUTO CLIENTI",    "CHIUS.PARTITA CLIENT",
        "INCASSI POSTAMAT",    "INCASSI A 1/2 AGENTE",
        "Giro Cliente N/Cred", "Giro Clienti N/Cred",
        "ABBUONO VS/FAVORE",   "ASSEGNO",
        "RESTO A CLIENTE",     "SPESE BANCARIE",
        "CESSIONE INSOLUTA",   "CESSIONE +",
        "RICEVUTA BANCARIA",
    };
    std::string t = trim(line);
    std::string label;
    for (const char* l : labels)
        if (containsNoCase(t, l)) {
            label = l;
            break;
        }
    std::string rest = trim(cuts::mid(t, label.size()));
    if (!startsWith(rest, "@?")) rest = "@?00" + rest;
    rest = replaceAll(rest, "    ", "@?00");
    rest = replaceAll(rest, "    ", "@?00");
    rest = replaceAll(rest, "   ", "@?00");
    rest = replaceAll(rest, " ", "@?00");
    rest = replaceAll(rest, "@?", kPara);
    std::vector<std::string> parts = split("uiui" + rest, kPara);
    if (parts.size() == 3)
        parts = split("uiui" + kPara + "00" + kPara + "00" + rest, kPara);
    else if (parts.size() == 4)
        parts = split("uiui" + kPara + "00" + rest, kPara);
    std::string out = label;
    rightAlign(out, dropFront(part(parts, 1), 2), 29);
    rightAlign(out, dropFront(part(parts, 2), 2), 46);
    rightAlign(out, dropFront(part(parts, 3), 2), 63);
    std::string last = dropFront(part(parts, 4), 2);
    rightAlign(out, last, endsWith(last, "-") ? 81 : 80);
    return out;
}

std::string doCOL3(std::string_view line) {
    std::string t = dropFront(trim(line), 4);
    std::vector<std::string> parts = split(replaceAll(t, "@?", kPara), kPara);
    if (parts.size() <= 1) return part(parts, 0) + "  0/0";
    return parts[0] + "  " + dropFront(parts[1], 2);
}

std::string doBOL3(std::string_view line) {
    std::string t = dropFront(trim(line), 4);
    t = replaceAll(t, "@?", kPara);
    t = replaceAll(t, "DI E", kEuroLabel);
    std::vector<std::string> parts = split(t, kPara);
    std::string first = part(parts, 0);
    if (startsWith(first, "IMPORTO EFFETTO INSOLUTO")) {
        std::string d = right(first, 8);
        if (cuts::leadingDigits(left(d, 2)) > 12)
            first =
                "IMPORTO EFFETTO INSOLUTO   SCAD. " + mid(d, 6, 2) + "." + mid(d, 3, 2) + "." + left(d, 2);
    }
    std::string second = parts.size() > 1 ? dropFront(parts[1], 2) : std::string();
    std::string third;
    if (parts.size() > 2) {
        third = dropFront(parts[2], 2);
        if (endsWith(third, " E")) third.resize(third.size() - 2);
    }
    std::string out = first;
    rightAlign(out, second, 65);
    rightAlign(out, third, 80);
    return out;
}

std::string doBOL2(std::string_view line) {
    std::string t = dropFront(trim(line), 4);
    std::vector<std::string> parts = split(replaceAll(t, "@?", kPara), kPara);
    std::string amount = dropFront(part(parts, 1), 2);
    return doBOL3("@?XX" + part(parts, 0) + "@?XX" + kEuroLabel + "@?XX" + amount);
}

} // namespace tuk
