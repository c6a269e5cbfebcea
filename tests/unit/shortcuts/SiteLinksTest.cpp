/*
 * Opens the manual and the product page for real, but with a script named xdg-open placed first on
 * PATH, so the address lands in a file instead of a browser. FakeBrowser changes PATH for the
 * whole process while it lives and puts it back afterwards. The script runs as a separate process,
 * so the test polls for its file.
 */
#include "editor/SiteLinks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace
{
/** A fake xdg-open first on PATH, recording the address it was given. */
class FakeBrowser
{
public:
    FakeBrowser()
    {
        // createTempFile only picks an unused name; the folder itself is made by the next line.
        folder = juce::File::createTempFile ("korva-fake-browser");
        folder.createDirectory();
        log = folder.getChildFile ("opened.txt");

        const auto script = folder.getChildFile ("xdg-open");
        // Written under another name and moved, so the test never reads half a line.
        script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + log.getFullPathName() + ".part'\n"
                                                                                              "mv '"
                                    + log.getFullPathName() + ".part' '" + log.getFullPathName() + "'\n",
                                false, false, "\n");
        ::chmod (script.getFullPathName().toRawUTF8(), 0755);

        if (const char* path = std::getenv ("PATH"))
            previousPath = juce::String (path);

        ::setenv ("PATH", (folder.getFullPathName() + ":" + previousPath.value_or ("/usr/bin:/bin")).toRawUTF8(), 1);
    }

    ~FakeBrowser()
    {
        // An unset PATH is removed again and not left as an empty one.
        if (previousPath)
            ::setenv ("PATH", previousPath->toRawUTF8(), 1);
        else
            ::unsetenv ("PATH");

        folder.deleteRecursively();
    }

    /** The address the browser was started with, waiting for it up to a few seconds. */
    std::optional<juce::String> openedAddress() const
    {
        // The file appears by a move, so once it exists its content is complete. After ten seconds
        // without it the result is nullopt.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (! log.existsAsFile())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return log.loadFileAsString();
    }

private:
    juce::File folder, log;
    std::optional<juce::String> previousPath;
};
} // namespace

TEST (SiteLinks, TheBaseAddressIsHttpsWithoutAPath)
{
    const auto base = korva::site::baseAddress();
    ASSERT_TRUE (base.startsWith ("https://"));

    const auto host = base.fromFirstOccurrenceOf ("https://", false, false);
    EXPECT_TRUE (host.isNotEmpty());
    // A slash is not among these characters, so a base address with a path fails here. A port is
    // allowed, which is why the next check cuts at the colon: "host:8080" must give the domain
    // "host".
    EXPECT_TRUE (host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:")) << host;
    EXPECT_EQ (juce::URL (base).getDomain(), host.upToFirstOccurrenceOf (":", false, false));
}

TEST (SiteLinks, ManualAndProductPageOpenInTheDefaultBrowser)
{
    struct Case
    {
        const char* what;
        bool (*open)();
        const char* path;
    };

    const Case cases[] = {
        { "MANUAL", korva::site::openManual, "/manuals/" },
        { "WEBSITE", korva::site::openProductPage, "/KORVA" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new one for each case, so that an address logged by the previous case cannot satisfy
        // this one.
        const FakeBrowser browser;

        EXPECT_TRUE (c.open());
        EXPECT_EQ (browser.openedAddress(), std::optional<juce::String> (korva::site::baseAddress() + c.path));
    }

    EXPECT_EQ (korva::site::manualPage().toString (false), korva::site::baseAddress() + "/manuals/");
    EXPECT_EQ (korva::site::productPage().toString (false), korva::site::baseAddress() + "/KORVA");
}
