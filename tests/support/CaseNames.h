#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

/*  Names for the rows of a parameterised suite, built from the row's values. They become
    the case names that --gtest_filter and ctest -R select by ("Table/StoredPercent.
    OpensAt/stored_abc"), so they hold only letters, digits and '_', and stay the same from
    build to build (unlike gtest's printout of a row's bytes). gtest stops the run when two
    rows of one suite get the same name. */
namespace korva::test
{

/** One word of a case name: letters and digits kept, '-' written "minus", '.' "p", any
    other character dropped; "empty" when nothing is left. */
inline std::string caseWord (const std::string& text)
{
    std::string word;
    for (const char c : text)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            word += c;
        else if (c == '-')
            word += "minus";
        else if (c == '.')
            word += "p";
    }
    return word.empty() ? "empty" : word;
}

inline std::string caseWord (const char* text) { return text == nullptr ? "none" : caseWord (std::string (text)); }

inline std::string caseWord (int value) { return caseWord (std::to_string (value)); }

inline std::string caseWord (double value)
{
    if (std::isnan (value))
        return "nan";
    if (std::isinf (value))
        return value > 0 ? "inf" : "minusInf";
    std::ostringstream text;
    text << value;
    return caseWord (text.str());
}

/** A list of numbers as one word run ("75_100_150"), "none" when empty. */
inline std::string caseWord (const std::vector<int>& values)
{
    std::string word;
    for (const auto v : values)
        word += (word.empty() ? "" : "_") + caseWord (v);
    return word.empty() ? "none" : word;
}

/** The words joined with '_'. */
template <typename... Words>
std::string caseName (const Words&... words)
{
    std::string name;
    ((name += (name.empty() ? "" : "_") + caseWord (words)), ...);
    return name;
}

} // namespace korva::test
