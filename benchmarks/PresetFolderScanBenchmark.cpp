// Building the preset list from the worst preset folders we can make, next to a real
// collection of 100,000 presets: many links to one folder, the same links deep down,
// presets deep down, a million names or links that are not presets, more folders than the
// scan enters, and "User" linked to the whole disk. Goal: none costs more than a few times the 100,000 presets,
// in time or in memory. Each tree is built before its runs and removed after them.
// "peak_MiB" is how far the process's resident size rose above where it stood at the
// start of a run; run one tree at a time to read it without the others' leftovers:
// build-dir/benchmarks/korva_outside_input_benchmarks --benchmark_filter=scan/links

#include <benchmark/benchmark.h>

#include "editor/presets/PresetList.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Builder = std::function<void (const std::string& presets)>;

void makeFolder (const std::string& path) { std::filesystem::create_directories (path); }

void makeFile (const std::string& path) { std::ofstream (path) << "<preset/>"; }

void makeLink (const std::string& target, const std::string& at)
{
    if (::symlink (target.c_str(), at.c_str()) != 0)
        throw std::runtime_error ("cannot create " + at + ": " + std::strerror (errno));
}

std::string numbered (const char* prefix, int i, const char* suffix = "")
{
    return prefix + std::to_string (1000000 + i).substr (1) + suffix;
}

/** A folder below the given one whose whole path is about 3,700 bytes long. */
std::string deepFolderIn (const std::string& folder)
{
    auto deep = folder;
    while (deep.size() < 3450)
        deep += "/" + std::string (250, 'd');
    makeFolder (deep);
    return deep;
}

/** The process's resident size (VmRSS) or its peak since the last reset (VmHWM), in kB. */
long residentKb (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (std::strlen (field)));

    return 0;
}

/** Returns freed memory to the system and restarts the peak count from here. */
long startPeakCount()
{
    ::malloc_trim (0);
    std::ofstream ("/proc/self/clear_refs") << "5";
    return residentKb ("VmRSS:");
}

void scanTree (benchmark::State& state, const Builder& build)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("korva-scan-bench", "", false);
    const auto presets = folder.getFullPathName().toStdString() + "/Presets";
    makeFolder (presets + "/Factory");
    build (presets);

    double peakMiB = 0;

    for (auto _ : state)
    {
        const auto before = startPeakCount();
        auto scanned = korva::presets::listPresetFolder (juce::File (presets));
        peakMiB = std::max (peakMiB, (double) (residentKb ("VmHWM:") - before) / 1024.0);

        state.PauseTiming();
        state.counters["listed"] = (double) scanned.entries.size();
        state.counters["incomplete"] = scanned.incomplete ? 1 : 0;
        scanned = {};
        state.ResumeTiming();
    }

    state.counters["peak_MiB"] = peakMiB;

    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}

void hundredThousandPresets (const std::string& presets)
{
    for (int f = 0; f < 100; ++f)
    {
        const auto folder = presets + "/User/" + numbered ("Folder ", f);
        makeFolder (folder);
        for (int p = 0; p < 1000; ++p)
            makeFile (folder + "/" + numbered ("Preset ", p, ".zov"));
    }
}

/** 400,000 links, all in one folder "w" below the given one, to one folder with a preset
    beside the preset folder: the scan first meets that folder through these links. */
void linksToOneFolderIn (const std::string& presets, const std::string& folder)
{
    const auto target = presets + "/../Elsewhere";
    makeFolder (target);
    makeFile (target + "/In.zov");
    makeFolder (folder + "/w");

    for (int i = 0; i < 400000; ++i)
        makeLink (target, folder + "/w/" + numbered ("L", i));
}

void manyLinks (const std::string& presets) { linksToOneFolderIn (presets, presets + "/User"); }

void manyLinksDeep (const std::string& presets) { linksToOneFolderIn (presets, deepFolderIn (presets + "/User")); }

/** 100,000 presets about 3,700 bytes deep, each a link to one preset file. */
void presetsDeep (const std::string& presets)
{
    const auto deep = deepFolderIn (presets + "/User");
    makeFile (presets + "/User/One.zov");

    for (int i = 0; i < 100000; ++i)
        makeLink (presets + "/User/One.zov", deep + "/" + numbered ("P", i, ".zov"));
}

/** 1,200,000 names that are not presets, 10,000 to a folder: hard links to one sample in
    each folder, as cheap to make as names come. */
void namesThatAreNotPresets (const std::string& presets)
{
    for (int f = 0; f < 120; ++f)
    {
        const auto folder = presets + "/User/" + numbered ("Samples ", f);
        makeFolder (folder);
        makeFile (folder + "/kick.wav");

        for (int i = 0; i < 10000; ++i)
        {
            if (::link ((folder + "/kick.wav").c_str(), (folder + "/" + numbered ("kick", i, ".wav")).c_str()) != 0)
                throw std::runtime_error ("cannot link in " + folder + ": " + std::strerror (errno));
        }
    }
}

/** 1,200,000 links that lead to no preset, 10,000 to a folder: each costs the scan a
    look at where it leads. */
void linksThatAreNotPresets (const std::string& presets)
{
    for (int f = 0; f < 120; ++f)
    {
        const auto folder = presets + "/User/" + numbered ("Links ", f);
        makeFolder (folder);

        for (int i = 0; i < 10000; ++i)
            makeLink ("kick.wav", folder + "/" + numbered ("kick", i, ".wav"));
    }
}

/** 120,000 empty folders, 1,000 to a folder. */
void manyFolders (const std::string& presets)
{
    for (int f = 0; f < 120; ++f)
        for (int i = 0; i < 1000; ++i)
            makeFolder (presets + "/User/" + numbered ("F", f) + "/" + numbered ("E", i));
}

void userLinkedToTheDisk (const std::string& presets) { makeLink ("/", presets + "/User"); }

void registerTree (const char* name, Builder build)
{
    benchmark::RegisterBenchmark (name, [build] (benchmark::State& state)
                                  { scanTree (state, build); })
        ->Iterations (1)
        ->Repetitions (3)
        ->ReportAggregatesOnly (true)
        ->Unit (benchmark::kMillisecond);
}

[[maybe_unused]] const bool registered = []
{
    registerTree ("scan/100,000 presets in 100 folders", hundredThousandPresets);
    registerTree ("scan/links/400,000 to one folder", manyLinks);
    registerTree ("scan/links/400,000 to one folder, 3,700 bytes deep", manyLinksDeep);
    registerTree ("scan/100,000 presets 3,700 bytes deep", presetsDeep);
    registerTree ("scan/1,200,000 names that are not presets", namesThatAreNotPresets);
    registerTree ("scan/links/1,200,000 that lead to no preset", linksThatAreNotPresets);
    registerTree ("scan/120,000 empty folders", manyFolders);
    registerTree ("scan/links/User linked to /", userLinkedToTheDisk);
    return true;
}();
} // namespace
