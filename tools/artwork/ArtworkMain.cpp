// Renders the six images of the pedal artwork into resources/images.
// Usage: korva_artwork [resources folder]   (default: the repository's resources/)

#include "PedalArtwork.h"

#include <iostream>

namespace
{
// Returns null when the file cannot be read, after naming it on stderr. Data that is not a usable
// font can also give null, without a message.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
    {
        std::cerr << "cannot read " << file.getFullPathName() << " (run scripts/fetch-fonts.sh)\n";
        return {};
    }

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so without this the old PNG would stay in
    // front of the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);

    // The order matters: the encoder runs only once the stream is known to be open.
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFileName() << ": " << image.getWidth() << " x " << image.getHeight() << "\n";
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    // A relative argument is resolved against the current directory; an absolute path is used as
    // it is.
    const juce::File resources (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                         : juce::File (KORVA_RESOURCES_DIR));
    const auto fonts = resources.getChildFile ("fonts");

    korva::artwork::Typefaces typefaces;
    typefaces.medium = loadTypeface (fonts.getChildFile ("MontserratMedium.ttf"));
    typefaces.light = loadTypeface (fonts.getChildFile ("MontserratLight.ttf"));
    typefaces.bold = loadTypeface (fonts.getChildFile ("MontserratBold.ttf"));
    typefaces.jost = loadTypeface (fonts.getChildFile ("JostBlack.ttf"));

    // Checked after all four loads, so one run reports every unreadable font. Nothing is drawn
    // unless all are there.
    if (typefaces.medium == nullptr || typefaces.light == nullptr || typefaces.bold == nullptr || typefaces.jost == nullptr)
        return 1;

    const auto images = resources.getChildFile ("images");
    images.createDirectory();

    using namespace korva::artwork;
    bool ok = writePng (drawBackground (typefaces), images.getChildFile ("PEDALS_BG.png"));
    // writePng stands before && ok, so the remaining images are still written after one fails,
    // while ok stays false and the exit code becomes 1.
    ok = writePng (drawKnobPointer(), images.getChildFile ("TBV_PEDALS_OD_KNOB.png")) && ok;
    ok = writePng (drawWhiteKnob(), images.getChildFile ("PEDALS_WHITE_KNOB.png")) && ok;
    ok = writePng (drawLitLed(), images.getChildFile ("ZBT_PEDALS_OD_LED.png")) && ok;
    ok = writePng (drawPressedFootswitch(), images.getChildFile ("TBV_PEDALS_OD_TOGGLE.png")) && ok;
    ok = writePng (drawModernLever(), images.getChildFile ("TBV_PEDALS_OD_SWITCH.png")) && ok;

    return ok ? 0 : 1;
}
