/*
 * Spells whole euros in Italian as one word and appends the cents in figures. amountInWords checks
 * the text and splits it at the decimal comma. italianNumberWords cuts the number into millions,
 * thousands and units, and belowThousand spells each group. Before "mila" or "milioni", group
 * drops the final vowel of an "uno".
 */
#include "compose/amount_words.h"

#include "common/cp1252.h"
#include "common/text.h"

namespace tuk {

namespace {

// The index is the number itself for 0 to 19. Index 0 is empty, so a zero remainder adds nothing.
constexpr const char* kUnits[] = {"",         "uno",    "due",         "tre",      "quattro",
                                  "cinque",   "sei",    "sette",       "otto",     "nove",
                                  "dieci",    "undici", "dodici",      "tredici",  "quattordici",
                                  "quindici", "sedici", "diciassette", "diciotto", "diciannove"};
constexpr const char* kTens[] = {"",          "",         "venti",    "trenta",  "quaranta",
                                 "cinquanta", "sessanta", "settanta", "ottanta", "novanta"};

// Only 'u' and 'o' are tested: the unit words starting with them, "uno" and "otto", are the ones
// that elide a tens' final vowel.
bool startsWithVowel(const std::string& s) {
    return !s.empty() && (s[0] == 'u' || s[0] == 'o');
}

// 1 to 999 without the accent of a final "tre".
std::string belowThousand(unsigned n) {
    std::string words;
    if (n >= 100) {
        // 100–199 use the bare "cento". For 345 the hundreds give "tre"+"cento", then n becomes 45
        // and is spelled below.
        words = n < 200 ? "cento" : std::string(kUnits[n / 100]) + "cento";
        n %= 100;
        // "centottanta": the tens' "o" swallows cento's; "centootto" and "centouno" keep both.
        if (n >= 80 && n < 90) words.pop_back();
    }
    if (n >= 20) {
        std::string tens = kTens[n / 10];
        const std::string unit = kUnits[n % 10];
        if (startsWithVowel(unit)) tens.pop_back(); // ventuno, trentotto
        words += tens + unit;
    } else {
        words += kUnits[n];
    }
    return words;
}

// A group before "mila" or "milioni": a final "uno" loses its "o" (ventunmila, centounmilioni).
std::string group(unsigned n) {
    std::string words = belowThousand(n);
    if (endsWith(words, "uno")) words.pop_back();
    return words;
}

} // namespace

std::string italianNumberWords(unsigned long number) {
    if (number == 0) return "zero";
    // % 1000 keeps three digits of millions. amountInWords admits at most nine digits, so nothing
    // is cut from its values.
    const unsigned millions = static_cast<unsigned>(number / 1000000 % 1000);
    const unsigned thousands = static_cast<unsigned>(number / 1000 % 1000);
    const unsigned units = static_cast<unsigned>(number % 1000);
    std::string words;
    if (millions == 1)
        words = "unmilione";
    else if (millions > 1)
        words = group(millions) + "milioni";
    if (thousands == 1)
        words += "mille";
    else if (thousands > 1)
        words += group(thousands) + "mila";
    words += belowThousand(units);
    // The size test leaves a lone "tre" unaccented. 23 gives "ventitre", which then becomes
    // "ventitré".
    if (words.size() > 3 && endsWith(words, "tre")) words = words.substr(0, words.size() - 1) + W("é");
    return words;
}

std::string amountInWords(std::string_view amount) {
    const std::string text = trim(amount);
    const size_t comma = text.find(',');
    // Thousands dots are removed from the part before the comma. With no comma, substr(0, npos)
    // takes the whole text.
    const std::string whole = replaceAll(text.substr(0, comma), ".", "");
    std::string cents = comma == std::string::npos ? "00" : text.substr(comma + 1);
    // A single decimal digit is tenths: "5,5" gives cents "50".
    if (cents.size() == 1) cents += '0';
    // Nine digits at most keeps stoul in range and the amount below a billion.
    if (whole.empty() || whole.size() > 9 || cents.size() != 2) return {};
    for (const char c : whole + cents)
        if (c < '0' || c > '9') return {};
    return italianNumberWords(std::stoul(whole)) + "/" + cents;
}

} // namespace tuk
