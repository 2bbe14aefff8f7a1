#pragma once
// The main options file: page layout of the line-printed letters, the payment slip's data, the two
// archive flags, the PDF/A flag and the number of letters drawn at once (section "Opzioni"); the
// delivery of letters by PEC and e-mail (section "Invio"); signed letters (section "Firma"). It must exist;
// without it the application ends.

namespace tuk {

class Context;
class SettingsGroup;

inline constexpr const char* kOptionsSection = "Opzioni";
inline constexpr const char* kDeliverySection = "Invio";
inline constexpr const char* kSigningSection = "Firma";

// The 27 keys of "Opzioni", the 14 of "Invio", then the 11 of "Firma", in reading order with their rules and
// defaults; does nothing when already defined.
void defineMainOptions(SettingsGroup& options);

// Reads the main options into `ctx.options` and sets the archive check marks. When the file is missing
// it shows the stop message and returns false: the application must end.
bool readMainOptions(Context& ctx);

// Writes faiBACKUP and chiediBACKUP from the two check marks into the options file.
void saveArchiveFlags(Context& ctx);
// Click on the archive item: inverts it, enables the asking item exactly when archiving is on, saves.
void toggleArchiving(Context& ctx);
// Click on the asking item: inverts it, saves.
void toggleAsking(Context& ctx);

} // namespace tuk
