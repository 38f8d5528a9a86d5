/*
 * Converts between extended-precision numbers and text, always with the point as decimal
 * separator. Every formatter first rounds the value to a fixed number of significant digits
 * through scientificDigits, which returns a sign, a digit string and a decimal exponent. It then
 * places those digits as general, short scientific or padded fixed text. GeneralTextLength repeats
 * FormatGeneral's layout rules so it can measure the text without building it. The parsers check
 * text against a small grammar, rebuild it in a normal form and hand it to strtold_l in the C
 * locale, so the user's locale and strtold's extra syntax never apply.
 */
#include "data/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "engine/Errors.h"

namespace {

// The decimal digits of a value rounded to `significant` digits, without the
// sign, and the decimal exponent of the first digit.
struct Decimal {
    // Exactly the requested number of significant digits, with no point; rounding that carries
    // (9.99995 to 5 digits) is already folded into exponent.
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

// Writes value rounded to `significant` digits as d.ddde±x into buffer.
void scientificDigits(Extended value, int significant, char (&buffer)[128])
{
    // The value goes through double and back; only if that round trip is exact does the double
    // path below give the same digits.
    const double narrow = static_cast<double>(value);
    if (std::isfinite(narrow) && static_cast<Extended>(narrow) == value) {
        // A value that is a double (every value read from a dataset file) has
        // the same correctly rounded digits as a double, and they come several
        // times faster than from the extended-precision printf.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, narrow, std::chars_format::scientific,
                                       significant - 1);
        *end.ptr = '\0';
    } else {
        // Values that a double cannot hold exactly, or that overflow it, need the long double
        // conversion to keep all their digits.
        std::snprintf(buffer, sizeof buffer, "%.*Le", significant - 1, value);
    }
}

// Splits the printf-style text: with value -0.0123 and significant 3 the buffer holds "-1.23e-02",
// giving negative true, digits "123" and exponent -2.
Decimal roundToSignificant(Extended value, int significant)
{
    char buffer[128];
    scientificDigits(value, significant, buffer);
    Decimal d;
    const char* p = buffer;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            d.digits += *p;
    if (*p == 'e')
        d.exponent = std::atoi(p + 1);
    return d;
}

// Expects n >= 0; 0 counts as one digit and 308 as three, matching the width of std::to_string.
int decimalDigitCount(int n)
{
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

void stripTrailingZeros(std::string& digits)
{
    // Keeps at least one digit, so "000" becomes "0" and never an empty mantissa.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
}

std::string specialValue(Extended value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// The exponent part of a number: (-4, false, 1) gives "E-4", and (1, true, 3) gives "E+001" for
// the short scientific form.
std::string exponentText(int exponent, bool alwaysSign, int minDigits)
{
    std::string digits = std::to_string(std::abs(exponent));
    while (int(digits.size()) < minDigits)
        digits.insert(digits.begin(), '0');
    std::string sign = exponent < 0 ? "-" : (alwaysSign ? "+" : "");
    return "E" + sign + digits;
}

// d.dddEx from the digits of a Decimal, without trailing zeros in the mantissa.
std::string generalScientific(const Decimal& d)
{
    // Digits "15" with exponent 20 give "1.5E20"; a lone digit gets no point, so "1" with exponent
    // -5 gives "1E-5".
    std::string text = d.digits.substr(0, 1);
    if (d.digits.size() > 1)
        text += "." + d.digits.substr(1);
    return text + exponentText(d.exponent, false, 1);
}

// The digits placed around the point, with exactly `decimals` decimals
// (padding with zeros or cutting, the digits being rounded already).
std::string fixedText(const Decimal& d, int decimals)
{
    std::string integer;
    std::string fraction;
    // Digits "12" with exponent 3 give integer "1200"; digits "15" with exponent 0 give "1" and
    // fraction "5"; digits "5" with exponent -3 give "0" and fraction "005".
    if (d.exponent >= 0) {
        integer = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), d.exponent + 1));
        integer.resize(d.exponent + 1, '0');
        if (d.digits.size() > std::size_t(d.exponent) + 1)
            fraction = d.digits.substr(d.exponent + 1);
    } else {
        integer = "0";
        fraction = std::string(-d.exponent - 1, '0') + d.digits;
    }
    // A negative decimals value, as FormatGeneral passes, keeps the fraction exactly as the digits
    // give it.
    if (decimals >= 0)
        fraction.resize(decimals, '0');
    return fraction.empty() ? integer : integer + "." + fraction;
}

bool allZeroDigits(const std::string& text)
{
    return text.find_first_of("123456789") == std::string::npos;
}

locale_t cLocale()
{
    // Created once, on first use, and reused for every parse, so a locale whose separator is a
    // comma cannot change how "1.5" reads.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

bool isBlank(char c)
{
    // Only the space counts as a blank, so a tab around a number makes it not a number.
    return c == ' ';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::string FormatGeneral(Extended value)
{
    if (!std::isfinite(value))
        return specialValue(value);
    if (value == 0)
        return "0";
    Decimal d = roundToSignificant(value, 15);
    stripTrailingZeros(d.digits);
    std::string sign = d.negative ? "-" : "";
    if (d.exponent < -4 || d.exponent >= 15)
        return sign + generalScientific(d);
    return sign + fixedText(d, -1);
}

// Counts the digits up to the last non-zero one, because FormatGeneral strips trailing zeros. For
// 0.00012345 the buffer "1.23450000000000e-04" gives significant 5 and exponent -4, so the length
// is 1 + 4 + 5 = 10, the length of "0.00012345".
int GeneralTextLength(Extended value)
{
    if (!std::isfinite(value) || value == 0)
        return int(FormatGeneral(value).size());
    char buffer[128];
    scientificDigits(value, 15, buffer);
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int digits = 0;
    int significant = 0;  // digits up to the last one that is not 0
    for (; *p && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        ++digits;
        if (*p != '0')
            significant = digits;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    const int n = std::max(significant, 1);
    int length = negative ? 1 : 0;
    // In scientific form 1.5E20 counts 3 for the mantissa, 1 for the E and 2 exponent digits,
    // giving 6. In fixed form the length is the integer digits plus the point and fraction, if
    // any; below 1 it is "0." and the leading zeros plus the digits.
    if (exponent < -4 || exponent >= 15)
        length += (n > 1 ? n + 1 : 1) + 1 + (exponent < 0 ? 1 : 0) + decimalDigitCount(std::abs(exponent));
    else if (exponent >= 0)
        length += exponent + 1 + (n > exponent + 1 ? n - exponent : 0);
    else
        length += 1 - exponent + n;
    return length;
}

std::string FormatShortScientific(Extended value)
{
    if (!std::isfinite(value))
        return specialValue(value);
    if (value == 0)
        return "0.0000E+000";
    // Five significant digits always leave four after the point, so -12.25 becomes "-1.2250E+001".
    Decimal d = roundToSignificant(value, 5);
    std::string text = d.negative ? "-" : "";
    text += d.digits.substr(0, 1) + "." + d.digits.substr(1);
    return text + exponentText(d.exponent, true, 3);
}

namespace {

// Fixed notation with `digits` decimals of the value rounded once, at the
// coarser of `precision` significant digits and `digits` decimals.
std::string fixedFormat(Extended value, int precision, int digits)
{
    if (!std::isfinite(value))
        return specialValue(value);
    Extended magnitude = std::fabs(value);
    std::string text;
    if (magnitude == 0) {
        text = fixedText(Decimal{"0", 0, false}, digits);
    } else {
        Decimal d = roundToSignificant(magnitude, precision);
        // If the integer part alone needs more than precision digits, fixed notation cannot show
        // it: 123456 with precision 3 gives "1.23E5".
        if (d.exponent + 1 > precision) {
            stripTrailingZeros(d.digits);
            text = generalScientific(d);
        } else if (d.exponent + 1 + digits < precision) {
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, "%.*Lf", digits, magnitude);
            text = buffer;
        } else {
            // Here precision is the coarser rounding, and the rounded digits are padded: 12.345
            // with precision 3 and digits 2 gives "12.30".
            text = fixedText(d, digits);
        }
    }
    // A negative value that rounds to nothing but zeros, such as -0.001 with 2 decimals, is
    // written "0.00" with no sign.
    return value < 0 && !allZeroDigits(text) ? "-" + text : text;
}

}  // namespace

std::string PadFloat(Extended value, int precision, int digits)
{
    // Arguments out of range are pulled into 1..18 and 0..18, so digits -1 behaves as 0.
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);
    std::string text = fixedFormat(value, precision, digits);
    // Pads to precision + 1 characters: "12.3" with precision 6 becomes three blanks followed by
    // "12.3".
    while (int(text.size()) <= precision)
        text.insert(text.begin(), ' ');
    return text;
}

bool TryParseFloat(std::string_view text, Extended& value)
{
    // The grammar is checked here by hand, and normal keeps only the accepted characters. As a
    // result strtold never sees forms it would otherwise take, such as hexadecimal, "inf" or
    // "nan".
    std::string_view body = trimBlanks(text);
    std::string normal;
    std::size_t p = 0;
    if (p < body.size() && (body[p] == '+' || body[p] == '-'))
        normal += body[p++];
    bool point = false;
    std::size_t mantissaDigits = 0;
    std::size_t mantissaStart = p;
    for (; p < body.size(); ++p) {
        if (isDigit(body[p])) {
            ++mantissaDigits;
        } else if (body[p] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (p == mantissaStart)
        return false;
    // A "0" goes before the mantissa so that ".5" becomes "0.5" and "-.5" becomes "-0.5"; "5."
    // becomes "05.", which still reads as 5.
    normal += mantissaDigits == 0 ? std::string("0") : "0" + std::string(body.substr(mantissaStart, p - mantissaStart));
    if (p < body.size() && (body[p] == 'E' || body[p] == 'e')) {
        normal += 'e';
        ++p;
        if (p < body.size() && (body[p] == '+' || body[p] == '-'))
            normal += body[p++];
        std::size_t exponentStart = p;
        while (p < body.size() && isDigit(body[p]))
            normal += body[p++];
        // An 'E' must be followed by at least one digit: "1E" and "1E+" are rejected.
        if (p == exponentStart)
            return false;
    }
    if (p != body.size())
        return false;
    Extended result = strtold_l(normal.c_str(), nullptr, cLocale());
    // Overflow comes back from strtold as infinity and is rejected; underflow to zero or a
    // subnormal is accepted.
    if (std::isinf(result))
        return false;
    value = result;
    return true;
}

bool IsNumberText(std::string_view text)
{
    Extended ignored;
    return TryParseFloat(text, ignored);
}

Extended ParseFloat(std::string_view text)
{
    Extended value;
    if (!TryParseFloat(text, value))
        throw ConversionError::floatingPoint(text);
    return value;
}

bool TryParseInteger(std::string_view text, std::int32_t& value)
{
    std::string_view body = trimBlanks(text);
    std::size_t p = 0;
    bool negative = false;
    if (p < body.size() && (body[p] == '+' || body[p] == '-'))
        negative = body[p++] == '-';
    if (p == body.size())
        return false;
    long long magnitude = 0;
    for (; p < body.size(); ++p) {
        if (!isDigit(body[p]))
            return false;
        magnitude = magnitude * 10 + (body[p] - '0');
        // The magnitude may reach 2147483648 so that "-2147483648" is accepted, and the cap stops
        // long input before long long could overflow.
        if (magnitude > 2147483648LL)
            return false;
    }
    long long result = negative ? -magnitude : magnitude;
    // The positive 2147483648 passed the magnitude check but does not fit in int32, so it is
    // rejected here.
    if (result > 2147483647LL)
        return false;
    value = static_cast<std::int32_t>(result);
    return true;
}

std::int32_t ParseInteger(std::string_view text)
{
    std::int32_t value;
    if (!TryParseInteger(text, value))
        throw ConversionError::integer(text);
    return value;
}

std::string ShortestText(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
