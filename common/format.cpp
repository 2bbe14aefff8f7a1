/*
 * Formats numbers and dates for display, file names and logs, and parses dates and regional
 * numbers. The number helpers use the separators of a Regional value, and formatZeros also serves
 * formatCodeText and formatDateTime. Time arithmetic goes through daysFromCivil, which counts days
 * from 1970-01-01, and utcOffsetMinutes, which asks the C library for the local zone. The results
 * of secondsBetween therefore depend on the machine's time-zone settings.
 */
#include "format.h"

#include "platform.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tuk {

// The sign is removed before padding, so the width counts digits only: -42 at width 5 gives
// "-00042".
std::string formatZeros(long long value, int width) {
    bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string formatGrouped(long long value, const Regional& r) {
    bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes before each digit that has a multiple of three digits after it. For
        // 1234567 (n = 7) that is before indexes 1 and 4, giving "1.234.567" with Italian
        // settings.
        if (i > 0 && (n - i) % 3 == 0) out += r.thousands;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string formatFixed(double value, int decimals, const Regional& r) {
    double scale = std::pow(10.0, decimals);
    // std::round rounds halves away from zero before snprintf prints the value, so 2.5 with no
    // decimals prints 3.
    double rounded = std::round(value * scale) / scale;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    std::string s = buf;
    // A negative value that rounds to zero would print as "-0" or "-0.00"; the sign is dropped
    // when only '-', '0' and '.' remain.
    if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
        s.erase(0, 1);
    for (char& c : s)
        if (c == '.') c = r.decimal;
    return s;
}

std::string formatCodeText(std::string_view text, int width) {
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    if (b == std::string_view::npos) return std::string(text);
    std::string_view core = text.substr(b, e - b + 1);
    // Texts of more than 18 digits come back unchanged, because any 18-digit number fits a long
    // long and from_chars cannot overflow. For example, "  42 " at width 6 gives "000042".
    if (core.size() > 18) return std::string(text);
    for (char c : core)
        if (c < '0' || c > '9') return std::string(text);
    long long v = 0;
    std::from_chars(core.data(), core.data() + core.size(), v);
    return formatZeros(v, width);
}

// Accepts blanks, an optional sign, then digits mixed with separators; the loop stops at the first
// other character, which may start an exponent. With Italian settings "1.234,5" passes, while
// "1,2,3" stops at the second comma and fails.
bool isRegionalNumber(std::string_view s, const Regional& r) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false, decimal = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == r.decimal && !decimal) {
            decimal = true;
        } else if (c == r.thousands && !decimal) {
            continue;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        size_t start = j;
        while (j < n && s[j] >= '0' && s[j] <= '9')
            ++j;
        // An 'e' with no digits after it fails the whole text, not just the exponent.
        if (j == start) return false;
        i = j;
    }
    while (i < n && s[i] == ' ')
        ++i;
    return i == n;
}

double leadingNumber(std::string_view s) {
    std::string compact;
    // All blanks, tabs and line ends are removed first, so "1 234.5" reads as 1234.5.
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact += c;
    size_t i = 0;
    std::string num;
    if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) num += compact[i++];
    bool point = false;
    while (i < compact.size()) {
        char c = compact[i];
        if (c >= '0' && c <= '9') {
            num += c;
        } else if (c == '.' && !point) {
            point = true;
            num += c;
        } else {
            break;
        }
        ++i;
    }
    // The exponent is read only after at least one digit, and kept only when digits follow it:
    // "3e" gives 3, while "3e2" gives 300.
    if (i < compact.size() && (compact[i] == 'e' || compact[i] == 'E') &&
        num.find_first_of("0123456789") != std::string::npos) {
        std::string exp = "e";
        size_t j = i + 1;
        if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) exp += compact[j++];
        size_t start = j;
        while (j < compact.size() && compact[j] >= '0' && compact[j] <= '9')
            exp += compact[j++];
        if (j > start) num += exp;
    }
    if (num.find_first_of("0123456789") == std::string::npos) return 0.0;
    return std::strtod(num.c_str(), nullptr);
}

std::string floatText(float value) {
    if (value == 0.0f || std::isnan(value)) return "0";
    char buf[64];
    // to_chars in fixed format with no precision gives the shortest text that reads back as the
    // same float.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string s(buf, res.ptr);
    // Trailing zeros are trimmed only when a point is present, so "100" keeps its zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string formatDateTime(const DateTime& t, std::string_view p) {
    std::string out;
    size_t i = 0;
    auto take = [&](std::string_view tok) {
        if (p.substr(i, tok.size()) == tok) {
            i += tok.size();
            return true;
        }
        return false;
    };
    while (i < p.size()) {
        // "yyyy" is tried before "yy" so a four-letter year is not read as two short ones, and
        // letter case separates month (MM) from minutes (mm). For example, "hh:mm" at 9 h 7 min
        // gives "09:07".
        if (take("yyyy"))
            out += formatZeros(t.year, 4);
        else if (take("yy"))
            out += formatZeros(t.year % 100, 2);
        else if (take("MM"))
            out += formatZeros(t.month, 2);
        else if (take("dd"))
            out += formatZeros(t.day, 2);
        else if (take("hh"))
            out += formatZeros(t.hour, 2);
        else if (take("mm"))
            out += formatZeros(t.minute, 2);
        else if (take("ss"))
            out += formatZeros(t.second, 2);
        else
            out += p[i++];
    }
    return out;
}

double secondsSinceMidnight(const DateTime& t) {
    return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts January and February as months 13 and 14 of the previous year, so the leap day falls
    // at the end of the counted year. Eras of 400 years (146097 days) repeat exactly, and
    // subtracting 719468 moves day zero to 1970-01-01.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

int utcOffsetMinutes(const DateTime& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    // tm_isdst = -1 lets mktime decide whether summer time applies. A time it cannot convert gives
    // an offset of 0.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return 0;
    // mktime normalised the fields to the local time of t: their distance from t is the offset.
    const long long asUtc = daysFromCivil(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1),
                                          static_cast<unsigned>(tm.tm_mday)) *
                                86400 +
                            tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec;
    // At 12:00 local in Italian summer, t is 10:00 UTC, while asUtc reads the fields as 12:00 UTC.
    // That is 7200 seconds later, so the offset is 120 minutes.
    return static_cast<int>((asUtc - static_cast<long long>(t)) / 60);
}

double secondsBetween(const DateTime& from, const DateTime& to) {
    // Each local time becomes UTC seconds by subtracting its own offset. An interval that crosses
    // a summer-time change is therefore an hour shorter or longer than the clock fields suggest.
    auto utcSeconds = [](const DateTime& t) {
        return static_cast<double>(
                   daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day))) *
                   86400 +
               secondsSinceMidnight(t) - utcOffsetMinutes(t) * 60.0;
    };
    return utcSeconds(to) - utcSeconds(from);
}

bool parseDayMonthYear(std::string_view s, DateTime& out) {
    int d = 0, m = 0, y = 0;
    char tail = 0;
    std::string text(s);
    // Exactly three conversions are required, because any trailing character, even a blank, fills
    // tail and makes the count 4. %d still skips blanks before each number.
    if (std::sscanf(text.c_str(), "%d/%d/%d%c", &d, &m, &y, &tail) != 3) return false;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February is allowed 29 days here; the leap-year test below rejects 29 February in other
    // years.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > days[m - 1]) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m == 2 && d == 29 && !leap) return false;
    out = DateTime{y, m, d, 0, 0, 0, 0};
    return true;
}

DateTime SystemClock::now() const {
    auto tp = std::chrono::system_clock::now();
    std::time_t tt = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    platform::localTime(tt, tm);
    // The milliseconds come from the same time point as the seconds, so both describe one instant.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
                    tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
}

} // namespace tuk
