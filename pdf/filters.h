#pragma once
// The stream filters /RunLengthDecode, /FlateDecode, /LZWDecode, /ASCII85Decode and /ASCIIHexDecode: the
// writer's encoders, and decoders for reading its files back. A decoder appends to out, never making it
// longer than `limit`, and returns false on malformed data or when the limit is reached.

#include <string>
#include <string_view>

namespace tuk::pdf {

std::string runLengthEncode(std::string_view data);
// zlib format (RFC 1950). searchLevel is the writer's 0-5 scale; values above 5 search as 5.
std::string flateEncode(std::string_view data, int searchLevel);
// The same bytes in a buffer the thread keeps: valid until its next call on this thread.
std::string_view flateEncodeView(std::string_view data, int searchLevel);
// Variable code width 9-12 bits with the early change of PDF's default /EarlyChange 1.
std::string lzwEncode(std::string_view data);
std::string ascii85Encode(std::string_view data);
std::string asciiHexEncode(std::string_view data);

bool runLengthDecode(std::string_view data, std::string& out, size_t limit);
bool flateDecode(std::string_view data, std::string& out, size_t limit);
bool lzwDecode(std::string_view data, std::string& out, size_t limit);
bool ascii85Decode(std::string_view data, std::string& out, size_t limit);
bool asciiHexDecode(std::string_view data, std::string& out, size_t limit);

} // namespace tuk::pdf
