/*
 * Supplies the print layouts of three letter kinds: for each kind a table of keys with a rule and
 * a default, its section name, its settings file and the text shown when that file is missing.
 * defineLayout registers a kind's keys in its settings group once. readLayout then points the
 * context's iniFILE at the kind's file in the settings folder and reads the group from it, or
 * tells the operator the file is missing. The three public entry points only pick the kind; the
 * tables are constant data reached through info.
 */
#include "layouts.h"

#include "common/cp1252.h"
#include "common/operator.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "config/ini.h"

#include <span>

namespace tuk {

namespace {

// Short aliases keep each table entry on one line; each entry's rule is passed unchanged to
// SettingsGroup::add.
constexpr auto Pic = SettingRule::Picture;
constexpr auto Txt = SettingRule::Text;
constexpr auto Num = SettingRule::Number;
constexpr auto Stp = SettingRule::Step;

// `options` keys live in section "Opzioni" instead of the kind's section. Defaults are UTF-8.
struct KeyDef {
    // The key as written in the INI file; IniReader compares key and section names without regard
    // to case.
    const char* key;
    SettingRule rule;
    // The default as text, numbers included, written with '.' as the decimal mark, as in "2.75",
    // "236.5" and "0.01".
    const char* def;
    // Off for most keys; exactly one entry in each of the first two tables sets it, and none in
    // the preavvisi table.
    bool options = false;
};

// clang-format off
const KeyDef kDiffideKeys[] = {
    {"fntZ01", Txt, "Times"}, {"fntZ02", Txt, "Courier"}, {"fntZ03", Txt, "Arial"},
    {"stpZ02", Stp, "2.75"},
    {"intZ1X1", Num, "5"}, {"intZ1Y1", Num, "100"}, {"intZ1X2", Num, "10"}, {"intZ1Y2", Num, "100"},
    {"intZ2X1", Num, "200"}, {"intZ2Y1", Num, "100"}, {"intZ2X2", Num, "205"}, {"intZ2Y2", Num, "100"},
    {"intA01", Pic, "__img\\BRIX_Spool_Head_BANN_AvvTOLVEN.jpg"},
    {"intA02", Pic, "__img\\BRIX_Spool_Head_BANN_AvvTOLVEN_2.jpg"},
    {"intA0L", Num, "5"}, {"intA0T", Num, "5"}, {"intA0W", Num, "200"}, {"intA0H", Num, "28"},
    {"indB01", Txt, "Spett.le"},
    {"indBX", Num, "115"}, {"indB1Y", Num, "50"}, {"indB2Y", Num, "55"}, {"indB3Y", Num, "60"}, {"indB4Y", Num, "65"},
    {"txtC01", Txt, "Borgolungo Verde,"}, {"txtCX", Num, "115"}, {"txtCY", Num, "88"},
    {"txtD01", Txt, "Codice cliente:"}, {"txtDX", Num, "190"}, {"txtDY", Num, "92"},
    {"txtE01", Txt, "Oggetto: diffida di pagamento"}, {"txtEX", Num, "20"}, {"txtEY", Num, "95"},
    {"txtF01", Txt, "Agente:"}, {"txtFX", Num, "190"}, {"txtFY", Num, "96"},
    {"txtG01", Txt, "Ho ricevuto incarico dalla società BRIX ITALIA SRL di Borgolungo Verde (BG), in persona"},
    {"txtG02", Txt, "del legale rappresentante in carica, di procedere, nei Vostri confronti, al recupero del credito"},
    {"txtG03", Txt, "relativo alla fornitura di merce non ancora pagata, di cui alle seguenti fatture"},
    {"txtG1Y", Num, "105"}, {"txtG2Y", Num, "110"}, {"txtG3Y", Num, "115"},
    {"txtH01", Txt, "NUMERO"}, {"txtH02", Txt, "DATA"}, {"txtH03", Txt, "IMPORTO FATTURA"},
    {"txtH04", Txt, "DATA SCADENZA"}, {"txtH05", Txt, "IMPORTO SCADUTO"},
    {"txtHY", Num, "121"},
    {"txtH1X", Num, "35"}, {"txtH2X", Num, "60"}, {"txtH3X", Num, "90"}, {"txtH4X", Num, "130"}, {"txtH5X", Num, "170"},
    {"txtH1V", Num, "35"}, {"txtH2V", Num, "60"}, {"txtH3V", Num, "95"}, {"txtH4V", Num, "130"}, {"txtH5V", Num, "175"},
    {"txtJ01", Txt, "Vi invito, pertanto, a provvedere al pagamento, entro e non oltre 10 giorni dal ricevimento della"},
    {"txtJ02", Txt, "presente, delle somme di seguito indicate:"},
    {"txtJX", Num, "20"}, {"txtJ1Y", Num, "175"}, {"txtJ2Y", Num, "180"},
    {"txtK01", Txt, "Capitale"}, {"txtK02", Txt, "€"}, {"txtK1X", Num, "30"}, {"txtK2X", Num, "130"}, {"txtK3X", Num, "175"},
    {"txtL01", Txt, "Interessi (ex art. 5 D. Lgs. 231/2002)"}, {"txtL02", Txt, "€"},
    {"inLL1X", Num, "30"}, {"txtL2X", Num, "130"}, {"txtL3X", Num, "175"},
    {"txtM01", Txt, "Spese legali (ex art. 6 D. Lgs. 231/2002)"}, {"txtM02", Txt, "€"},
    {"txtM1X", Num, "30"}, {"txtM2X", Num, "130"}, {"txtM3X", Num, "175"},
    {"txtN01", Txt, "Totale"}, {"txtN02", Txt, "€"}, {"txtN1X", Num, "30"}, {"txtN2X", Num, "130"}, {"txtN3X", Num, "175"},
    {"txtO01", Txt, "Avviso che in difetto di pagamento nel termine indicato, procederò giudizialmente al recupero"},
    {"txtO02", Txt, "del credito con aggravio di spese a Vostro carico."},
    {"txtO1Y", Num, "220"}, {"txtO2Y", Num, "225"},
    {"txtP01", Txt, "Distinti saluti"}, {"txtPX", Num, "20"}, {"txtPY", Num, "235"},
    {"txtQ01", Txt, "Avv. Giulia Tolven"}, {"txtQX", Num, "150"}, {"txtQY", Num, "235"},
    {"difQI1", Pic, "__img\\Brix_AvvTolven.jpg", true},
    {"txtQ1X", Num, "130"}, {"txtQ1Y", Num, "235"}, {"txtQ1W", Num, "40"}, {"txtQ1H", Num, "13"},
    {"txtR01", Txt, "I pagamenti dovranno essere eseguiti presso:"},
    {"txtR02", Txt, "- C/c bancario: Banca Popolare di Borgolungo - IBAN IT60X0542811101000000123456"},
    {"txtR03", Txt, "- C/c postale n. 40506070"},
    {"txtR04", Txt, "Pagamenti e comunicazione dovranno essere inoltrati esclusivamente a “Brix Italia srl” – Via delle Industrie 12"},
    {"txtR05", Txt, "24069 Borgolungo Verde (BG) - Tel. 035 4567890 - Fax 035 4567891"},
    {"txtR1Y", Num, "255"}, {"txtR2Y", Num, "260"}, {"txtR3Y", Num, "265"}, {"txtR4Y", Num, "270"}, {"txtR5Y", Num, "275"},
    {"txtS01", Txt, "C.F. TLVGLI70A41A794X - P.IVA 01234567890"}, {"txtSX", Num, "105"}, {"txtSY", Num, "285"},
};

// Same pattern as the diffide table but with another key set: no fntZ02 or stpZ02, an Opzioni
// picture key with an empty default, and texts carrying inline tags such as <b> and <u> and
// markers like $$CLIENTE$$, $$IMPORTO$$ and $$FATTURA$$, kept here as literal text. Several keys
// share a default, such as the four txtR?Y keys at 276, yet each is read on its own.
const KeyDef kNegoziazioniKeys[] = {
    {"fntZ01", Txt, "Times"}, {"fntZ03", Txt, "Arial"},
    {"intZ1X1", Num, "5"}, {"intZ1Y1", Num, "100"}, {"intZ1X2", Num, "10"}, {"intZ1Y2", Num, "100"},
    {"intZ2X1", Num, "200"}, {"intZ2Y1", Num, "100"}, {"intZ2X2", Num, "205"}, {"intZ2Y2", Num, "100"},
    {"intA01", Pic, "__img\\BRIX_Spool_Head_BANN_AvvTOLVEN.jpg"},
    {"intA02", Pic, "__img\\BRIX_Spool_Head_BANN_AvvTOLVEN_2.jpg"},
    {"intA0L", Num, "5"}, {"intA0T", Num, "5"}, {"intA0W", Num, "200"}, {"intA0H", Num, "28"},
    {"indB01", Txt, "Spett.le "}, {"indBX", Num, "115"}, {"indB1Y", Num, "50"}, {"indB2Y", Num, "55"},
    {"txtC01", Txt, "Borgolungo Verde,"}, {"txtCX", Num, "115"}, {"txtCY", Num, "88"},
    {"txtD01", Txt, "Rif.: codice cliente "}, {"txtDX", Num, "20"}, {"txtDY", Num, "94"},
    {"txtE1T", Txt, "<u>Oggetto: <b>Brix Italia Srl / $$CLIENTE$$</b>"},
    {"txtE1X", Num, "20"}, {"txtE1Y", Num, "105"}, {"txtE1W", Num, "170"}, {"txtE1H", Num, "20"},
    {"txtE2T", Txt, "<b>INVITO ALLA STIPULAZIONE DI UNA CONVENZIONE DI NEGOZIAZIONE ASSISTITA da avvocati</b> "
                    "(ex art. 2 e ss. del D. L. 132/2014 convertito in L. 162/2014).."},
    {"txtE2X", Num, "20"}, {"txtE2Y", Num, "110"}, {"txtE2W", Num, "170"}, {"txtE2H", Num, "20"},
    {"txtG1T", Txt, "Scrivo in nome e per conto della <b>Brix Italia S.r.l.</b>, con sede in Borgolungo Verde (BG), "
                    "in persona del legale rappresentante pro tempore sig. Marco Brixi, per invitarVi a stipulare "
                    "una convenzione di negoziazione assistita al fine di risolvere in via amichevole la "
                    "controversia relativa al pagamento della somma di <b>Euro $$IMPORTO$$</b>, dovuta "
                    "in forza dalla/le fattura/e $$FATTURA$$."},
    {"txtG1X", Num, "20"}, {"txtG1Y", Num, "125"}, {"txtG1W", Num, "170"},
    {"txtG02", Txt, "Informo che in caso di mancata risposta al presente invito entro trenta giorni dal suo "
                    "ricevimento, o di suo rifiuto, la mia assistita procederà giudizialmente per il recupero del "
                    "credito <b>AVANTI AL GIUDICE DI PACE DI BERGAMO</b>, con aggravio di spese a Vostro esclusivo "
                    "carico."},
    {"txtG03", Txt, "Rappresento, altresì, che la mancata risposta al presente invito entro trenta giorni dal suo "
                    "ricevimento o il suo rifiuto, ai sensi dell'art. 4, comma 1, D.L. 132/2014 potranno essere "
                    "valutati dal giudice in sede di condanna alle spese del giudizio e ai fini di quanto previsto "
                    "dagli articoli 96 e 642, primo comma, del codice di procedura civile.."},
    {"txtP01", Txt, "Distinti saluti"}, {"txtP1X", Num, "20"}, {"txtP1Y", Num, "225"},
    {"txtP02", Txt, "Per conferma di quanto sopra"}, {"txtP2X", Num, "20"}, {"txtP2Y", Num, "236.5"},
    {"txtP03", Txt, "Il legale rappresentante di"}, {"txtP3X", Num, "20"}, {"txtP3Y", Num, "240"},
    {"txtP04", Txt, "BRIX Italia Srl"}, {"txtP4X", Num, "20"}, {"txtP4Y", Num, "244"},
    {"txtP05", Txt, "È autentica"}, {"txtP5X", Num, "20"}, {"txtP5Y", Num, "255"},
    {"txtP06", Txt, "Avv. Giulia Tolven"}, {"txtP6X", Num, "20"}, {"txtP6Y", Num, "260"},
    {"txtQ01", Txt, "Avv. Giulia Tolven"}, {"txtQX", Num, "150"}, {"txtQY", Num, "225"},
    {"imgQ01", Pic, "", true},
    {"txtQ1X", Num, "130"}, {"txtQ1Y", Num, "225"}, {"txtQ1W", Num, "40"}, {"txtQ1H", Num, "13"},
    {"negR1T", Txt, "Via Roma 15"}, {"txtR1X", Num, "20"}, {"txtR1Y", Num, "276"},
    {"negR2T", Txt, "24069 Borgolungo Verde (BG)"}, {"txtR2X", Num, "20"}, {"txtR2Y", Num, "276"},
    {"negR3T", Txt, "e-mail: giulia.tolven@studiotolven.it"}, {"txtR3X", Num, "20"}, {"txtR3Y", Num, "276"},
    {"negR4T", Txt, "PEC: giulia.tolven@pec.studiotolven.it"}, {"txtR4X", Num, "20"}, {"txtR4Y", Num, "276"},
    {"txtTX", Num, "20"}, {"txtTY", Num, "275"}, {"txtTW", Num, "170"}, {"txtTH", Num, "0.01"},
};

// This table uses the txtZ prefix where the other two use intZ, has no picture keys and no Opzioni
// entry, so every key is read from the "Preavvisi" section.
const KeyDef kPreavvisiKeys[] = {
    {"fntZ01", Txt, "Times"}, {"fntZ02", Txt, "Courier"}, {"fntZ03", Txt, "Arial"},
    {"stpZ02", Stp, "4.1"},
    {"txtZ1X1", Num, "5"}, {"txtZ1Y1", Num, "100"}, {"txtZ1X2", Num, "10"}, {"txtZ1Y2", Num, "100"},
    {"txtZ2X1", Num, "200"}, {"txtZ2Y1", Num, "100"}, {"txtZ2X2", Num, "205"}, {"txtZ2Y2", Num, "100"},
    {"intA1T", Txt, "ULTIMO AVVISO !!!"}, {"intA1X", Num, "20"}, {"intA1Y", Num, "20"},
    {"intA2T", Txt, "PREAVVISO AVVIO AZIONE GIUDIZIARIA"}, {"intA2X", Num, "20"}, {"intA2Y", Num, "95"},
    {"indBT1", Txt, "Spett.le"}, {"txtBX", Num, "115"}, {"txtB1Y", Num, "50"}, {"txtB2Y", Num, "55"},
    {"txtCT", Txt, "Borgolungo Verde,"}, {"txtCX", Num, "20"}, {"txtCY", Num, "75"},
    {"txtDT", Txt, "Rif.: codice cliente"}, {"txtDX", Num, "20"}, {"txtDY", Num, "80"},
    {"txtE1T", Txt, "Oggetto: <b>Brix Italia Srl / $$CLIENTE$$</b>"},
    {"txtE2T", Txt, "<b>PREAVVISO AZIONE GIUDIZIARIA</b>"},
    {"txtE1X", Num, "20"}, {"txtE1Y", Num, "105"}, {"txtE1W", Num, "170"}, {"txtE1H", Num, "15"},
    {"txtG1T", Txt, "La presente per segnalare che la scrivente società <b>Brix Italia S.r.l.</b> ha incaricato il "
                    "proprio legale di procedere al recupero del credito vantato nei Vostri confronti, pari ad un "
                    "importo complessivo di <b>Euro $$IMPORTO$$</b>."},
    {"txtG2T", Txt, "Il suddetto debito deriva dal mancato pagamento della/e fattura/e, di seguito elencata/e, oltre "
                    "agli interessi ed alle spese legali::"},
    {"txtG1X", Num, "20"}, {"txtG1Y", Num, "120"}, {"txtG1W", Num, "170"}, {"txtG1H", Num, "40"},
    {"txtH01", Txt, "NUMERO"}, {"txtH02", Txt, "DATA"}, {"txtH03", Txt, "IMPORTO FATTURA"},
    {"txtH04", Txt, "DATA SCADENZA"}, {"txtH05", Txt, "IMPORTO SCADUTO"},
    {"txtHY", Num, "160"},
    {"txtH1X", Num, "24"}, {"txtH2X", Num, "60"}, {"txtH3X", Num, "90"}, {"txtH4X", Num, "130"}, {"txtH5X", Num, "170"},
    {"txtH1V", Num, "32"}, {"txtH2V", Num, "60"}, {"txtH3V", Num, "100"}, {"txtH4V", Num, "130"}, {"txtH5V", Num, "180"},
    {"txtL1T", Txt, "INTERESSI"}, {"txtL1X", Num, "24"}, {"txtM1T", Txt, "SPESE"}, {"txtM1X", Num, "24"},
    {"txtJ1T", Txt, "Ci risulta che nessun pagamento sia ancora pervenuto nel termine assegnato nella diffida del "
                    "nostro legale."},
    {"txtJ2T", Txt, "Vi informiamo, quindi, che qualora <b> entro 5 (cinque) giorni</b> dal ricevimento della "
                    "presente non provvederete al saldo di quanto dovuto mediante bonifico sul conto corrente "
                    "intestato a Brix Italia S.r.l. (IBAN <b>IT60X0542811101000000123456</b>), la scrivente "
                    "<b>AVVIERÀ L'AZIONE GIUDIZIARIA PER IL RECUPERO COATTIVO</b> del credito mediante ricorso"},
    {"txtJ1X", Num, "20"}, {"txtJ1Y", Num, "210"}, {"txtJ1W", Num, "20"}, {"txtJ1H", Num, "35"},
    {"txtJ3T", Txt, "<b>AL GIUDICE DI PACE DI BERGAMO</b>,"},
    {"txtJ4T", Txt, "al fine di ottenere la <b>CONDANNA</b>"},
    {"txtJ3X", Num, "20"}, {"txtJ3Y", Num, "245"}, {"txtJ3W", Num, "20"}, {"txtJ3H", Num, "15"},
    {"txtJ5T", Txt, "<b>della Vostra società al pagamento del capitale, maggiorato delle spese legali</b>, con "
                    "provvedimento che consentirà di avviare l'espropriazione forzata dei beni della Vostra "
                    "società, con ulteriore aggravio di spese a Vostro carico.."},
    {"txtJ5X", Num, "20"}, {"txtJ5Y", Num, "255"}, {"txtJ5W", Num, "20"}, {"txtJ5H", Num, "30"},
    {"txtP1T", Txt, "Distinti saluti"}, {"txtP2T", Txt, "Brix Italia Srl"},
    {"txtP1X", Num, "20"}, {"txtP1Y", Num, "275"}, {"txtP1W", Num, "20"}, {"txtP1H", Num, "25"},
};
// clang-format on

struct KindInfo {
    // The section for keys whose options flag is off.
    const char* section;
    // The bare file name, joined to the settings folder by readLayout.
    const char* file;
    // Shown to the operator ahead of the full path when the file is absent.
    const char* missingText;
    // A span over one of the tables; those are namespace-scope constants, so they outlive every
    // KindInfo.
    std::span<const KeyDef> keys;
    // A pointer to the Context member that holds this kind's settings; applied as ctx.*group, it
    // reaches the diffide, negoziazioni or preavvisi group of whichever context is passed.
    SettingsGroup Context::*group;
};

// Rows are picked by casting the kind to int, so row 0, 1 and 2 match the diffide, negoziazioni
// and preavvisi kinds only while LayoutKind's values follow the same order as the rows.
const KindInfo& info(LayoutKind kind) {
    // Built on the first call; the language runs this initialisation once even when several
    // threads call info together.
    static const KindInfo kinds[] = {
        {"Diffide", kDiffideFile, "Il file dei parametri delle DIFFIDE non esiste!", kDiffideKeys,
         &Context::diffide},
        {"negoziazioni", kNegoziazioniFile, "Il file dei parametri dei NEGOZIAZIONI non esiste!",
         kNegoziazioniKeys, &Context::negoziazioni},
        {"Preavvisi", kPreavvisiFile, "Il file dei parametri dei PREAVVISI non esiste!", kPreavvisiKeys,
         &Context::preavvisi},
    };
    return kinds[static_cast<int>(kind)];
}

bool readLayout(Context& ctx, LayoutKind kind) {
    const KindInfo& k = info(kind);
    SettingsGroup& layout = ctx.*k.group;
    // Defaults are registered before the file check, so even when the file is missing and false is
    // returned, the group already holds every key with its default.
    defineLayout(kind, layout);
    // iniFILE records the file read last; it is set before the check, so callers see the path even
    // after a failure, and the message below names it.
    ctx.iniFILE = ctx.settingsPATH + k.file;
    if (!fileESISTE(ctx.iniFILE)) {
        // The message gives the kind's text, a blank line and then the full path in brackets.
        ctx.op.message(std::string(k.missingText) + "\r\n\r\n[" + ctx.iniFILE + "]",
                       "Mancano i parametri di stampa", Icon::Error);
        return false;
    }
    // The reader is a temporary: the whole file is parsed once here and each key of the group is
    // looked up from memory, with settingsEnv passing the program folder, desktop folder and
    // regional conventions along.
    layout.read(IniReader(ctx.iniFILE), ctx.settingsEnv());
    return true;
}

} // namespace

// A group that already holds keys is left alone, so calling this again, from readLayout on each
// read or directly, never adds a key twice; the group keeps the definitions it already has.
void defineLayout(LayoutKind kind, SettingsGroup& layout) {
    if (!layout.empty()) return;
    const KindInfo& k = info(kind);
    // Keys are added in table order; those flagged options go to section "Opzioni", all others to
    // the kind's own section, and each default passes through W before it is stored.
    for (const KeyDef& d : k.keys)
        layout.add(d.options ? "Opzioni" : k.section, d.key, d.rule, W(d.def));
}

// Each entry point returns false only when the kind's file is missing; the context's group and
// iniFILE are updated either way.
bool readLayoutDIFFIDE(Context& ctx) {
    return readLayout(ctx, LayoutKind::Diffide);
}
bool readLayoutNEGOZIAZIONI(Context& ctx) {
    return readLayout(ctx, LayoutKind::Negoziazioni);
}
bool readLayoutPREAVVISI(Context& ctx) {
    return readLayout(ctx, LayoutKind::Preavvisi);
}

} // namespace tuk
