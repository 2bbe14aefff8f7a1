#pragma once
// Number and date formats shown to the operator and written into file names and logs.

#include <cstdint>
#include <string>
#include <string_view>

namespace tuk {

// The separators of the user's regional settings. Italian unless configured otherwise.
struct Regional {
    char decimal = ',';
    char thousands = '.';
};

// "000000": zero-padded to width; a negative value keeps its sign in front.
std::string formatZeros(long long value, int width);
// "#,##0" with the regional thousands separator.
std::string formatGrouped(long long value, const Regional& r);
// "0.00" (decimals = 2) with the regional decimal separator, rounded half away from zero.
std::string formatFixed(double value, int decimals, const Regional& r);
// "000000" applied to a text: a whole number (blanks around allowed) is zero-padded to width,
// any other text comes back unchanged.
std::string formatCodeText(std::string_view text, int width);

// True when the text is a number under the regional settings: blanks around, a sign, digits with
// thousands separators and at most one decimal separator, an optional exponent.
bool isRegionalNumber(std::string_view text, const Regional& r);
// Reads a leading number with "." as the decimal point and stops at the first other character;
// blanks are skipped. "2,75" gives 2, "abc" gives 0.
double leadingNumber(std::string_view text);

// Shortest text that reads back as the same single-precision value, "." always, no exponent.
std::string floatText(float value);

struct DateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Pattern tokens: yyyy, yy, MM (month), dd, hh (00-23), mm (minutes), ss; other characters are copied.
std::string formatDateTime(const DateTime& t, std::string_view pattern);
double secondsSinceMidnight(const DateTime& t);
// The machine's local zone offset from UTC at a local time, in minutes (120 in Italian summer).
int utcOffsetMinutes(const DateTime& local);
// Seconds from one local time to a later one (negative when `to` is earlier), the zone's changes counted.
double secondsBetween(const DateTime& from, const DateTime& to);
// Parses "dd/mm/yyyy"; false when the text is not a valid date.
bool parseDayMonthYear(std::string_view text, DateTime& out);

// The time source of the core; tests give a fixed one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(DateTime t) : t_(t) {}
    DateTime now() const override { return t_; }
    void set(DateTime t) { t_ = t; }

private:
    DateTime t_;
};

} // namespace tuk
