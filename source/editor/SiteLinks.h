#pragma once

#include <juce_core/juce_core.h>

/*  The information panel's MANUAL and WEBSITE buttons open pages of the maker's web site
    in the default browser. The site's base address is fixed at build time (the CMake
    option KORVA_WEBSITE, checked there to be https with a host name and nothing else, so
    nothing in it can reach the shell that Linux opens the browser through). */
namespace korva::site
{

/** The base address, e.g. "https://zovrin.com". */
juce::String baseAddress();

/** The manuals: the base address followed by "/manuals/". */
juce::URL manualPage();

/** The product page: the base address followed by "/KORVA". */
juce::URL productPage();

/** Open in the default browser; false when no browser could be started. */
bool openManual();
bool openProductPage();

} // namespace korva::site
