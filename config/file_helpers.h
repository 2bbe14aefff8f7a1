#pragma once
// Small file helpers shared by every part that touches files. Names are Windows-1252 core text; folders end
// with the platform's separator.

#include <string>
#include <string_view>

namespace tuk {

class Operator;
class Clock;

// True when a plain file of that name exists; double quotes in the name are ignored; a name with
// wildcards is true when anything matches. Never throws.
bool fileESISTE(std::string_view name, int method = 0);
// True when the name (with or without a trailing separator) exists; empty text is false. Never throws.
bool cartellaESISTE(std::string_view name, int method = 0);
// The folder with exactly one trailing separator, or empty text when it does not exist.
std::string cartellaSLASH(std::string_view name);
// The part after the last separator (the name itself when it holds none).
std::string soloFILE(std::string_view name);
// The part before the last separator, without it (the name itself when it holds none).
std::string soloPERCORSO(std::string_view name);
// The number of CR LF pairs in the file; -1 for an empty or missing file.
int contaRIGHE(std::string_view name);
// The text followed by "_", six digits and "_" and the seconds since midnight; unique within the process.
std::string nomeUNICO(std::string_view text, const Clock& clock, char decimalSeparator = ',');

} // namespace tuk
