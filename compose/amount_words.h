#pragma once
// An amount in Italian words as postal slips write it: the euros in one word, "/" and the cents in figures
// ("39.208,52" gives "trentanovemiladuecentootto/52").

#include <string>
#include <string_view>

namespace tuk {

// Whole euros up to 999.999.999 in words: "zero", "ventuno", "centootto", "centottanta", "mille",
// "duemila", "ventunmila", "unmilione", "duemilioni", "ventitré" (a final "tre" after other words takes
// its accent).
std::string italianNumberWords(unsigned long number);

// "1.234,56" gives "milleduecentotrentaquattro/56"; a missing decimal part gives "/00". Empty for a text
// that is not an amount (letters, more than two decimals, a billion or more).
std::string amountInWords(std::string_view amount);

} // namespace tuk
