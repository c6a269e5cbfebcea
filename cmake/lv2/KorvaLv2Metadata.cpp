// Mends the dsp.ttl that JUCE 7.0.5's LV2 helper writes into the bundle, in place.
//
// - The wrapper declares a stepped parameter's plain range (lv2:minimum, lv2:maximum) but
//   writes its scale points at normalised positions (i / (steps - 1)). For "Limiter Mode"
//   (0 to 2) that gives Off 0, Safe 0.5, Aggro 1: a host that writes "Aggro" selects Safe.
//   Every scale point is moved to the plain value that selects it, minimum + i * step.
// - The maintainer block carries "foaf:mbox <>", which resolves to the bundle's own file;
//   with no e-mail to give, the field is left out.
//
// Usage: korva_lv2_metadata <bundle folder or dsp.ttl>. Running it twice changes nothing;
// a file in a shape it does not know fails the build instead of shipping wrong metadata.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string formatNumber (double value)
{
    if (value == std::floor (value) && std::abs (value) < 1.0e15)
        return std::to_string ((long long) value);

    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

bool readNumber (const std::string& block, const char* predicate, double& out)
{
    const std::regex pattern (std::string (predicate) + R"(\s+([-+0-9.eE]+))");
    std::smatch match;

    if (! std::regex_search (block, match, pattern))
        return false;

    out = std::stod (match[1].str());
    return true;
}

/** Rewrites one parameter's scale points; false (with a message) when they are neither
    at the normalised nor at the plain positions. */
bool fixScalePoints (std::string& block)
{
    static const std::regex valuePattern (R"(rdf:value\s+([-+0-9.eE]+))");

    std::vector<std::smatch> points;
    for (auto it = std::sregex_iterator (block.begin(), block.end(), valuePattern); it != std::sregex_iterator(); ++it)
        points.push_back (*it);

    if (points.size() < 2)
        return true;

    double minimum = 0.0, maximum = 0.0;
    if (! readNumber (block, "lv2:minimum", minimum) || ! readNumber (block, "lv2:maximum", maximum))
    {
        std::cerr << "korva_lv2_metadata: scale points without a range in:\n" << block << "\n";
        return false;
    }

    const auto last = (double) (points.size() - 1);
    const auto step = (maximum - minimum) / last;
    std::string result;
    size_t copiedUpTo = 0;

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& point = points[i];
        const auto written = std::stod (point[1].str());
        const auto plain = minimum + (double) i * step;
        const auto normalised = (double) i / last;

        if (std::abs (written - plain) > 1.0e-6 && std::abs (written - normalised) > 1.0e-4)
        {
            std::cerr << "korva_lv2_metadata: scale point " << i << " at " << written
                      << " is neither " << normalised << " nor " << plain << " in:\n" << block << "\n";
            return false;
        }

        const auto valueStart = (size_t) point.position (1);
        result += block.substr (copiedUpTo, valueStart - copiedUpTo);
        result += formatNumber (plain);
        copiedUpTo = valueStart + (size_t) point.length (1);
    }

    result += block.substr (copiedUpTo);
    block = std::move (result);
    return true;
}

void dropEmptyMailbox (std::string& text)
{
    static const std::regex emptyMailbox (R"([ \t]*foaf:mbox\s*<>\s*;[ \t]*\n)");
    text = std::regex_replace (text, emptyMailbox, "");
}

std::string dspTtlPathFrom (std::string path)
{
    const std::string suffix = ".ttl";
    if (path.size() >= suffix.size() && path.compare (path.size() - suffix.size(), suffix.size(), suffix) == 0)
        return path;

    if (! path.empty() && path.back() != '/')
        path += '/';

    return path + "dsp.ttl";
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: korva_lv2_metadata <bundle folder or dsp.ttl>\n";
        return 2;
    }

    const auto path = dspTtlPathFrom (argv[1]);
    std::ifstream in (path, std::ios::binary);
    if (! in)
    {
        std::cerr << "korva_lv2_metadata: cannot read " << path << "\n";
        return 1;
    }

    std::stringstream buffer;
    buffer << in.rdbuf();
    in.close();

    // The helper writes one statement per paragraph; parameters are the ones typed
    // lv2:Parameter.
    const auto text = buffer.str();
    std::string output;
    size_t start = 0;

    while (start < text.size())
    {
        auto end = text.find ("\n\n", start);
        end = (end == std::string::npos) ? text.size() : end + 2;
        auto block = text.substr (start, end - start);

        if (block.find ("a lv2:Parameter") != std::string::npos && ! fixScalePoints (block))
            return 1;

        output += block;
        start = end;
    }

    dropEmptyMailbox (output);

    if (output == text)
        return 0;

    const auto temporary = path + ".tmp";
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out << output;
        if (! out.flush())
        {
            std::cerr << "korva_lv2_metadata: cannot write " << temporary << "\n";
            return 1;
        }
    }

    if (std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        std::cerr << "korva_lv2_metadata: cannot replace " << path << "\n";
        return 1;
    }

    return 0;
}
