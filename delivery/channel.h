#pragma once
// How a letter reaches its recipient, with the words the address book and the register use.

#include <string>
#include <string_view>

namespace tuk {

enum class Channel { Pec, Email, Paper };

// "PEC", "EMAIL", "CARTA".
const char* channelWord(Channel c);
// The channel of a word without regard to case and blanks around it; false for any other word.
bool parseChannel(std::string_view word, Channel& out);

} // namespace tuk
