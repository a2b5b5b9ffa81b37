/*
 * Converts doubles to and from text with std::to_chars and std::from_chars, which ignore the C
 * locale, and switches a thread to the C locale for the C library's own number parsing.
 * ClassicNumbers swaps the locale in its constructor and puts the previous one back in its
 * destructor, so instances nest like scopes.
 */
#include "number_text.h"

#include <charconv>
#include <system_error>

namespace MediaCore {

namespace {

locale_t ClassicLocale()
{
    // Made once and never freed: threads may still use it at exit.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

} // namespace

std::string NumberText(double value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string FixedText(double value, int decimals)
{
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return NumberText(value);
    return std::string(text, result.ptr);
}

std::optional<double> ParseNumber(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// If newlocale failed, the thread's locale is left alone and previous_ stays null, so the
// destructor restores nothing.
ClassicNumbers::ClassicNumbers() : previous_(ClassicLocale() ? uselocale(ClassicLocale()) : nullptr) {}

ClassicNumbers::~ClassicNumbers()
{
    if (previous_)
        uselocale(previous_);
}

} // namespace MediaCore
