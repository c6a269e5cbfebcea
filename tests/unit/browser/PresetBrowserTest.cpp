#include "editor/presets/PresetBrowser.h"

#include "state/PresetManager.h"
#include "ui/dialogs/TextMeasure.h"
#include "support/StandInEditor.h"
#include "support/PrivateDisplay.h"
#include "support/TestHelpers.h"
#include "unit/toolkit/SyntheticInput.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using korva::presets::PresetEntry;
using ZovDialog::PresetCalloutContent;
using RowKind = PresetCalloutContent::RowKind;

namespace
{
// An id that splitPresetId turns down serves as its own name, so "Loose" is listed as "Loose". The
// result is sorted, so tests may give the ids in whatever order reads best.
std::vector<PresetEntry> entriesFor (std::initializer_list<const char*> ids)
{
    std::vector<PresetEntry> list;
    for (const auto* id : ids)
    {
        juce::String category, name;
        list.push_back ({ id, korva::presets::splitPresetId (id, category, name) ? name : juce::String (id) });
    }
    korva::presets::sortIntoListOrder (list);
    return list;
}

// One factory preset plus `count` user presets. With a count of 0 the list has no User entry at
// all, so the browser shows no USER header. Tests that compute row numbers rely on the sort
// putting Preset 2 before Preset 10.
std::vector<PresetEntry> manyUserPresets (int count)
{
    std::vector<PresetEntry> list { { "Factory/Default", "Default" } };
    for (int i = 1; i <= count; ++i)
        list.push_back ({ "User/Preset " + juce::String (i), "Preset " + juce::String (i) });
    korva::presets::sortIntoListOrder (list);
    return list;
}

/** Opens the browser over a stand-in editor and records what its rows ask for. */
class BrowserFixture : public ::testing::Test
{
protected:
    // The editor goes first, while the list and counters that the callbacks reach through `this`
    // still exist; left to member order it would go last, after them. The pump lets messages
    // posted on the way out run. The flag is static, so it is cleared here even when an ASSERT
    // ended the test early.
    void TearDown() override
    {
        editor.reset();
        korva::test::pumpMessagesFor (5);
        PresetManager::factoryPresetUpdateFailed = false;
    }

    PresetCalloutContent& open (const std::vector<PresetEntry>& presets, const juce::String& current)
    {
        // Kept in the fixture because callers pass temporaries, such as manyUserPresets (30), that
        // are gone once the call to open() ends, while the browser stays up.
        list = presets;
        korva::presets::PresetBrowserSetup setup (*editor, editor->previousPresetButton, editor->presetDisplay,
                                                  editor->nextPresetButton, list);
        setup.currentPresetId = current;
        setup.expandedState = &editor->expandedPresetCategories;
        setup.calloutLookAndFeel = editor->calloutLookAndFeel.get();
        setup.boxListener = editor.get();
        setup.animator = &editor->animator;
        setup.onPresetChosen = [this] (const juce::String& id)
        { chosen.add (id); };
        setup.onSavePreset = [this]
        { ++saves; };
        setup.onDeleteCurrent = [this]
        { ++deletes; };
        // Counts the request, then closes the box through the same call that tests use to close it
        // themselves.
        setup.onDismiss = [this]
        { ++dismissals; editor->dismissPresetCallouts(); };

        auto& box = korva::presets::showPresetBrowser (setup);
        // The holder must be set before content() is called: box(), content() and click() find the
        // open box through it.
        editor->presetCalloutHolder = &box;
        return content();
    }

    // Null when the holder is empty, as after a close. It reads the holder through the editor, so
    // it must not be called once the editor has been reset.
    juce::CallOutBox* box() const { return dynamic_cast<juce::CallOutBox*> (editor->presetCalloutHolder.get()); }

    // Needs an open box: there is no null check, and the reference casts throw std::bad_cast if
    // the box or its content is of another type. The reference lasts no longer than the box.
    PresetCalloutContent& content() const
    {
        return dynamic_cast<PresetCalloutContent&> (dynamic_cast<korva::presets::MenuCallOutBox&> (*box()).getContent());
    }

    // The first match from the top, or -1 when the row is absent or its group is collapsed. The
    // kind matters because the separator and the action rows share the empty key, and two headers
    // can share the key "User".
    int visibleIndexOf (const juce::String& key, RowKind kind = RowKind::preset) const
    {
        const auto& rows = content().visibleRows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == kind && rows[i].key == key)
                return (int) i;
        return -1;
    }

    /** The framework's component that shows a row, once it is scrolled into view. */
    static juce::Component* rowComponentFor (PresetCalloutContent& c, int row)
    {
        // A list box keeps components just for the rows around the visible part, so the row is
        // scrolled into view before its component is looked up.
        c.list.scrollToEnsureRowIsOnscreen (row);
        auto* viewed = c.list.getViewport()->getViewedComponent();
        // The point is in the coordinates of the whole scrolled content, so the scroll position
        // plays no part: with rows 28 high, row 3 is looked up at y = 3 * 28 + 5 = 89. Where no
        // row covers the point, getComponentAt answers with the content itself, which counts as
        // not found.
        auto* found = viewed->getComponentAt (5, row * PresetCalloutContent::rowHeight + 5);
        return found != viewed ? found : nullptr;
    }

    // Presses and releases the left button on a row. A row of -1, from a failed visibleIndexOf,
    // looks at y = -23, finds nothing and fails the assertion. That ASSERT leaves this function
    // but not the calling test.
    void click (int row)
    {
        auto* rowComponent = rowComponentFor (content(), row);
        ASSERT_NE (rowComponent, nullptr) << "row " << row << " is not on screen";
        rowComponent->mouseDown (korva::test::leftButton (*rowComponent));
        // The press alone may choose the row and close the box, and the row component goes with
        // the box, so the release is sent only while a box is still held.
        if (box() != nullptr)
            rowComponent->mouseUp (korva::test::leftButton (*rowComponent));
    }

    // The scroll offset in pixels: with row n at the top of the view it is n * 28.
    int viewY() const { return content().list.getViewport()->getViewPositionY(); }

    std::unique_ptr<korva::test::StandInEditor> editor = std::make_unique<korva::test::StandInEditor>();
    std::vector<PresetEntry> list;
    juce::StringArray chosen;
    int saves = 0, deletes = 0, dismissals = 0;
};

/** A plain X window of another client that takes the X focus away from the test's
    windows, as another application (or a host that keeps the focus) would. */
class ForeignFocusWindow
{
public:
    // Opens a connection of its own, so the X server sees a client apart from the framework's.
    // When the library, one of the checked functions or the display is missing, `display` stays
    // null and the other methods do nothing.
    ForeignFocusWindow()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (x11 == nullptr)
            return;

        // The signatures are written out by hand, as no X headers are included: a Display is
        // passed as void*, and a window id is an unsigned long, as in Xlib.
        auto openDisplay = (void* (*) (const char*) ) dlsym (x11, "XOpenDisplay");
        auto defaultScreen = (int (*) (void*)) dlsym (x11, "XDefaultScreen");
        auto rootWindow = (unsigned long (*) (void*, int)) dlsym (x11, "XRootWindow");
        auto createWindow = (unsigned long (*) (void*, unsigned long, int, int, unsigned, unsigned, unsigned,
                                                unsigned long, unsigned long)) dlsym (x11, "XCreateSimpleWindow");
        auto mapRaised = (int (*) (void*, unsigned long)) dlsym (x11, "XMapRaised");
        sync = (int (*) (void*, int)) dlsym (x11, "XSync");
        setFocus = (int (*) (void*, unsigned long, int, unsigned long)) dlsym (x11, "XSetInputFocus");

        // The display is opened in the last operand, which is evaluated only after the pointers
        // before it have proved non-null.
        if (openDisplay == nullptr || sync == nullptr || setFocus == nullptr || (display = openDisplay (nullptr)) == nullptr)
            return;

        window = createWindow (display, rootWindow (display, defaultScreen (display)), 700, 600, 200, 200, 0, 0, 0);
        mapRaised (display, window);
        // Makes the server process the mapping before the window is used: XSetInputFocus raises a
        // BadMatch error for a window that is not viewable.
        sync (display, 0);
    }

    ~ForeignFocusWindow()
    {
        if (display == nullptr)
            return;
        ((int (*) (void*, unsigned long)) dlsym (x11, "XDestroyWindow")) (display, window);
        ((int (*) (void*)) dlsym (x11, "XCloseDisplay")) (display);
    }

    /** Gives the focus to a window of the test, as a click of the user would, so that the
        framework sees it arrive (it only notices a loss of focus it saw arrive). */
    void giveFocusTo (juce::Component& component)
    {
        // Without a peer the component has no native window that could receive the focus.
        if (display == nullptr || component.getPeer() == nullptr)
            return;

        // On X11 the native handle is the window's id stored in a pointer, hence the cast through
        // an integer of pointer size. The 2 and 0 mean the same as in takeFocus.
        setFocus (display, (unsigned long) (juce::pointer_sized_uint) component.getPeer()->getNativeHandle(), 2, 0);
        sync (display, 0);
        // Time for the framework to handle the focus event; until it has, a later loss would go
        // unnoticed.
        korva::test::pumpMessagesFor (100);
    }

    /** Takes the focus until the test's process sees that it lost it. The framework only
        notices a loss of focus it saw arrive: when a window of the test got the focus and
        lost it again before the framework handled the first event (its own call-out coming
        up, a slow sanitizer build), the loss goes unseen. Then the focus goes back to the
        given window and is taken again, as a user clicking back and forth would. */
    bool takeFocus (juce::Component& giveBackTo)
    {
        if (display == nullptr)
            return false;

        // Each failed round waits up to 500 ms for the loss and then about 100 ms in giveFocusTo,
        // so giving up takes some 6 seconds.
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            setFocus (display, window, 2 /* RevertToParent */, 0 /* CurrentTime */);
            sync (display, 0);

            if (korva::test::pumpMessagesUntil ([]
                                                { return ! juce::Process::isForegroundProcess(); },
                                                500))
                return true;

            giveFocusTo (giveBackTo);
        }
        return false;
    }

private:
    void* x11 = nullptr;
    void* display = nullptr;
    unsigned long window = 0;
    int (*sync) (void*, int) = nullptr;
    int (*setFocus) (void*, unsigned long, int, unsigned long) = nullptr;
};

// Built during static initialisation, so entriesFor and the functions it calls must work before
// main runs. Being const, it can be shared between tests without one changing it for the next.
const auto factoryAndUser = entriesFor ({ "Factory/Default", "Factory/Heat", "Factory/Classic OD", "User/Mine",
                                          "User/Bass/Fat" });
} // namespace

//==============================================================================
TEST (PresetBrowserRows, GroupsThenUncategorisedThenTheActionRows)
{
    // The current id is written in lower case on purpose: with no exact match in the list, a
    // preset that differs just in case is still marked as current.
    const auto rows = korva::presets::buildPresetBrowserRows (entriesFor ({ "Factory/Heat", "User/Mine", "Loose",
                                                                            "Factory/Default" }),
                                                              "user/mine");
    struct Expected
    {
        RowKind kind;
        const char* key;
        const char* text;
        bool current;
    };
    // Four presets make ten rows: three headers, the four presets, the separator and two action
    // rows. The second USER header carries the same key as the first, though the preset below it
    // has no category.
    const Expected expected[] = {
        { RowKind::header, "Factory", "FACTORY", false },
        { RowKind::preset, "Factory/Default", "Default", false },
        { RowKind::preset, "Factory/Heat", "Heat", false },
        { RowKind::header, "User", "USER", false },
        { RowKind::preset, "User/Mine", "Mine", true },
        { RowKind::header, "User", "USER", false },
        { RowKind::preset, "Loose", "Loose", false },
        { RowKind::separator, "", "", false },
        { RowKind::savePreset, "", "", false },
        { RowKind::deleteCurrent, "", "", false },
    };

    // Must be an ASSERT: the loop runs over rows.size() and would read past the end of `expected`
    // if there were more rows.
    ASSERT_EQ (rows.size(), std::size (expected));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].kind, expected[i].kind) << i;
        EXPECT_EQ (rows[i].key, expected[i].key) << i;
        EXPECT_EQ (rows[i].text, expected[i].text) << i;
        EXPECT_EQ (rows[i].isCurrent, expected[i].current) << i;
    }
}

TEST (PresetBrowserRows, AnExactMatchIsTheOnlyCurrentRow)
{
    // Ids told apart by case, or by a blank at an end, name different files.
    const auto list = entriesFor ({ "User/abc", "User/ABC", "User/Lead", "User/Lead ", " User/Lead" });

    // "User/abc" and "User/ABC" match each other when case is ignored, so exactly one current row
    // means that the exact match shuts out the looser one.
    for (const auto* current : { "User/abc", "User/ABC", "User/Lead", "User/Lead ", " User/Lead" })
    {
        int currentRows = 0;
        for (const auto& row : korva::presets::buildPresetBrowserRows (list, current))
            if (row.isCurrent)
            {
                ++currentRows;
                EXPECT_EQ (row.key, current);
            }
        EXPECT_EQ (currentRows, 1) << current;
    }
}

TEST (PresetBrowserRows, NoPresetsAtAllShowsDefaultUnderUser)
{
    const auto rows = korva::presets::buildPresetBrowserRows ({}, "Factory/Default");
    ASSERT_EQ (rows.size(), 5u);
    EXPECT_EQ (rows[0].text, "USER");
    EXPECT_EQ (rows[1].key, "Factory/Default");
    EXPECT_EQ (rows[1].text, "Default");
    EXPECT_TRUE (rows[1].isCurrent);
}

//==============================================================================
TEST_F (BrowserFixture, HeightFollowsTheVisibleRowsUpToFourteen)
{
    struct Case
    {
        int userPresets;
        int height;
    };
    // Rows: FACTORY header, Default, (USER header, the presets,) separator, save, delete.
    const Case cases[] = { { 0, 28 * 5 + 8 }, { 7, 28 * 13 + 8 }, { 8, 400 }, { 40, 400 } };

    for (const auto& c : cases)
    {
        auto& content = open (manyUserPresets (c.userPresets), "Factory/Default");
        EXPECT_EQ (content.getHeight(), c.height) << c.userPresets;
        EXPECT_EQ (content.getWidth(), 406);
        EXPECT_EQ (box()->getHeight(), c.height);
        EXPECT_EQ (box()->getWidth(), 406);
        editor->dismissPresetCallouts();
        // Lets the closed box delete itself before the next one opens. `content` refers into that
        // box and must not be used from here on.
        korva::test::pumpMessagesFor (5);
    }

    // Three rows give 3 * 28 + 8 = 92, so no minimum height applies at that size.
    EXPECT_EQ (PresetCalloutContent::heightForRows (3), 92);
}

TEST_F (BrowserFixture, OpensBelowTheHeaderAndIsPutBackThereAfterOneAndSixteenMs)
{
    // Shared with the clock's lambda, because the editor lives on until TearDown, after this
    // function's locals are gone.
    auto now = std::make_shared<juce::uint32> (100000u);
    editor->clock.source = [now]
    { return *now; };
    open (factoryAndUser, "Factory/Default");
    const juce::Point<int> anchor (54, 55);
    const juce::Point<int> away (0, 300);
    EXPECT_EQ (box()->getPosition(), anchor);
    EXPECT_EQ (content().anchorPosition, anchor);

    // Each step moves the box away, sets the clock and runs one frame.
    const auto afterFrameAt = [&] (juce::uint32 msAfterOpening)
    {
        // Moved away before each frame, so that a box put back can be told from one that was left
        // alone.
        box()->setTopLeftPosition (away);
        *now = 100000 + msAfterOpening;
        // Called directly, so the frame runs at the time set above and not when a real timer
        // fires.
        editor->timerCallback();
        return box()->getPosition();
    };

    // Each correction comes once: nothing is due at 0 ms, the first comes at 1 ms and is not
    // repeated at 15 ms, and the second comes at 16 ms.
    EXPECT_EQ (afterFrameAt (0), away);
    EXPECT_EQ (afterFrameAt (1), anchor);
    EXPECT_EQ (afterFrameAt (15), away);
    EXPECT_EQ (afterFrameAt (16), anchor);
    EXPECT_EQ (afterFrameAt (250), anchor); // the fade in ends where it began
    EXPECT_EQ (afterFrameAt (1000), away);  // and nothing more
}

TEST_F (BrowserFixture, TheHeaderStaysRaisedWhileOpen)
{
    open (factoryAndUser, "Factory/Default");
    for (auto* button : editor->headerButtons())
    {
        EXPECT_TRUE ((bool) button->getProperties()["menuHoverLock"]);
        EXPECT_FLOAT_EQ (button->hoverTo, 1.0f);
    }

    // No messages are pumped between this call and the checks, so closing must release the buttons
    // at once.
    editor->dismissPresetCallouts();
    for (auto* button : editor->headerButtons())
        EXPECT_FALSE ((bool) button->getProperties()["menuHoverLock"]);
}

TEST_F (BrowserFixture, CollapsingShortensScrollsTheHeaderToTheTopAndPersists)
{
    auto presets = manyUserPresets (30);
    for (auto& e : entriesFor ({ "Bass/One", "Bass/Two", "Bass/Three" }))
        presets.push_back (e);
    // The Bass entries were appended behind the User ones; sorting again puts their group between
    // FACTORY and USER, where the row numbers below expect it.
    korva::presets::sortIntoListOrder (presets);

    auto& c = open (presets, "Factory/Default");
    EXPECT_EQ (c.getHeight(), 400);

    const int userHeader = visibleIndexOf ("User", RowKind::header);
    ASSERT_GT (userHeader, 0);
    click (userHeader);

    // FACTORY, Default, BASS, 3 presets, USER, separator, save, delete.
    EXPECT_EQ (c.visibleRows.size(), 10u);
    EXPECT_EQ (c.getHeight(), 28 * 10 + 8);
    EXPECT_EQ (box()->getHeight(), 28 * 10 + 8);
    // The collapsed state is stored in the editor's map under the header's key, which is what lets
    // it outlive the box.
    EXPECT_FALSE (editor->expandedPresetCategories.at ("User"));
    EXPECT_EQ (c.list.getNumSelectedRows(), 0);
    EXPECT_EQ (box()->getPosition(), juce::Point<int> (54, 55));
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return box()->getPosition() == juce::Point<int> (54, 55); }));

    // A header that fits needs no scrolling; in a longer list it is brought to the top.
    click (visibleIndexOf ("User", RowKind::header));
    EXPECT_EQ (c.getHeight(), 400);
    // With the group open, USER is row 6 of 40. The header would be at the top at 6 * 28 = 168,
    // and the furthest scroll is 40 * 28 - 392 = 728, so 168 is expected. The limit matters for
    // headers near the end of a list.
    EXPECT_EQ (viewY(), juce::jmin (visibleIndexOf ("User", RowKind::header) * 28,
                                    c.list.getViewport()->getViewedComponent()->getHeight() - c.list.getViewport()->getViewHeight()));
    // Collapsed again, so that the state left for the reopened browser is the collapsed one.
    click (visibleIndexOf ("User", RowKind::header));
    EXPECT_EQ (c.visibleRows.size(), 10u);

    editor->dismissPresetCallouts();
    korva::test::pumpMessagesFor (5);

    // A new box over the same editor gets the same map through expandedState, so it starts with
    // the User group closed.
    auto& reopened = open (presets, "Factory/Default");
    EXPECT_EQ (reopened.visibleRows.size(), 10u);
    EXPECT_EQ (visibleIndexOf ("User/Preset 1"), -1);
}

TEST_F (BrowserFixture, TheCurrentRowIsSelectedTickedAndHasItsUpperNeighbourInView)
{
    const auto presets = manyUserPresets (30);

    struct Case
    {
        const char* current;
        int expectedViewRow;
    };
    // Rows: 0 FACTORY, 1 Default, 2 USER, 3 Preset 1, ... 3 + n - 1 Preset n.
    const Case cases[] = { { "Factory/Default", 0 }, { "User/Preset 20", 21 }, { "user/preset 5", 6 } };

    for (const auto& tc : cases)
    {
        auto& c = open (presets, tc.current);
        // The result is dropped because the position is checked again below, where a failure names
        // the case.
        korva::test::pumpMessagesUntil ([&]
                                        { return viewY() == tc.expectedViewRow * 28; },
                                        1000);
        const int row = c.firstVisibleCurrentRow();
        ASSERT_GE (row, 0) << tc.current;
        EXPECT_TRUE (c.list.isRowSelected (row));
        EXPECT_EQ (c.list.getNumSelectedRows(), 1);
        EXPECT_EQ (viewY(), tc.expectedViewRow * 28) << tc.current;
        editor->dismissPresetCallouts();
        korva::test::pumpMessagesFor (5);
    }
}

TEST_F (BrowserFixture, ACurrentPresetInACollapsedGroupSelectsNothing)
{
    // Set before opening. A group that is not in the map opens expanded, as the other tests rely
    // on, so the entry has to say false.
    editor->expandedPresetCategories["User"] = false;
    auto& c = open (manyUserPresets (30), "User/Preset 20");
    EXPECT_EQ (c.firstVisibleCurrentRow(), -1);
    EXPECT_EQ (c.list.getNumSelectedRows(), 0);
    // With no current row to bring into view, the list stays at its top.
    EXPECT_EQ (viewY(), 0);
}

TEST_F (BrowserFixture, UncategorisedPresetsShareTheUserKey)
{
    auto& c = open (entriesFor ({ "User/Mine", "Loose", "Factory/Default" }), "Factory/Default");
    // Two headers have the key "User", one for User/Mine and one for Loose; this is the upper one.
    const int firstUser = visibleIndexOf ("User", RowKind::header);
    click (firstUser);

    EXPECT_EQ (visibleIndexOf ("User/Mine"), -1);
    EXPECT_EQ (visibleIndexOf ("Loose"), -1);
    int userHeaders = 0;
    for (const auto& row : c.visibleRows)
        userHeaders += row.kind == RowKind::header && row.key == "User" ? 1 : 0;
    // Both headers stay visible although both groups are now closed, so either can open them
    // again.
    EXPECT_EQ (userHeaders, 2);
}

TEST_F (BrowserFixture, RowClicksCallTheEditorAndClose)
{
    struct Case
    {
        const char* current;
        RowKind kind;
        const char* key;
        int saves, deletes;
        const char* chosen;
    };
    // Action rows have an empty key and are found by their kind. "Mine" and " User/Lead" are not
    // ids in the list: whether delete is allowed follows from the current id itself.
    const Case cases[] = {
        { "Factory/Default", RowKind::preset, "Factory/Heat", 0, 0, "Factory/Heat" },
        { "Factory/Default", RowKind::savePreset, "", 1, 0, nullptr },
        { "User/Mine", RowKind::deleteCurrent, "", 0, 1, nullptr },
        { "Factory/Heat", RowKind::deleteCurrent, "", 0, 0, nullptr }, // dimmed: only closes
        { "Mine", RowKind::deleteCurrent, "", 0, 1, nullptr },         // a bare id is not a factory one
        { " User/Lead", RowKind::deleteCurrent, "", 0, 0, nullptr },   // a pack folder named " User"
    };

    for (const auto& tc : cases)
    {
        saves = deletes = dismissals = 0;
        chosen.clear();
        auto& c = open (factoryAndUser, tc.current);
        // The expected number of deletions doubles as the expected permission: 1 where delete is
        // allowed, 0 elsewhere.
        EXPECT_EQ (c.canDeleteCurrent, tc.deletes == 1) << tc.current;

        click (visibleIndexOf (tc.key, tc.kind));
        EXPECT_EQ (saves, tc.saves) << tc.current;
        EXPECT_EQ (deletes, tc.deletes) << tc.current;
        EXPECT_EQ (chosen.joinIntoString (","), juce::String (tc.chosen != nullptr ? tc.chosen : "")) << tc.current;
        EXPECT_EQ (dismissals, 1) << tc.current;
        // Checked before messages are pumped: the click itself must empty the holder. The pump
        // below then lets the old box go before the next case.
        EXPECT_EQ (editor->presetCalloutHolder.get(), nullptr);
        korva::test::pumpMessagesFor (5);
    }
}

TEST_F (BrowserFixture, HeaderAndSeparatorClicksKeepItOpen)
{
    auto& c = open (factoryAndUser, "Factory/Default");
    click (visibleIndexOf ("", RowKind::separator));
    // Collapses the group that holds the current preset, which is why no row is selected
    // afterwards. The second click on this header opens it again, so that the current row can be
    // painted.
    click (visibleIndexOf ("Factory", RowKind::header));
    EXPECT_EQ (dismissals, 0);
    EXPECT_NE (box(), nullptr);
    EXPECT_EQ (c.list.getNumSelectedRows(), 0);

    // The current row keeps its colour though nothing is selected: it follows isCurrent.
    click (visibleIndexOf ("Factory", RowKind::header));
    c.list.deselectAllRows();
    const int row = c.firstVisibleCurrentRow();
    // Starts out transparent, so an opaque pixel must come from the row's painting. The Graphics
    // object ends with the inner block, before the pixel is read.
    juce::Image image (juce::Image::ARGB, 398, 28, true);
    {
        juce::Graphics g (image);
        // The last argument says that the row is not selected, so its background can come only
        // from the row's own isCurrent.
        c.paintListBoxItem (row, g, 398, 28, false);
    }
    EXPECT_EQ (image.getPixelAt (200, 14).getARGB(), 0xFF1C1C1Cu);
}

TEST_F (BrowserFixture, TheDeleteRowIsWhiteForUserPresetsAndDarkForFactoryOnes)
{
    for (const auto* current : { "User/Mine", "Factory/Heat" })
    {
        auto& c = open (factoryAndUser, current);
        juce::Image image (juce::Image::ARGB, 398, 28, true);
        {
            juce::Graphics g (image);
            c.paintListBoxItem (visibleIndexOf ("", RowKind::deleteCurrent), g, 398, 28, false);
        }

        int brightest = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 200)
                    brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getBrightness() * 255);

        if (juce::String (current).startsWith ("User"))
            EXPECT_GT (brightest, 240) << current;
        else
            EXPECT_LT (brightest, 40) << current;

        editor->dismissPresetCallouts();
        korva::test::pumpMessagesFor (5);
    }
}

TEST_F (BrowserFixture, TheWarningLineTakesItsTextHeightAndAtMostHalf)
{
    // Set before the browser opens, so that the content is built with the warning showing.
    PresetManager::factoryPresetUpdateFailed = true;

    struct Case
    {
        int userPresets;
    };
    for (const auto& tc : { Case { 40 }, Case { 0 } })
    {
        auto& c = open (manyUserPresets (tc.userPresets), "Factory/Default");
        ASSERT_TRUE (c.warningLabel.isVisible());
        EXPECT_EQ (c.warningLabel.getParentComponent(), &c);
        EXPECT_EQ (c.warningLabel.getText(), PresetCalloutContent::warningText);

        const int inner = c.getHeight() - 8;
        const int measured = zovrin::ui::measureLabelTextHeight (c.warningLabel, 398);
        // The label gets its measured height, capped at half of the inside: a content 400 high has
        // 392 inside and gives the label at most 196. The list takes what is left below it.
        EXPECT_EQ (c.warningLabel.getHeight(), juce::jmin (measured, inner / 2)) << tc.userPresets;
        EXPECT_EQ (c.list.getY(), 4 + c.warningLabel.getHeight());
        EXPECT_EQ (c.list.getHeight(), inner - c.warningLabel.getHeight());
        // Keeps the comparisons above from passing on a measurement of next to nothing.
        EXPECT_GT (measured, 20);
        editor->dismissPresetCallouts();
        korva::test::pumpMessagesFor (5);
    }

    PresetManager::factoryPresetUpdateFailed = false;
    auto& c = open (factoryAndUser, "Factory/Default");
    EXPECT_FALSE (c.warningLabel.isVisible());
    EXPECT_EQ (c.list.getBounds(), juce::Rectangle<int> (4, 4, 398, c.getHeight() - 8));
}

TEST_F (BrowserFixture, HoverFollowsTheRowUnderThePointer)
{
    auto& c = open (factoryAndUser, "Factory/Default");
    auto* row2 = rowComponentFor (c, 2);
    ASSERT_NE (row2, nullptr);

    // The event's position is relative to the row's component, as when the list hears its rows'
    // mouse events. The list has to convert it to its own coordinates, or y = 10 would count as
    // row 0.
    c.list.mouseMove (korva::test::makeMouseEvent (*row2, {}, { 30.0f, 10.0f }));
    EXPECT_EQ (c.list.hoveredRow, 2);
    c.list.mouseExit (korva::test::noButton (*row2));
    EXPECT_EQ (c.list.hoveredRow, -1);
    // Here the position is relative to the list: 28 * 3 + 5 = 89 lies in row 3. The next event has
    // a valid height but lies left of the list, which clears the hover.
    c.list.mouseMove (korva::test::makeMouseEvent (c.list, {}, { 30.0f, 28.0f * 3 + 5.0f }));
    EXPECT_EQ (c.list.hoveredRow, 3);
    c.list.mouseMove (korva::test::makeMouseEvent (c.list, {}, { -3.0f, 10.0f }));
    EXPECT_EQ (c.list.hoveredRow, -1);
}

TEST_F (BrowserFixture, CallbacksDoNothingOnceTheEditorIsGone)
{
    open (factoryAndUser, "Factory/Default");
    juce::Component::SafePointer<juce::CallOutBox> openBox (box());
    auto& c = content();

    // The editor goes without closing the box (its teardown normally does that).
    editor->presetCalloutHolder = nullptr;
    // The box is a child of the editor and has it as a listener. Both links are cut before the
    // reset, so the box survives and does not call a destroyed editor.
    editor->removeChildComponent (openBox.getComponent());
    openBox->removeComponentListener (editor.get());
    editor.reset();

    // click() and box() go through the editor, which is gone, so the row is looked up from the
    // content, still held by the open box.
    auto* row = rowComponentFor (c, 2);
    ASSERT_NE (row, nullptr);
    row->mouseDown (korva::test::leftButton (*row));
    row->mouseUp (korva::test::leftButton (*row));
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_EQ (dismissals, 0);

    openBox->dismiss();
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return openBox == nullptr; }));
}

TEST_F (BrowserFixture, AClosedBoxDeletesItself)
{
    open (factoryAndUser, "Factory/Default");
    juce::Component::SafePointer<juce::CallOutBox> openBox (box());
    EXPECT_TRUE (openBox->isCurrentlyModal());

    openBox->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The box is deleted on a later message and not inside keyPressed, so the loop has to run
    // before the pointer clears.
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return openBox == nullptr; }));
    // Nothing in the test empties the holder, so closing by key has to reach the editor as well.
    // The count shows a single deletion.
    EXPECT_EQ (editor->presetCalloutHolder.get(), nullptr);
    EXPECT_EQ (editor->boxesDeleted, 1);
}

//==============================================================================
// On a display: the box must not close itself when the plug-in's window lacks X focus,
// which the framework's own asynchronous call-out does within 200 ms.
TEST_F (BrowserFixture, StaysOpenWithoutFocusAndARowClickLoads)
{
    // The case moves the X focus about: it runs on an X server of its own.
    KORVA_RUN_ON_PRIVATE_DISPLAY()

    editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    editor->setVisible (true);
    korva::test::pumpMessagesFor (50);

    editor->toFront (true);
    open (factoryAndUser, "Factory/Default");
    juce::Component::SafePointer<juce::CallOutBox> openBox (box());
    ASSERT_TRUE (openBox->isShowing());

    // The framework's own call-out, opened over it, for comparison.
    auto label = std::make_unique<juce::Label> ("probe", "probe");
    label->setSize (100, 30);
    // The framework's box owns itself, so a safe pointer is needed to see it go without touching a
    // deleted component.
    juce::Component::SafePointer<juce::CallOutBox> framework (
        &juce::CallOutBox::launchAsynchronously (std::move (label), { 10, 300, 10, 10 }, editor.get()));

    ForeignFocusWindow other;
    // The framework must first see the focus arrive, or it would not notice the loss that
    // takeFocus waits for.
    other.giveFocusTo (*editor);
    ASSERT_TRUE (other.takeFocus (*editor)) << "the X focus did not leave the test's window";

    // Without the focus the framework's box closes itself within 200 ms...
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return framework == nullptr || ! framework->isVisible(); },
                                                 1000));

    // ...while the browser stays: a fixed wait, as what is shown is that nothing happens
    // within five of the framework's 200 ms focus checks.
    korva::test::pumpMessagesFor (1000);
    ASSERT_NE (openBox.getComponent(), nullptr);
    EXPECT_TRUE (openBox->isVisible());
    EXPECT_TRUE (openBox->isCurrentlyModal());
    EXPECT_FLOAT_EQ (openBox->getAlpha(), 1.0f);

    // The mouse events go straight to the row's component, so the choice is tested while the
    // window still lacks the focus.
    click (visibleIndexOf ("Factory/Heat"));
    EXPECT_EQ (chosen.joinIntoString (","), "Factory/Heat");
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return openBox == nullptr; }));
}

TEST_F (BrowserFixture, TheListTakesNotchedWheelEventsButLeavesSmoothOnesFromItsRowsToTheViewport)
{
    auto& c = open (manyUserPresets (30), "Factory/Default");
    auto* row = rowComponentFor (c, 3);
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (viewY(), 0);

    juce::MouseWheelDetails wheel {};
    // A negative delta scrolls down, the one direction in which a list at its top can move.
    wheel.deltaY = -0.5f;
    wheel.isSmooth = true;

    // Over a row the viewport has scrolled already; the list must not scroll again.
    c.list.mouseWheelMove (korva::test::noButton (*row), wheel);
    korva::test::flushPostedCalls(); // the scroll bar tells the viewport on a posted message
    // The event went straight to the list and not through the viewport, so a scroll seen here
    // would be the list's own doing.
    EXPECT_EQ (viewY(), 0);

    // Nothing else about the event changes, so the scroll that follows is due to this flag.
    wheel.isSmooth = false;
    c.list.mouseWheelMove (korva::test::noButton (*row), wheel);
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return viewY() > 0; },
                                                 500));
}
