#include "RescaleTestSupport.h"

#include "ui/toolkit/Typefaces.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace korva::test::rescale
{
namespace
{
constexpr const char* childMarker = "KORVA_RESCALE_UNPRIVILEGED_CHILD";
constexpr uid_t nobodyId = 65534;

} // namespace

//==============================================================================
juce::AudioProcessor::BusesProperties StandInProcessor::busesFor (WrapperType type)
{
    // The wrapper type is read by the base class's constructor.
    setTypeOfNextNewPlugin (type);
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

StandInProcessor::StandInProcessor (WrapperType type)
    : QuietProcessor ("StandIn", busesFor (type))
{
    setTypeOfNextNewPlugin (wrapperType_Undefined);
}

//==============================================================================
StandInHolder::StandInHolder (juce::Component& editorToHold, int off, int bar)
    : offByPixels (off), barHeight (bar), editor (editorToHold)
{
    addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, barHeight);
    editor.addComponentListener (this);
    follow();
}

StandInHolder::~StandInHolder()
{
    editor.removeComponentListener (this);
    removeChildComponent (&editor);
    if (isOnDesktop())
        removeFromDesktop();
}

void StandInHolder::follow()
{
    // As a host does: the holder takes the editor's size as it appears on screen.
    const auto shown = editor.getBoundsInParent();
    setSize (shown.getWidth() + offByPixels, shown.getHeight() + offByPixels + barHeight);
}

void StandInHolder::show()
{
    setTopLeftPosition (0, 0);
    addToDesktop (0);
    setVisible (true);
}

//==============================================================================
ScaleRig::ScaleRig (juce::AudioProcessor::WrapperType type)
    : processor (type)
{
    editor = std::make_unique<zovRescale::Editor> (processor, std::make_unique<StandInContent> (processor), "KORVA",
                                                   makeMontserratFont (18.0f));
}

ScaleRig::~ScaleRig()
{
    holder.reset();
    editor.reset();
}

void ScaleRig::useTestClock()
{
    surface().clock.source = [this]
    { return nowMs; };
    surface().millisecondClock.source = [this]
    { return (juce::uint32) nowMs; };
    // The real timers keep running while a test pumps messages; with the clock held
    // they only repeat checks.
}

void ScaleRig::tick (double ms)
{
    advance (ms);
    surface().timerCallback();
}

//==============================================================================
ScopedFreshHome::ScopedFreshHome()
{
    folder = juce::File::createTempFile ("korva-rescale-home");
    folder.createDirectory();

    if (const char* home = std::getenv ("HOME"))
        previousHome = juce::String (home);

    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedFreshHome::~ScopedFreshHome()
{
    if (previousHome)
        ::setenv ("HOME", previousHome->toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    for (auto& f : folder.findChildFiles (juce::File::findDirectories, true))
        ::chmod (f.getFullPathName().toRawUTF8(), 0755);

    folder.deleteRecursively();
}

juce::File settingsFileIn (const juce::File& home)
{
    return home.getChildFile (".config/zovrin/Rescale-KORVA.settings");
}

void writeStoredPercentText (const juce::String& value)
{
    const auto file = settingsFileIn (juce::File ("~"));
    file.getParentDirectory().createDirectory();

    juce::XmlElement root ("PROPERTIES");
    auto* entry = root.createNewChildElement ("VALUE");
    entry->setAttribute ("name", "percent");
    entry->setAttribute ("val", value);
    root.writeTo (file);
}

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
           && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

void clickThroughWindow (juce::Component& target)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);

    // Components ask X where the pointer is, so the real pointer goes there too.
    const auto centre = target.getScreenBounds().getCentre();
    juce::Desktop::setMousePosition (centre);
    const auto position = peer->globalToLocal (centre.toFloat());
    const auto time = juce::Time::currentTimeMillis();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;

    peer->handleMouseEvent (source, position, juce::ModifierKeys(), 0.0f, 0.0f, time);
    peer->handleMouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time + 1);
    peer->handleMouseEvent (source, position, juce::ModifierKeys(), 0.0f, 0.0f, time + 2);
}

//==============================================================================
bool isUnprivilegedChild()
{
    return std::getenv (childMarker) != nullptr;
}

bool canRunUnprivileged()
{
    return ::geteuid() != 0 || findOnPath ("setpriv").isNotEmpty();
}

int runCurrentTestAsNobody (const juce::File& home)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    std::vector<std::string> args;
    std::vector<std::string> env {
        "HOME=" + home.getFullPathName().toStdString(),
        "PATH=" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString(),
        "DISPLAY=" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).toStdString(),
        std::string (childMarker) + "=1",
    };

    // The build tree and the X authority file may sit where "nobody" cannot read them.
    const auto scratch = korva::test::makeScratchFolder ("korva-rescale-child");
    auto program = self;

    if (::geteuid() == 0)
    {
        args = { findOnPath ("setpriv").toStdString(), "--reuid=65534", "--regid=65534", "--clear-groups" };
        program = scratch.getChildFile (self.getFileName());
        if (! self.copyFileTo (program))
            return -1;

        const juce::File authority (juce::SystemStats::getEnvironmentVariable ("XAUTHORITY", {}));
        if (authority.existsAsFile())
        {
            const auto copy = scratch.getChildFile ("Xauthority");
            authority.copyFileTo (copy);
            ::chown (copy.getFullPathName().toRawUTF8(), nobodyId, nobodyId);
            env.push_back ("XAUTHORITY=" + copy.getFullPathName().toStdString());
        }

        ::chmod (scratch.getFullPathName().toRawUTF8(), 0755);
        ::chmod (program.getFullPathName().toRawUTF8(), 0755);
    }

    args.insert (args.end(), { program.getFullPathName().toStdString(), filter, "--gtest_color=no" });

    const auto exitCode = spawnAndWait (args, env);
    scratch.deleteRecursively();
    return exitCode;
}

void handOverToNobody (const juce::File& folder)
{
    if (::geteuid() != 0)
        return;

    ::chown (folder.getFullPathName().toRawUTF8(), nobodyId, nobodyId);
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        ::lchown (f.getFullPathName().toRawUTF8(), nobodyId, nobodyId);
}

} // namespace korva::test::rescale
