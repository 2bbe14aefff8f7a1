/*
 * Defines the keys of the main options file in three sections, reads them into the context's
 * options group, and derives the archive check marks from two of its flags. defineMainOptions
 * fills the group once from three tables. readMainOptions calls it, records the file's path in
 * ctx.iniFILE, stops with a message when the file is missing, and otherwise resolves every key
 * against its default. The archive toggles change the marks in the context and write both flags
 * back into the same file, which they locate from ctx.settingsPATH as reading does.
 */
#include "options.h"

#include "common/cp1252.h"
#include "common/operator.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "config/ini.h"

namespace tuk {

namespace {

// One row of a key table: the key name, the rule that decides whether a value from the file
// replaces the default, and the default as text. Numbers are also kept as text and converted only
// when defaults are applied.
struct KeyDef {
    const char* key;
    SettingRule rule;
    const char* def;
};

// clang-format off
constexpr KeyDef kMainOptionKeys[] = {
    {"headLOGO",      SettingRule::Picture, "__img\\BRIX_Spool_Head_BANN.jpg"},
    {"headLOGO2",     SettingRule::Picture, ""},
    {"logoLEFT",      SettingRule::Number,  "11"},
    {"logoTOP",       SettingRule::Number,  "7"},
    {"logoWIDTH",     SettingRule::Number,  "184"},
    {"logoHEIGHT",    SettingRule::Number,  "27"},
    {"headADDR",      SettingRule::Picture, "__img\\BRIX_Spool_Addr_BANN.jpg"},
    {"addrLEFT",      SettingRule::Number,  "12"},
    {"addrTOP",       SettingRule::Number,  "30"},
    {"addrWIDTH",     SettingRule::Number,  "64"},
    {"addrHEIGHT",    SettingRule::Number,  "24"},
    {"textHorOFFSET", SettingRule::Number,  "10"},
    {"textVerOFFSET", SettingRule::Number,  "62"},
    {"textHSPACING",  SettingRule::Number,  "2.75"},
    {"textLSPACING",  SettingRule::Number,  "2.25"},
    {"textFontNAME",  SettingRule::Text,    "Courier"},
    {"textFontSIZE",  SettingRule::Number,  "10"},
    {"fontOCRB",      SettingRule::Text,    "__font\\brixOCRB.ttf"},
    {"formBULLETTIN", SettingRule::Picture, "__img\\BRIX_Spool_Bollettino.jpg"},
    {"bollTD",        SettingRule::Text,    "896"},
    {"bollCONTO",     SettingRule::Text,    "40506070"},
    {"bollBRIX1",     SettingRule::Text,    "BRIX ITALIA S.R.L. 24069 BORGOLUNGO VERDE"},
    {"bollBRIX2",     SettingRule::Text,    "VIA DELLE INDUSTRIE 12"},
    {"faiBACKUP",     SettingRule::Flag,    ""},
    {"chiediBACKUP",  SettingRule::Flag,    ""},
    {"pdfA",          SettingRule::Flag,    ""},
    {"pdfJOBS",       SettingRule::Number,  "0"},
};

// Delivery by PEC and e-mail. Subjects and bodies take $$NOME$$, $$CODICE$$ and $$DATA$$; in a body, a
// backslash followed by "n" is a line break. No password is ever kept here.
constexpr KeyDef kDeliveryKeys[] = {
    {"rubrica",      SettingRule::Text,   "Tuk_SpoolManager_Rubrica.csv"},
    {"smtpURL",      SettingRule::Text,   ""},
    {"smtpUTENTE",   SettingRule::Text,   ""},
    {"mittente",     SettingRule::Text,   ""},
    {"imapURL",      SettingRule::Text,   ""},
    {"imapUTENTE",   SettingRule::Text,   ""},
    {"certificati",  SettingRule::Text,   ""},
    {"certificatiPEC", SettingRule::Text, ""},
    {"limiteMINUTO", SettingRule::Number, "6"},
    {"oggettoDI",    SettingRule::Text,   "Diffida di pagamento - cliente $$CODICE$$"},
    {"testoDI",      SettingRule::Text,   "Spett.le $$NOME$$,\\n\\nin allegato Vi trasmettiamo in formato PDF "
                                          "la diffida di pagamento del $$DATA$$ relativa alla posizione "
                                          "cliente $$CODICE$$.\\n"
                                          "Per qualsiasi chiarimento l'Ufficio Crediti è a Vostra "
                                          "disposizione.\\n\\nDistinti saluti\\n\\nBRIX ITALIA S.R.L. - "
                                          "Ufficio Crediti"},
    {"oggettoNE",    SettingRule::Text,   "Invito alla negoziazione assistita - cliente $$CODICE$$"},
    {"testoNE",      SettingRule::Text,   "Spett.le $$NOME$$,\\n\\nin allegato Vi trasmettiamo in formato PDF "
                                          "l'invito del $$DATA$$ alla stipulazione di una convenzione di "
                                          "negoziazione assistita, relativo alla posizione cliente "
                                          "$$CODICE$$.\\n"
                                          "Per qualsiasi chiarimento l'Ufficio Crediti è a Vostra "
                                          "disposizione.\\n\\nDistinti saluti\\n\\nBRIX ITALIA S.R.L. - "
                                          "Ufficio Crediti"},
    {"oggettoPR",    SettingRule::Text,   "Preavviso di azione giudiziaria - cliente $$CODICE$$"},
    {"testoPR",      SettingRule::Text,   "Spett.le $$NOME$$,\\n\\nin allegato Vi trasmettiamo in formato PDF "
                                          "il preavviso di azione giudiziaria del $$DATA$$ relativo alla "
                                          "posizione cliente $$CODICE$$.\\n"
                                          "Per qualsiasi chiarimento l'Ufficio Crediti è a Vostra "
                                          "disposizione.\\n\\nDistinti saluti\\n\\nBRIX ITALIA S.R.L. - "
                                          "Ufficio Crediti"},
};

// Signed letters: which kinds are signed, where the key lives (a PKCS#12 file, or a PKCS#11 module with
// the token's and the key's labels), the timestamp server (empty: no timestamp) and the visible stamp.
// The PIN is never kept here.
constexpr KeyDef kSigningKeys[] = {
    {"firmaDI",     SettingRule::Flag, ""},
    {"firmaNE",     SettingRule::Flag, ""},
    {"firmaPR",     SettingRule::Flag, ""},
    {"firmaSA",     SettingRule::Flag, ""},
    {"firmaPS",     SettingRule::Flag, ""},
    {"certificato", SettingRule::Text, ""},
    {"pkcs11",      SettingRule::Text, ""},
    {"token",       SettingRule::Text, ""},
    {"chiave",      SettingRule::Text, ""},
    {"tsaURL",      SettingRule::Text, ""},
    {"aspetto",     SettingRule::Flag, ""},
};
// clang-format on

std::string optionsFile(const Context& ctx) {
    // Reading and the archive flag writes both build the path here, so they always address the
    // same file under ctx.settingsPATH.
    return ctx.settingsPATH + kOptionsFile;
}

} // namespace

// The emptiness check makes repeated calls harmless. Without it a second call would append every
// key again: lookups would still find the first copy, but describe would list each key twice.
void defineMainOptions(SettingsGroup& options) {
    if (!options.empty()) return;
    // Keys are added section by section, so describe lists Opzioni, then Invio, then Firma, each
    // in table order.
    for (const KeyDef& k : kMainOptionKeys)
        options.add(kOptionsSection, k.key, k.rule, k.def);
    for (const KeyDef& k : kDeliveryKeys)
        options.add(kDeliverySection, k.key, k.rule, W(k.def));
    for (const KeyDef& k : kSigningKeys)
        options.add(kSigningSection, k.key, k.rule, k.def);
}

// The keys are defined before the file check, so even when false is returned every key exists and
// lookups do not throw. Their values are then unresolved: text empty, numbers 0, flags off.
bool readMainOptions(Context& ctx) {
    defineMainOptions(ctx.options);
    // ctx.iniFILE is left naming the options file; readWorkPaths later overwrites it with the
    // paths file.
    ctx.iniFILE = optionsFile(ctx);
    if (!fileESISTE(ctx.iniFILE)) {
        ctx.op.message("Il file dei parametri di base non esiste!\r\n\r\n[" + ctx.iniFILE + "]",
                       "Mancano i parametri di base", Icon::Error);
        return false;
    }
    // read resets each key to its default before applying the file, so a key absent from the file
    // keeps its default. For example, a missing textHSPACING gives 2.75.
    ctx.options.read(IniReader(ctx.iniFILE), ctx.settingsEnv());

    // headLOGO2 has no default of its own: an existing file named there replaces the letterhead.
    const std::string& logo2 = ctx.options.text("headLOGO2");
    // headLOGO2 resolves to a full path only when its file exists (Picture rule). Only headLOGO's
    // resolved text changes; its defaultText is untouched, so a later reset brings back the first
    // letterhead.
    if (!logo2.empty()) ctx.options.at("headLOGO").text = logo2;

    ctx.fBAK = ctx.options.flag("faiBACKUP");
    ctx.fAskBAK = ctx.options.flag("chiediBACKUP");
    // The asking item is usable only while archiving is on. Its own mark fAskBAK is kept as read
    // even while the item is disabled.
    ctx.fAskBAKEnabled = ctx.fBAK;
    return true;
}

void saveArchiveFlags(Context& ctx) {
    const std::string file = optionsFile(ctx);
    // Flags are written as "1" or "0", and the Flag rule reads back only "1" as on.
    iniWRITE(kOptionsSection, "faiBACKUP", ctx.fBAK ? "1" : "0", file);
    iniWRITE(kOptionsSection, "chiediBACKUP", ctx.fAskBAK ? "1" : "0", file);
}

// Turning archiving off also disables the asking item but keeps its mark, so turning archiving
// back on restores the earlier choice. Both flags are saved on every click.
void toggleArchiving(Context& ctx) {
    ctx.fBAK = !ctx.fBAK;
    ctx.fAskBAKEnabled = ctx.fBAK;
    saveArchiveFlags(ctx);
}

// fAskBAKEnabled is not touched here; it follows archiving only.
void toggleAsking(Context& ctx) {
    ctx.fAskBAK = !ctx.fAskBAK;
    saveArchiveFlags(ctx);
}

} // namespace tuk
