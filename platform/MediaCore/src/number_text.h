// Numbers in timeline files and in FFmpeg filter and option strings always
// use a '.' decimal point, whatever locale the user runs the program under
// (a Qt application sets the C library's locale from the environment).
#pragma once

#include <locale.h>

#include <optional>
#include <string>
#include <string_view>

namespace MediaCore {

// The shortest text that reads back as exactly `value`.
std::string NumberText(double value);
// `value` with a fixed count of decimals.
std::string FixedText(double value, int decimals);
// The number that the whole of `text` spells, or nothing.
std::optional<double> ParseNumber(std::string_view text);

// While alive, the calling thread's C library reads and writes numbers the
// C way. FFmpeg parses filter and option values with strtod, so graphs are
// built inside one of these.
class ClassicNumbers {
public:
    ClassicNumbers();
    ~ClassicNumbers();
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    locale_t previous_;
};

} // namespace MediaCore
