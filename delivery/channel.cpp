/*
 * Maps each Channel to its word through one table, which serves both directions so writing and
 * parsing stay in step.
 */
#include "delivery/channel.h"

#include "common/text.h"

namespace tuk {

namespace {

constexpr std::pair<Channel, const char*> kWords[] = {
    {Channel::Pec, "PEC"}, {Channel::Email, "EMAIL"}, {Channel::Paper, "CARTA"}};

} // namespace

const char* channelWord(Channel c) {
    for (const auto& [channel, word] : kWords)
        if (channel == c) return word;
    return "";
}

// The word is trimmed and compared without case, so " pec " gives Pec; out is left unchanged when
// no word matches.
bool parseChannel(std::string_view word, Channel& out) {
    const std::string_view t = trimView(word);
    for (const auto& [channel, w] : kWords) {
        if (equalsNoCase(t, w)) {
            out = channel;
            return true;
        }
    }
    return false;
}

} // namespace tuk
