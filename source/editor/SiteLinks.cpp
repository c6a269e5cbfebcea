/*
 * Joins fixed page paths to a base address compiled in from KORVA_WEBSITE and hands the results to
 * the default browser. The paths bring their own leading slash.
 */
#include "editor/SiteLinks.h"

#ifndef KORVA_WEBSITE
 #error "KORVA_WEBSITE (the maker's web site) comes from the CMake option of that name"
#endif

namespace korva::site
{

juce::String baseAddress()
{
    return KORVA_WEBSITE;
}

juce::URL manualPage()
{
    return juce::URL (baseAddress() + "/manuals/");
}

juce::URL productPage()
{
    return juce::URL (baseAddress() + "/KORVA");
}

bool openManual()
{
    return manualPage().launchInDefaultBrowser();
}

bool openProductPage()
{
    return productPage().launchInDefaultBrowser();
}

} // namespace korva::site
