// The stored step, the steps' sizes, the choice of a step for a request, and what the
// wrapper passes on to the real editor. None of this needs a display.

#include "RescaleTestSupport.h"
#include "ui/rescale/ScaleSettingsFile.h"
#include "ui/toolkit/UserFiles.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korva::test::rescale
{
namespace
{

// The home is declared before the rig, so the rig is built and destroyed while the fresh home is
// still in place. The tests below keep the same order.
TEST (ScaleSettings, FileIsTheUsersConfigFile)
{
    ScopedFreshHome home;
    ScaleRig rig;

    const auto options = rig.surface().makeSettingsOptions();
    EXPECT_EQ (options.getDefaultFile(), scaleSettingsFileIn (home.home()));
    EXPECT_EQ (options.applicationName, "Rescale-KORVA");
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (options.commonToAllUsers);
}

struct StoredPercentCase
{
    const char* stored; // nullptr: no settings file at all
    // The step expected at opening. For a stored text that is not one of the steps this is 100, so
    // "125" opens at 100 and is not rounded to a neighbour.
    int opensAt;
};

class StoredPercent : public ::testing::TestWithParam<StoredPercentCase>
{
};

// Takes a picture of the file, opens and closes an editor, and compares. The rig lives in an inner
// scope so that anything written while it is being destroyed would show up in the checks at the
// end.
TEST_P (StoredPercent, OpensAtTheStoredStepOrAtOneHundredWithoutTouchingTheFile)
{
    ScopedFreshHome home;
    const auto file = scaleSettingsFileIn (home.home());

    if (GetParam().stored != nullptr)
    {
        ASSERT_TRUE (writeStoredScalePercent (GetParam().stored));
    }

    // With no file, JUCE gives an empty string and a zero time here, so the same comparisons hold
    // for the nullptr row.
    const auto bytesBefore = file.loadFileAsString();
    const auto timeBefore = file.getLastModificationTime();

    {
        // Not on screen yet, so every step counts as fitting and is requested unchanged.
        ScaleRig rig;
        const int step = GetParam().opensAt;
        EXPECT_EQ (rig.surface().getStoredPercent(), step);
        EXPECT_EQ (rig.surface().getPendingStep(), step);
        // Integer arithmetic that comes out whole for the four steps: at 75 the size is 384 by
        // 396, at 150 it is 768 by 792.
        EXPECT_EQ (rig.editor->getWidth(), 512 * step / 100);
        EXPECT_EQ (rig.editor->getHeight(), 528 * step / 100);
        EXPECT_EQ (rig.surface().getBounds(), rig.editor->getLocalBounds());
    }

    EXPECT_EQ (file.existsAsFile(), GetParam().stored != nullptr);
    EXPECT_EQ (file.loadFileAsString(), bytesBefore);
    // Saving the same bytes again would pass the line above; the time is there to catch that, as
    // far as its resolution allows.
    EXPECT_EQ (file.getLastModificationTime(), timeBefore);
}

// The nullptr row needs its own name because a std::string must not be built from a null pointer.
// It also differs from the "" row: nullptr skips the writing in the test body, while "" calls it
// with an empty text.
INSTANTIATE_TEST_SUITE_P (Table, StoredPercent,
                          ::testing::Values (StoredPercentCase { nullptr, 100 }, StoredPercentCase { "125", 100 },
                                             StoredPercentCase { "0", 100 }, StoredPercentCase { "abc", 100 },
                                             StoredPercentCase { "", 100 }, StoredPercentCase { "75", 75 },
                                             StoredPercentCase { "100", 100 }, StoredPercentCase { "150", 150 },
                                             StoredPercentCase { "200", 200 }),
                          [] (const ::testing::TestParamInfo<StoredPercentCase>& testInfo)
                          { return testInfo.param.stored == nullptr ? std::string ("noFile") : korva::test::caseName ("stored", testInfo.param.stored); });

TEST (ScaleSettings, UnreadableFileOpensAtOneHundred)
{
    ScopedFreshHome home;
    const auto file = scaleSettingsFileIn (home.home());
    file.getParentDirectory().createDirectory();
    // The document breaks off inside the VALUE tag, after a complete 150. Opening at 100 shows
    // that the value is not rescued from a document that does not parse.
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"percent\" val=\"150\""));

    ScaleRig rig;
    EXPECT_EQ (rig.surface().getStoredPercent(), 100);
}

//==============================================================================
// The settings file lies in the user's folder, so anything may be there.

/** Frees a reader blocked on a FIFO: once the wait is over, it opens the FIFO's write
    end and closes it again (the reader then sees the end of the file) until the reading
    is done. Tells whether it had to. */
class FifoWatchdog
{
public:
    // The path is copied into a std::string before the thread starts, so the thread does not
    // depend on the caller's File.
    explicit FifoWatchdog (const juce::File& file)
        : path (file.getFullPathName().toStdString()), thread ([this]
                                                               { run(); })
    {
    }

    // Destroying a std::thread that is still joinable ends the process, so the join must also
    // happen when a test leaves its scope early.
    ~FifoWatchdog() { finish(); }

    // May be called more than once: the test calls it to get a final answer, and the destructor
    // then finds the thread already joined.
    void finish()
    {
        {
            // Setting the flag under the mutex keeps run() from checking it, finding it false and
            // then going to sleep just after the notification went out.
            const std::scoped_lock lock (mutex);
            done = true;
        }
        condition.notify_all();

        if (thread.joinable())
            thread.join();
    }

    // Final only after finish() has joined the thread. Before that, false may still turn into
    // true.
    bool hadToFreeAReader() const { return freed; }

private:
    // Holds the mutex except while it waits on the condition, so its reads of the done flag are
    // guarded and finish() can get in during each wait.
    void run()
    {
        std::unique_lock lock (mutex);

        // With a predicate, wait_for returns the predicate's value: true means the reading ended
        // in time and nothing has to be freed, false means ten seconds passed.
        if (condition.wait_for (lock, std::chrono::seconds (10), [this]
                                { return done; }))
            return;

        // Recorded before the first attempt to open the path, so it tells that the time ran out,
        // whether or not a reader was found.
        freed = true;

        // One round may not be enough, since the code under test can open the FIFO again after the
        // first reader was released.
        while (! done)
        {
            // Without O_NONBLOCK this open would itself block on a FIFO that has no reader; with
            // it the call fails and there is nothing to close. On a regular file it opens without
            // truncating and writes nothing, so the contents stay as they were.
            if (const auto fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close (fd);

            // A pause of 10 ms between attempts, cut short by finish().
            condition.wait_for (lock, std::chrono::milliseconds (10), [this]
                                { return done; });
        }
    }

    std::string path;
    std::mutex mutex;
    std::condition_variable condition;
    // Guarded by the mutex.
    bool done = false;
    // Atomic because hadToFreeAReader() reads it without taking the mutex.
    std::atomic<bool> freed { false };
    // Must stay the last member. Members are initialised in the order of declaration and run()
    // starts at once, so everything it uses has to exist by then.
    std::thread thread;
};

/** What can be seen of a file without reading it: type, size, change time. */
struct FileFacts
{
    // The zero defaults are also what of() returns when lstat fails. A type of 0 is not S_IFREG,
    // so such a path is not taken for a regular file.
    mode_t type = 0;
    off_t size = 0;
    timespec modified {};

    static FileFacts of (const juce::File& file)
    {
        // The word struct is needed here, because stat is also the name of a function.
        struct stat info
        {
        };
        FileFacts facts;
        // lstat does not open the file, so it cannot block on a FIFO, and it describes a symbolic
        // link itself rather than its target. The mask keeps the type bits only, so a change of
        // permissions does not count as a difference.
        if (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0)
            facts = { (mode_t) (info.st_mode & S_IFMT), info.st_size, info.st_mtim };
        return facts;
    }

    bool operator== (const FileFacts& other) const
    {
        // timespec has no comparison of its own, so seconds and nanoseconds are compared one by
        // one.
        return type == other.type && size == other.size && modified.tv_sec == other.modified.tv_sec
               && modified.tv_nsec == other.modified.tv_nsec;
    }
};

/** The document JUCE's PropertiesFile writes, with one "percent" entry and any text
    put in before the closing tag. */
juce::String settingsDocument (const juce::String& percent, const juce::String& more = {})
{
    // The spaces and the CRLF line ends matter, since one test compares this text with a written
    // file character by character. Both arguments go in unescaped: the percent text must be valid
    // inside an attribute, and the extra text brings its own indentation and line end.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name=\"percent\" val=\""
           + percent + "\"/>\r\n" + more + "</PROPERTIES>\r\n";
}

/** The file written by JUCE's PropertiesFile in one of its binary forms, holding 150. */
bool writeBinarySettings (const juce::File& file, juce::PropertiesFile::StorageFormat format)
{
    auto options = zovrin::ui::userFileOptions ("Rescale-KORVA", "settings");
    options.storageFormat = format;
    juce::PropertiesFile settings (file, options);
    // 150 is a valid step, so a reader that did understand the binary form would open at 150 and
    // the test would notice.
    settings.setValue ("percent", 150);
    // Saved explicitly to learn whether it worked, which saving in the destructor would not tell.
    return settings.save();
}

struct BadSettingsCase
{
    const char* what;
    // Creates the entry at the given path, whose parent folder already exists, and returns whether
    // that succeeded.
    std::function<bool (const juce::File&)> make;
};

// Names each case after what it puts there (in the test list, too).
void PrintTo (const BadSettingsCase& c, std::ostream* out) { *out << c.what; }

class BadSettingsFile : public ::testing::TestWithParam<BadSettingsCase>
{
};

// Each case must open at 100, be refused by the reader itself, not block, and be left unchanged.
// The steps run in that order because the file can only be compared once the rig is gone and the
// watchdog has finished.
TEST_P (BadSettingsFile, OpensAtOneHundredPromptlyAndIsLeftAsItIs)
{
    ScopedFreshHome home;
    const auto file = scaleSettingsFileIn (home.home());
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (GetParam().make (file)) << GetParam().what;

    const auto factsBefore = FileFacts::of (file);
    // Decided from the facts alone, before anything is read: reading a FIFO here would block, and
    // the 64 GiB file is far too large to load. The 30000 nested tags make about 90 kB and still
    // count as small.
    const bool smallRegularFile = factsBefore.type == S_IFREG && factsBefore.size < 1024 * 1024;
    const auto bytesBefore = smallRegularFile ? file.loadFileAsString() : juce::String();

    {
        // The watchdog also covers the direct read below.
        FifoWatchdog watchdog (file);
        {
            // The inner scope destroys the rig before the direct read, so opening and closing the
            // editor are both under the watchdog.
            ScaleRig rig;
            EXPECT_EQ (rig.surface().getStoredPercent(), 100);
            EXPECT_EQ (rig.surface().getPendingStep(), 100);
            EXPECT_EQ (rig.editor->getLocalBounds(), juce::Rectangle<int> (512, 528));
        }

        // The 100 above could also come from a file that was read and held 100 or an unusable
        // number. Only nullopt shows that the reader refused it.
        EXPECT_EQ (zovRescale::readScaleSettingsFile (file), std::nullopt);
        // Joins the thread first, so that the answer asked for next can no longer change.
        watchdog.finish();
        // A blocking read makes the test fail here after about ten seconds instead of hanging the
        // whole run.
        EXPECT_FALSE (watchdog.hadToFreeAReader()) << "reading the file blocked";
    }

    // For the folder this also covers its contents, since adding or removing an entry changes the
    // folder's modification time.
    EXPECT_TRUE (FileFacts::of (file) == factsBefore) << "the file was touched";

    if (smallRegularFile)
    {
        EXPECT_EQ (file.loadFileAsString(), bytesBefore);
    }

    // Recursive because one of the cases is a folder.
    file.deleteRecursively();
}

// Well-formed on purpose, with a closing tag for each opening one. A depth of 5000 gives 5000 * 3
// + 5000 * 4 = 35000 characters, half the padding used in the oversized case below, so depth and
// length are tested apart.
juce::String deepElements (int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
        out << "<a>";
    for (int i = 0; i < depth; ++i)
        out << "</a>";
    return out.toString();
}

// Where a case holds a value at all, it is 150, a valid step. A reader that let the file through
// would therefore open at 150, and 100 can only mean that it was refused.
INSTANTIATE_TEST_SUITE_P (
    Table, BadSettingsFile,
    ::testing::Values (
        BadSettingsCase { "a FIFO", [] (const juce::File& f)
                          { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; } },
        BadSettingsCase { "a folder", [] (const juce::File& f)
                          { return f.createDirectory().wasOk(); } },
        BadSettingsCase { "XML nested 30000 deep", [] (const juce::File& f)
                          { return f.replaceWithText ("<PROPERTIES>" + juce::String::repeatedString ("<a>", 30000)); } },
        BadSettingsCase { "a stored step below elements nested 5000 deep within the size bound",
                          [] (const juce::File& f)
                          { return f.replaceWithText (settingsDocument ("150", deepElements (5000))); } },
        BadSettingsCase { "the root tag followed by a 64 GiB hole",
                          [] (const juce::File& f)
                          {
                              if (! f.replaceWithText ("<PROPERTIES>"))
                                  return false;
                              // Growing a file with truncate adds zeros, which on file systems
                              // with sparse files take up hardly any disk space. The cast comes
                              // before the shift because 64 << 30 does not fit in a 32-bit int.
                              return ::truncate (f.getFullPathName().toRawUTF8(), (off_t) 64 << 30) == 0;
                          } },
        BadSettingsCase { "a stored step padded past the size bound",
                          [] (const juce::File& f)
                          {
                              // The padding is a proper entry of its own, so the document stays
                              // well-formed and only its length of more than 70000 characters sets
                              // it apart from one that is accepted.
                              const auto padding = "  <VALUE name=\"padding\" val=\"" + juce::String::repeatedString ("x", 70000) + "\"/>\r\n";
                              return f.replaceWithText (settingsDocument ("150", padding));
                          } },
        BadSettingsCase { "the compressed binary form", [] (const juce::File& f)
                          { return writeBinarySettings (f, juce::PropertiesFile::storeAsCompressedBinary); } },
        BadSettingsCase { "the binary form", [] (const juce::File& f)
                          { return writeBinarySettings (f, juce::PropertiesFile::storeAsBinary); } },
        BadSettingsCase { "a repeated attribute", [] (const juce::File& f)
                          { return f.replaceWithText ("<PROPERTIES><VALUE name=\"percent\" val=\"150\" val=\"150\"/></PROPERTIES>"); } },
        BadSettingsCase { "another root element", [] (const juce::File& f)
                          { return f.replaceWithText ("<SETTINGS><VALUE name=\"percent\" val=\"150\"/></SETTINGS>"); } }));

// Checks compatibility both ways: the same bytes as the framework when writing, and the same
// number as the framework when reading, odd texts included.
TEST (ScaleSettings, ReadAndWrittenAsJucesPropertiesFileDoes)
{
    ScopedFreshHome home;
    const auto file = scaleSettingsFileIn (home.home());

    // The bytes the framework writes for the same entry.
    const auto theFrameworks = home.home().getChildFile ("frameworks.settings");
    {
        juce::PropertiesFile settings (theFrameworks, zovrin::ui::userFileOptions ("Rescale-KORVA", "settings"));
        settings.setValue ("percent", 150);
        ASSERT_TRUE (settings.save());
    }

    ASSERT_TRUE (zovRescale::writeScaleSettingsFile (file, 150));
    EXPECT_EQ (file.loadFileAsString(), theFrameworks.loadFileAsString());
    EXPECT_EQ (file.loadFileAsString(), settingsDocument ("150"));
    // Just the settings file itself. A temporary file left behind by the writing would make this
    // 2.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // And the framework reads what is written here.
    {
        juce::PropertiesFile settings (file, zovrin::ui::userFileOptions ("Rescale-KORVA", "settings"));
        EXPECT_EQ (settings.getIntValue ("percent", 0), 150);
    }

    // Texts read as the framework reads an integer; the last entry of a name wins.
    const std::pair<juce::String, std::optional<int>> texts[] = {
        { settingsDocument ("200"), 200 },
        { settingsDocument (" 75px"), 75 },
        { settingsDocument ("-150"), -150 },
        { settingsDocument ("4294967446"), 150 },
        { settingsDocument ("+150"), 150 },
        { settingsDocument ("99999999999999999999999"), -1 },
        { settingsDocument ("abc"), 0 },
        { settingsDocument ("100", "  <VALUE name=\"percent\" val=\"150\"/>\r\n"), 150 },
        { settingsDocument ("100", "  <VALUE name=\"Percent\" val=\"150\"/>\r\n"), 100 },
        { "<PROPERTIES><VALUE name=\"percent\"><x/></VALUE></PROPERTIES>", 0 },
        { "<PROPERTIES><VALUE name=\"other\" val=\"150\"/></PROPERTIES>", std::nullopt },
        { "<properties><value name=\"percent\" val=\"150\"/></properties>", 150 },
        { "", std::nullopt },
    };

    // The expected values follow the framework even where they look odd. 4294967446 is 2^32 + 150
    // and keeps 150 in its low 32 bits; the 23-digit number gives -1, which is what the low 32
    // bits of the largest 64-bit integer give. None of this is limited to valid steps here: -150
    // and 0 are returned as they are.
    for (auto& [text, expected] : texts)
    {
        // The null line-ending argument writes the text as it stands. The default would convert
        // the line ends.
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        EXPECT_EQ (zovRescale::readScaleSettingsFile (file), expected) << text;

        // Built anew for each text, because a PropertiesFile loads its file when it is
        // constructed.
        juce::PropertiesFile settings (file, zovrin::ui::userFileOptions ("Rescale-KORVA", "settings"));
        if (expected.has_value())
        {
            // The fallback 12345 is no row's expected value, so a missing entry cannot pass for an
            // entry that reads as 0.
            EXPECT_EQ (settings.getIntValue ("percent", 12345), *expected) << text;
        }
        else
        {
            // nullopt means that there is no such entry, which is kept apart from an entry whose
            // text reads as 0.
            EXPECT_FALSE (settings.containsKey ("percent")) << text;
        }
    }

    EXPECT_EQ (zovRescale::readScaleSettingsFile (home.home().getChildFile ("missing.settings")), std::nullopt);
}

//==============================================================================
TEST (ScaleSteps, PixelSizesOfTheFourSteps)
{
    ScopedFreshHome home;
    ScaleRig rig;

    const std::pair<int, juce::Rectangle<int>> table[] = {
        { 75, { 384, 396 } }, { 100, { 512, 528 } }, { 150, { 768, 792 } }, { 200, { 1024, 1056 } }
    };

    for (auto& [step, size] : table)
    {
        // The calculated size and the size the editor really takes are checked separately, against
        // the same table.
        EXPECT_EQ (rig.surface().getStepSize (step), size) << step;

        rig.surface().applyScalePercent (step, false);
        EXPECT_EQ (rig.editor->getLocalBounds(), size) << step;

        // The content keeps its design size; the transform shows it at the step.
        auto* content = rig.surface().getContent();
        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (512, 528)) << step;
        // getBounds leaves out a component's transform and getBoundsInParent applies it. At 75 the
        // first stays 512 by 528 while the second is 384 by 396.
        EXPECT_EQ (content->getBoundsInParent(), size) << step;
    }
}

TEST (ScaleSteps, ResizeButtonSitsInTheDesignsBottomRightCorner)
{
    ScopedFreshHome home;
    ScaleRig rig;
    // At 100 the design's coordinates and the scaled ones would be equal, so a different step is
    // needed to tell them apart.
    rig.surface().applyScalePercent (150, false);

    auto& button = rig.surface().getResizeButton();
    // In design units the button ends at 476 + 28 = 504 and 494 + 28 = 522, which leaves 8 to the
    // right edge and 6 to the bottom edge.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (476, 494, 28, 28));
    // Each number above times 1.5: 476 becomes 714, 494 becomes 741 and 28 becomes 42.
    EXPECT_EQ (button.getBoundsInParent(), juce::Rectangle<int> (714, 741, 42, 42));
    EXPECT_EQ (button.getName(), "Interface size");
    EXPECT_EQ (button.getTooltip(), "Interface size");
    EXPECT_FALSE (button.getWantsKeyboardFocus());
}

struct RequestCase
{
    // Need not be one of the steps; the table also asks for 120, 300, 0 and a negative number.
    int request;
    std::vector<int> fitting;
    int chosen;
};

class ScaleRequest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P (ScaleRequest, TakesTheLargestFittingStepUpToTheRequest)
{
    ScopedFreshHome home;
    ScaleRig rig;
    const auto fitting = GetParam().fitting;
    // Stands in for the real display check: a step fits exactly when the case lists it. The list
    // is captured by value, so the function does not depend on the lifetime of a local variable.
    rig.surface().displayFitOverride = [fitting] (int step)
    { return std::find (fitting.begin(), fitting.end(), step) != fitting.end(); };

    rig.surface().applyScalePercent (GetParam().request, true);

    const int chosen = GetParam().chosen;
    EXPECT_EQ (rig.surface().getPendingStep(), chosen);
    EXPECT_EQ (rig.editor->getLocalBounds(), rig.surface().getStepSize (chosen));
}

// A request of 200 with 75, 100 and 150 fitting gives 150. The smallest step is the last resort
// and is taken even if it does not fit: 200 with nothing fitting gives 75, and so does 300 with
// only 150 and 200 fitting.
INSTANTIATE_TEST_SUITE_P (
    Table, ScaleRequest,
    ::testing::Values (RequestCase { 200, { 75, 100, 150, 200 }, 200 }, RequestCase { 200, { 75, 100, 150 }, 150 },
                       RequestCase { 200, { 75 }, 75 }, RequestCase { 200, {}, 75 },
                       // A step that does not fit is skipped and the next larger one still tried.
                       RequestCase { 200, { 75, 100, 200 }, 200 }, RequestCase { 150, { 75, 150 }, 150 },
                       RequestCase { 150, { 75, 100, 150, 200 }, 150 }, RequestCase { 100, { 75 }, 75 },
                       RequestCase { 75, { 75, 100, 150, 200 }, 75 },
                       // Not a step: 100 or 75, never larger.
                       RequestCase { 120, { 75, 100, 150, 200 }, 100 }, RequestCase { 300, { 75, 100, 150, 200 }, 100 },
                       RequestCase { 120, { 75, 150, 200 }, 75 }, RequestCase { 300, { 150, 200 }, 75 },
                       RequestCase { 0, { 75, 100 }, 100 }, RequestCase { -150, { 75, 100, 150 }, 100 }),
    [] (const ::testing::TestParamInfo<RequestCase>& testInfo)
    { return korva::test::caseName ("request", testInfo.param.request, "fits", testInfo.param.fitting); });

TEST (ScaleSteps, SurfaceNotOnScreenFitsEveryStep)
{
    ScopedFreshHome home;
    ScaleRig rig;
    for (const int step : zovRescale::Surface::steps)
        EXPECT_TRUE (rig.surface().scaleFitsDisplay (step)) << step;
    // 0 is not a step. It stands for no step detected, although a pending step is already set at
    // this point.
    EXPECT_EQ (rig.surface().detectCurrentStep(), 0);
}

//==============================================================================
TEST (ScaleWrapper, PassesHostRequestsToTheRealEditor)
{
    ScopedFreshHome home;
    ScaleRig rig;
    auto* content = dynamic_cast<StandInContent*> (rig.editor->getContentEditor());
    // Must stop the test on failure, since the pointer is dereferenced below.
    ASSERT_NE (content, nullptr);

    rig.editor->setControlHighlight ({ 3, true, juce::Colours::red });
    ASSERT_TRUE (content->highlighted.has_value());
    EXPECT_EQ (content->highlighted->parameterIndex, 3);
    EXPECT_TRUE (content->highlighted->isHighlighted);

    // JUCE's base class answers -1 for any component, so 7 shows that the question reached the
    // real editor.
    EXPECT_EQ (rig.editor->getControlParameterIndex (*content), 7);

    EXPECT_FALSE (rig.editor->supportsHostMIDIControllerPresence (true));
    // The argument was true and the answer false, so neither can be mistaken for the other. An
    // optional that was never set would fail here too.
    EXPECT_EQ (content->midiPresenceAsked, std::optional<bool> (true));
}

// Only its address matters to the test. The method is there because the interface declares it pure
// virtual.
struct FakeHostContext : juce::AudioProcessorEditorHostContext
{
    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter*) const override
    {
        return nullptr;
    }
};

TEST (ScaleWrapper, RealEditorSeesTheHostsContext)
{
    ScopedFreshHome home;
    ScaleRig rig;
    auto* content = rig.editor->getContentEditor();
    EXPECT_EQ (content->getHostContext(), nullptr);

    FakeHostContext context;
    rig.editor->setHostContext (&context);
    // Called by hand so that the test does not have to wait for a timer tick; the content is
    // checked only after this call.
    rig.editor->timerCallback();
    EXPECT_EQ (content->getHostContext(), &context);

    // The context is declared after the rig and so is destroyed before it. Clearing the pointer
    // here keeps the rig from outliving a context it still refers to.
    rig.editor->setHostContext (nullptr);
    rig.editor->timerCallback();
    EXPECT_EQ (content->getHostContext(), nullptr);
}

TEST (ScaleWrapper, IsNotResizableByTheHost)
{
    ScopedFreshHome home;
    ScaleRig rig;
    EXPECT_FALSE (rig.editor->isResizable());
}

TEST (ScaleWrapper, ContentThatChangesItsSizeIsRescaled)
{
    ScopedFreshHome home;
    // Has to be stored before the rig is built, since the step is taken from the file when the
    // editor opens.
    ASSERT_TRUE (writeStoredScalePercent ("150"));
    ScaleRig rig;
    ASSERT_EQ (rig.editor->getWidth(), 768);

    // A new design size at an unchanged step: 400 * 1.5 = 600 and 300 * 1.5 = 450, for the editor
    // as well as for the content shown in it.
    rig.surface().getContent()->setSize (400, 300);
    EXPECT_EQ (rig.surface().getPendingStep(), 150);
    EXPECT_EQ (rig.editor->getLocalBounds(), juce::Rectangle<int> (600, 450));
    EXPECT_EQ (rig.surface().getContent()->getBoundsInParent(), juce::Rectangle<int> (600, 450));
}

} // namespace
} // namespace korva::test::rescale
