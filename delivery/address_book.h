#pragma once
// The address book of the delivery (option "rubrica"): per customer code the PEC and e-mail addresses and
// the channel its letters take. A ";"-separated file in Windows-1252 or UTF-8 (with or without BOM), CR LF
// or LF, with the header line "codice;pec;email;canale" (names without regard to case, in any order; other
// columns are ignored). An empty "canale" is the first of PEC, e-mail and paper that has an address.
// Addresses are checked for their form only. Bad lines are named and skipped; a code given twice takes its
// later line. A code the book lacks goes to paper.

#include "delivery/channel.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tuk {

struct Settings;

// Where a letter goes.
struct Route {
    Channel channel = Channel::Paper;
    std::string address; // empty for paper

    bool operator==(const Route&) const = default;
};

// A line of the book named for the operator: a bad line that was skipped, or a note.
struct BookLine {
    std::string file;
    size_t line = 0; // 0: the file as a whole
    std::string reason;

    // "file, riga N: reason" ("file: reason" for the whole file).
    std::string text() const;
};

// A customer code as the book and the letters of a run compare it: without the blanks around it; a code of
// digits only also without its leading zeros ("000123", " 123 " and "123" are one code, as are "0" and
// "000000"); any other code without regard to case ("a12" is "A12", "0A12" is not "A12").
std::string customerKey(std::string_view code);

class AddressBook {
public:
    // Sets the route of a code, replacing the one it had.
    void set(std::string_view code, Route route) { routes_[customerKey(code)] = std::move(route); }
    // The route of a letter's code; paper for a code the book lacks.
    Route route(std::string_view code) const;
    size_t size() const { return routes_.size(); }

private:
    std::map<std::string, Route> routes_;
};

struct AddressBookRead {
    AddressBook book;
    bool ok = true;                 // false: the file exists but cannot be used (`error` says why)
    std::string error;              // Italian, with the file's name
    std::vector<BookLine> badLines; // skipped, in file order
    std::vector<BookLine> notes;    // a missing file (everyone goes to paper), codes given twice
};

// Reads the book. A missing file is no error: an empty book and a note.
AddressBookRead readAddressBook(const std::string& fileName);

// The file the option "rubrica" names; a name without a root is taken in the settings folder.
std::string addressBookFile(const Settings& settings);

} // namespace tuk
