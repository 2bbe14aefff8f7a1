#pragma once
// Reading received mail (RFC 5322 and MIME): header fields with their folded lines, parameters, the parts of
// a multipart body, transfer encodings and encoded words. Lenient: malformed input gives what can be read,
// never an error or a crash. Views point into the text given, which must outlive them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tuk {

struct MimeEntity {
    std::vector<std::pair<std::string, std::string>> fields; // names in lower case, values unfolded
    std::string_view body; // after the first empty line; empty when there is none

    // The first value of a field (name in lower case), or "".
    std::string field(std::string_view name) const;
    bool has(std::string_view name) const;
};

// The header fields and the body of a message or a part. Lines end at LF, with or without CR.
MimeEntity readEntity(std::string_view raw);

// "text/plain" of "Text/Plain; charset=UTF-8": in lower case, without parameters and blanks.
std::string mediaType(std::string_view fieldValue);
// A parameter of a field value ("boundary" of a Content-Type), unquoted; "" without it.
std::string fieldParameter(std::string_view fieldValue, std::string_view name);

// The parts of a multipart body between the lines "--boundary", up to "--boundary--" or the end.
std::vector<std::string_view> multipartBodies(std::string_view body, std::string_view boundary);

// A body decoded as its Content-Transfer-Encoding says (base64, quoted-printable; any other as it is).
std::string decodeTransfer(std::string_view body, std::string_view encoding);

// A header value with its RFC 2047 encoded words (UTF-8, ISO-8859-1/15, Windows-1252, US-ASCII; B or Q)
// decoded, as core text (Windows-1252); text outside them is taken as UTF-8.
std::string decodeHeaderText(std::string_view value);

} // namespace tuk
