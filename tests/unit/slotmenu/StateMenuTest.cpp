// The state clipboard is process-wide, so these cases have an executable of their own and
// the first one finds the clipboard empty.
#include "editor/presets/StateMenu.h"

#include "editor/PluginEditor.h"
#include "editor/presets/MenuCallOutBox.h"
#include "processor/PluginProcessor.h"
#include "support/FindComponent.h"
#include "support/HostSaveDuringArrival.h"
#include "support/StandInEditor.h"
#include "support/TestHelpers.h"
#include "unit/toolkit/SyntheticInput.h"

#include <gtest/gtest.h>

#include <optional>

using korva::presets::ZovStateMenu;
using korva::state::SlotId;

namespace
{
/** The editor's part of the slot menu, over the stand-in editor: opening it from a slot
    button, and what the menu asks of the editor, recorded. */
class SlotMenuEditor : public korva::test::StandInEditor
{
public:
    explicit SlotMenuEditor (KorvaAudioProcessor& p) : processor (p) {}

    // Closes what is open, fills in the setup with callbacks that mostly just record, and keeps
    // the new box in stateMenuHolder, where menu() and the dismissal find it.
    juce::CallOutBox& showStateContextMenuForSlot (SlotId slot)
    {
        // The old menu has to be dismissed while the holder still points to it, since the holder
        // is overwritten with the new box below.
        if (stateMenuHolder != nullptr)
            dismissStateContextMenu();
        dismissPresetCallouts();

        korva::presets::StateMenuSetup setup (*this, processor, slot, slot == SlotId::B ? slotBButton : slotAButton);
        setup.calloutLookAndFeel = calloutLookAndFeel.get();
        setup.boxListener = this;
        setup.animator = &animator;
        // A test can put its own view in cacheOverride to show the menu an id or baseline the
        // processor does not hold. Otherwise the view is read from the processor when the menu
        // asks.
        setup.readSlotCache = [this] (SlotId s)
        { return cacheOverride ? *cacheOverride : cacheFromProcessor (s); };
        // Selecting and highlighting are written down and not carried out, so the processor's
        // active slot stays as it was. Slot A is recorded as 0 and B as 1, for example "select 1".
        setup.selectStateSlot = [this] (SlotId s)
        { calls.add ("select " + juce::String (korva::state::indexOf (s))); };
        setup.moveSlotHighlight = [this] (SlotId s)
        { calls.add ("highlight " + juce::String (korva::state::indexOf (s))); };
        // Two decimals give a fixed text to compare with, such as "flash 1 0.35".
        setup.flashHighlightFrame = [this] (SlotId s, float strength)
        { calls.add ("flash " + juce::String (korva::state::indexOf (s)) + " " + juce::String (strength, 2)); };
        setup.closeMenu = [this]
        { dismissStateContextMenu(); };

        auto& box = korva::presets::showStateMenu (setup);
        stateMenuHolder = &box;
        return box;
    }

    // Needs an open menu, because the holder is dereferenced without a check. A box or content of
    // another type makes the reference cast throw.
    ZovStateMenu& menu() const
    {
        auto& box = dynamic_cast<korva::presets::MenuCallOutBox&> (*stateMenuHolder.get());
        return dynamic_cast<ZovStateMenu&> (box.getContent());
    }

    /** Clicks a row of the open menu and waits for the click to run. */
    void click (BarButton& button)
    {
        // triggerClick runs the handler on a later message, so the handler is wrapped to count its
        // runs and messages are pumped until the count rises, for at most 500 ms. The original
        // handler runs within the same message as the count, so its work is done when the wait
        // ends.
        const int before = clicksSeen;
        auto original = button.onClick;
        button.onClick = [this, original]
        { ++clicksSeen; original(); };
        button.triggerClick();
        korva::test::pumpMessagesUntil ([&]
                                        { return clicksSeen > before; },
                                        500);
    }

    korva::presets::SlotCacheView cacheFromProcessor (SlotId slot) const
    {
        korva::presets::SlotCacheView view;
        view.presetId = processor.getSlotPresetName (slot);
        view.dirty = processor.isSlotEdited (slot);
        view.hasBaseline = processor.slotHasBaseline (slot);
        view.values = processor.getSlotBaseline (slot);
        return view;
    }

    KorvaAudioProcessor& processor;
    // One text per request, in the order the menu made them, so a joined comparison checks order
    // as well as content.
    juce::StringArray calls;
    std::optional<korva::presets::SlotCacheView> cacheOverride;
    int clicksSeen = 0;
};

float plain (KorvaAudioProcessor& p, const char* id) { return korva::test::getPlainValue (p.getParameterTree(), id); }
void setPlain (KorvaAudioProcessor& p, const char* id, float v) { korva::test::setPlainValue (p.getParameterTree(), id, v); }

// getDefaultValue is normalised from 0 to 1, so it is converted to the parameter's own units to be
// comparable with plain(). Baselines hold the normalised values instead.
float defaultPlain (KorvaAudioProcessor& p, const char* id)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

std::vector<float> baselineOf (KorvaAudioProcessor& p, SlotId slot)
{
    const auto baseline = p.getSlotBaseline (slot);
    return { baseline.begin(), baseline.end() };
}

/** Gives a slot an id, an edited flag and a baseline, keeping its sound: its own state
    pasted back with them. */
void nameSlot (KorvaAudioProcessor& p, SlotId slot, const korva::state::SlotMetadata& metadata)
{
    // The snapshot is taken at the moment of the call, so parameters meant to belong to the slot
    // must be set before. A failed ASSERT leaves only this helper; the calling test goes on.
    juce::MemoryBlock snapshot;
    ASSERT_TRUE (p.getSlotBlob (slot, snapshot));
    ASSERT_TRUE (p.pasteIntoSlot (slot, snapshot, metadata));
}

/** A host saving the processor's state from inside a slot's arrival (see
    HostSaveDuringArrival); the state it saved, restored into a fresh instance. */
struct HostSaveProbe
{
    explicit HostSaveProbe (KorvaAudioProcessor& p)
        : save (p.getSlots(), [this, &p]
                { p.getStateInformation (saved); })
    {
    }

    /** The instance a host reloading that state gets; null when no save ran. */
    std::unique_ptr<KorvaAudioProcessor> reload()
    {
        // Must be called after the action being probed. A null result means no save happened
        // during it, which the tests treat as a failure, since the reloaded values would prove
        // nothing.
        if (! save.finish())
            return {};

        auto restored = std::make_unique<KorvaAudioProcessor>();
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        return restored;
    }

    // Declared before save, whose callback writes into it, so it is built first and destroyed
    // last.
    juce::MemoryBlock saved;
    korva::test::HostSaveDuringArrival save;
};

/** Drive as the slot holds it: live when active, stored otherwise. */
float slotDrive (KorvaAudioProcessor& p, SlotId slot)
{
    // Takes the slot's snapshot, decodes it to XML and looks for the PARAM child with the id
    // korvaDrive. A missing snapshot, unreadable data or an absent parameter all give -1, so a
    // test expecting 7 fails instead of crashing.
    juce::MemoryBlock snapshot;
    if (! p.getSlotBlob (slot, snapshot))
        return -1.0f;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (snapshot.getData(), (int) snapshot.getSize());
    if (xml == nullptr)
        return -1.0f;

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "korvaDrive")
            return (float) param->getDoubleAttribute ("value");

    return -1.0f;
}

/** One instance: a processor as a host prepares it, and its editor. */
struct Instance
{
    explicit Instance (bool prepare = true)
    {
        // Passing false leaves the processor as it is before a host prepares it, when slot B has
        // no snapshot yet.
        if (prepare)
            processor.prepareToPlay (48000.0, 256);
    }

    ~Instance()
    {
        // The editor refers to the processor, so it goes first. The short pump then lets messages
        // still queued run while the processor exists.
        editor.reset();
        korva::test::pumpMessagesFor (5);
    }

    KorvaAudioProcessor processor;
    std::unique_ptr<SlotMenuEditor> editor = std::make_unique<SlotMenuEditor> (processor);
};

bool waitUntilClosed (SlotMenuEditor& editor, juce::Component::SafePointer<juce::CallOutBox>& box)
{
    // The SafePointer turns null when the box is deleted, which happens on a later message. The
    // result is true only if that occurs within two seconds and the editor has let go of the box
    // as well.
    return korva::test::pumpMessagesUntil ([&]
                                           { return box == nullptr; },
                                           2000)
           && editor.stateMenuHolder == nullptr;
}
} // namespace

//==============================================================================
TEST (SlotMenu, PasteIsOffUntilACopyInAnyEditorThenOnInEveryMenu)
{
    // The clipboard belongs to the process and nothing here empties it, so a copy made by an
    // earlier case would already have enabled pasting.
    ASSERT_TRUE (korva::presets::getStateClipboard().snapshot.isEmpty()) << "this case must run first";

    Instance one, two;

    // Two instances with two slots each give four menus. All of them must show pasting off before
    // the copy and on after it, although the copy is made in one editor only.
    for (auto* instance : { &one, &two })
        for (const auto slot : { SlotId::A, SlotId::B })
        {
            juce::Component::SafePointer<juce::CallOutBox> box (&instance->editor->showStateContextMenuForSlot (slot));
            EXPECT_FALSE (instance->editor->menu().pasteStateButton.isEnabled()) << korva::state::indexOf (slot);
            instance->editor->dismissStateContextMenu();
            ASSERT_TRUE (waitUntilClosed (*instance->editor, box));
        }

    one.editor->showStateContextMenuForSlot (SlotId::A);
    // The box is tracked before the click, because by the time click() returns the menu has been
    // dismissed and the holder no longer leads to it.
    juce::Component::SafePointer<juce::CallOutBox> copying (dynamic_cast<juce::CallOutBox*> (one.editor->stateMenuHolder.get()));
    one.editor->click (one.editor->menu().copyStateButton);
    EXPECT_TRUE (waitUntilClosed (*one.editor, copying));
    // Copying moves the highlight to the copied slot, index 0 for A, and neither selects nor
    // flashes anything.
    EXPECT_EQ (one.editor->calls.joinIntoString (","), "highlight 0");

    for (auto* instance : { &one, &two })
        for (const auto slot : { SlotId::A, SlotId::B })
        {
            juce::Component::SafePointer<juce::CallOutBox> box (&instance->editor->showStateContextMenuForSlot (slot));
            EXPECT_TRUE (instance->editor->menu().pasteStateButton.isEnabled()) << korva::state::indexOf (slot);
            instance->editor->dismissStateContextMenu();
            ASSERT_TRUE (waitUntilClosed (*instance->editor, box));
        }
}

TEST (SlotMenu, ACopyCarriesParametersIdEditedFlagAndBaselineToAnotherInstanceButNotTheBypass)
{
    struct Case
    {
        SlotId targetSlot;
        const char* what;
    };
    // B is inactive in the target, so a paste there must change stored state only, while a paste
    // into A must be heard at once.
    for (const auto& tc : { Case { SlotId::B, "inactive B" }, Case { SlotId::A, "active A" } })
    {
        Instance source, target;
        setPlain (source.processor, "korvaDrive", 7.0f);
        // Bypass is on in the source alone, so the zero read from the target at the end shows that
        // the paste left it out.
        setPlain (source.processor, "bypassOn", 1.0f);
        // A flat 0.25 has nothing to do with the sound set above. Finding it in the target shows
        // that the baseline was carried over and not worked out again from the parameters.
        const std::vector<float> baseline (15, 0.25f);
        nameSlot (source.processor, SlotId::A, { "User/Fat", true, true, baseline });

        source.editor->showStateContextMenuForSlot (SlotId::A);
        source.editor->click (source.editor->menu().copyStateButton);

        const float targetDrive = plain (target.processor, "korvaDrive");
        // Created before the click so that it is in place when the paste changes the slot.
        HostSaveProbe host (target.processor);
        target.editor->showStateContextMenuForSlot (tc.targetSlot);
        target.editor->click (target.editor->menu().pasteStateButton);

        // A host saving during the paste stores the slot whole: the new sound under the
        // new id, edited flag and baseline.
        const auto reloaded = host.reload();
        ASSERT_NE (reloaded, nullptr) << "no host save ran inside the paste";
        EXPECT_FALSE (host.save.savedInTheMiddle()) << tc.what;
        EXPECT_EQ (reloaded->getSlotPresetName (tc.targetSlot), "User/Fat") << tc.what;
        EXPECT_TRUE (reloaded->isSlotEdited (tc.targetSlot)) << tc.what;
        EXPECT_EQ (baselineOf (*reloaded, tc.targetSlot), baseline) << tc.what;
        EXPECT_NEAR (slotDrive (*reloaded, tc.targetSlot), 7.0f, 1.0e-3f) << tc.what;

        const auto slot = juce::String (korva::state::indexOf (tc.targetSlot));
        // Pasting selects the target slot first and then flashes it at strength 0.35.
        EXPECT_EQ (target.editor->calls.joinIntoString (","), "select " + slot + ",flash " + slot + " 0.35") << tc.what;
        EXPECT_EQ (target.processor.getSlotPresetName (tc.targetSlot), "User/Fat") << tc.what;
        EXPECT_TRUE (target.processor.isSlotEdited (tc.targetSlot)) << tc.what;
        EXPECT_TRUE (target.processor.slotHasBaseline (tc.targetSlot));
        EXPECT_EQ (baselineOf (target.processor, tc.targetSlot), baseline) << tc.what;

        // The live parameters belong to A here. Drive must keep its old value until the switch to
        // B brings in the pasted sound, which the check after this block then reads.
        if (tc.targetSlot == SlotId::B)
        {
            EXPECT_FLOAT_EQ (plain (target.processor, "korvaDrive"), targetDrive) << "the live sound stays";
            target.processor.switchToSlotB();
        }

        EXPECT_NEAR (plain (target.processor, "korvaDrive"), 7.0f, 1.0e-3f) << tc.what;
        EXPECT_FLOAT_EQ (plain (target.processor, "bypassOn"), 0.0f) << tc.what;
    }
}

// A blank id is copied as the default preset; any other id as it stands, since blanks at
// its ends belong to the file it names ("User/Lead " is "Lead .zov", not "Lead.zov").
TEST (SlotMenu, ABlankIdIsCopiedAsTheDefaultPresetAndAnyOtherAsItStands)
{
    const struct
    {
        const char* shown;
        // Two blanks become "Factory/Default", while a blank at either end of a real id has to
        // survive the copy unchanged.
        const char* copied;
    } cases[] { { "  ", "Factory/Default" }, { "User/Lead ", "User/Lead " }, { " User/Lead", " User/Lead" } };

    for (const auto& c : cases)
    {
        Instance instance;
        // The view is neither edited nor has a baseline, and its value list is empty. The
        // clipboard must still end up with fifteen values.
        instance.editor->cacheOverride = korva::presets::SlotCacheView { c.shown, false, false, {} };
        instance.editor->showStateContextMenuForSlot (SlotId::B);
        instance.editor->click (instance.editor->menu().copyStateButton);

        auto& clipboard = korva::presets::getStateClipboard();
        // The clipboard is shared between instances, so its fields are read with its own lock
        // held.
        const juce::ScopedLock lock (clipboard.lock);
        EXPECT_EQ (clipboard.presetId, c.copied) << c.shown;
        EXPECT_EQ (clipboard.values.size(), 15u);
    }
}

TEST (SlotMenu, CopyAToBLeavesAAndHighlightsB)
{
    Instance instance;
    setPlain (instance.processor, "korvaDrive", 6.0f);
    instance.processor.setSlotPresetName (SlotId::A, "User/Lead");

    juce::Component::SafePointer<juce::CallOutBox> box (&instance.editor->showStateContextMenuForSlot (SlotId::A));
    EXPECT_EQ (instance.editor->menu().copyToOtherButton.getButtonText(), "Copy A to B");
    instance.editor->click (instance.editor->menu().copyToOtherButton);

    // The target is selected and then highlighted, both as index 1 for B. The recorded select
    // switches nothing, so A is still active in the next check.
    EXPECT_EQ (instance.editor->calls.joinIntoString (","), "select 1,highlight 1");
    EXPECT_TRUE (instance.processor.isSlotAActive());
    EXPECT_NEAR (plain (instance.processor, "korvaDrive"), 6.0f, 1.0e-3f);
    EXPECT_EQ (instance.processor.getSlotPresetName (SlotId::A), "User/Lead");
    EXPECT_EQ (instance.processor.getSlotPresetName (SlotId::B), "User/Lead");
    EXPECT_TRUE (waitUntilClosed (*instance.editor, box));

    // The copy went into B's stored state, and only switching makes it live where drive can be
    // read.
    instance.processor.switchToSlotB();
    EXPECT_NEAR (plain (instance.processor, "korvaDrive"), 6.0f, 1.0e-3f);
}

TEST (SlotMenu, AFailedCopyChangesNothingAndShowsNothing)
{
    // Before the host prepares the instance slot B has no snapshot to copy.
    Instance instance (false);
    instance.editor->showStateContextMenuForSlot (SlotId::B);
    EXPECT_EQ (instance.editor->menu().copyToOtherButton.getButtonText(), "Copy B to A");
    instance.editor->click (instance.editor->menu().copyToOtherButton);

    EXPECT_TRUE (instance.editor->calls.isEmpty()) << instance.editor->calls.joinIntoString (",");
}

TEST (SlotMenu, ResetSetsTheDefaultsAtOnceOnlyOnTheActiveSlot)
{
    for (const auto slot : { SlotId::A, SlotId::B })
    {
        Instance instance;
        setPlain (instance.processor, "korvaDrive", 9.0f);
        setPlain (instance.processor, "bypassOn", 1.0f);
        // The id, the edited flag and the 0.9 baseline are all different from what a reset should
        // leave, so each of them would show if it survived.
        nameSlot (instance.processor, slot, { "User/Fat", true, true, std::vector<float> (15, 0.9f) });

        // Placed after nameSlot, which itself pastes into the slot, so that the save recorded is
        // the one made during the reset.
        HostSaveProbe host (instance.processor);
        instance.editor->showStateContextMenuForSlot (slot);
        instance.editor->click (instance.editor->menu().resetToDefaultButton);

        // A host saving during the reset stores the defaults under "Factory/Default",
        // never under the id and baseline the slot had.
        const auto reloaded = host.reload();
        ASSERT_NE (reloaded, nullptr) << "no host save ran inside the reset";
        EXPECT_FALSE (host.save.savedInTheMiddle());
        EXPECT_EQ (reloaded->getSlotPresetName (slot), "Factory/Default");
        EXPECT_FALSE (reloaded->isSlotEdited (slot));
        EXPECT_FLOAT_EQ (slotDrive (*reloaded, slot), defaultPlain (instance.processor, "korvaDrive"));

        const auto s = juce::String (korva::state::indexOf (slot));
        // The same order as for a paste, but the flash is weaker: 0.30 instead of 0.35.
        EXPECT_EQ (instance.editor->calls.joinIntoString (","), "select " + s + ",flash " + s + " 0.30");
        EXPECT_EQ (instance.processor.getSlotPresetName (slot), "Factory/Default");
        EXPECT_FALSE (instance.processor.isSlotEdited (slot));
        EXPECT_TRUE (instance.processor.slotHasBaseline (slot));

        // The baseline expected after a reset is the normalised default of each tracked parameter,
        // in the order getTrackedParameterIds gives them.
        std::vector<float> defaults;
        for (const auto& id : instance.processor.getTrackedParameterIds())
            defaults.push_back (instance.processor.getParameterTree().getParameter (id)->getDefaultValue());
        EXPECT_EQ (baselineOf (instance.processor, slot), defaults);

        if (slot == SlotId::A)
        {
            EXPECT_FLOAT_EQ (plain (instance.processor, "korvaDrive"), defaultPlain (instance.processor, "korvaDrive"));
        }
        else
        {
            // B was reset while A was playing, so drive stays at 9 until the switch loads B's
            // defaults.
            EXPECT_NEAR (plain (instance.processor, "korvaDrive"), 9.0f, 1.0e-3f) << "the live sound stays";
            instance.processor.switchToSlotB();
            EXPECT_FLOAT_EQ (plain (instance.processor, "korvaDrive"), defaultPlain (instance.processor, "korvaDrive"));
        }

        // Bypass was switched on before the reset and stays on for both slots, even after the
        // switch to B.
        EXPECT_FLOAT_EQ (plain (instance.processor, "bypassOn"), 1.0f) << korva::state::indexOf (slot);
    }
}

TEST (SlotMenu, FourRowsOf32InA160By128Menu)
{
    Instance instance;
    auto& box = instance.editor->showStateContextMenuForSlot (SlotId::B);
    auto& menu = instance.editor->menu();

    EXPECT_EQ (box.getWidth(), 160);
    EXPECT_EQ (box.getHeight(), 128);
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (0, 0, 160, 128));
    // With no border the content fills the box exactly, which is why the menu's bounds equal the
    // box size above.
    EXPECT_EQ (box.getLookAndFeel().getCallOutBoxBorderSize (box), 0);

    // The four flags say which corners are rounded: the first row rounds the top two and the last
    // row the bottom two, so together they give the outline of the whole menu.
    struct Row
    {
        BarButton* button;
        const char* text;
        bool tl, tr, bl, br;
    };
    const Row rows[] = {
        { &menu.copyToOtherButton, "Copy B to A", true, true, false, false },
        { &menu.copyStateButton, "Copy state", false, false, false, false },
        { &menu.pasteStateButton, "Paste state", false, false, false, false },
        { &menu.resetToDefaultButton, "Reset to default", false, false, true, true },
    };

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& r = rows[i];
        // Row i starts at 32 * i, so the third row, i = 2, begins at 64 and the fourth ends at
        // 128, the height of the menu.
        EXPECT_EQ (r.button->getBounds(), juce::Rectangle<int> (0, 32 * (int) i, 160, 32)) << r.text;
        EXPECT_EQ (r.button->getButtonText(), r.text);
        EXPECT_EQ (r.button->roundTopLeft, r.tl) << r.text;
        EXPECT_EQ (r.button->roundTopRight, r.tr) << r.text;
        EXPECT_EQ (r.button->roundBottomLeft, r.bl) << r.text;
        EXPECT_EQ (r.button->roundBottomRight, r.br) << r.text;
        EXPECT_TRUE (r.button->lightText);
        EXPECT_FALSE (r.button->drawOutline);
        EXPECT_EQ (r.button->textInset, 16);
        EXPECT_EQ (r.button->textJustification, juce::Justification (juce::Justification::centredLeft));
    }
}

TEST (SlotMenu, ARightClickOnBReplacesAsMenu)
{
    Instance instance;
    juce::Component::SafePointer<juce::CallOutBox> menuA (&instance.editor->showStateContextMenuForSlot (SlotId::A));
    juce::Component::SafePointer<juce::CallOutBox> menuB (&instance.editor->showStateContextMenuForSlot (SlotId::B));

    // The holder moves to B's menu at once, while A's box still exists and is on its way out.
    EXPECT_EQ (instance.editor->stateMenuHolder.get(), menuB.getComponent());
    // Both start as true, so the false checked below has to come from the box.
    bool allowsClicks = true, allowsClicksOnChildren = true;
    menuA->getInterceptsMouseClicks (allowsClicks, allowsClicksOnChildren);
    EXPECT_FALSE (allowsClicks);
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return menuA == nullptr; }));
    EXPECT_NE (menuB.getComponent(), nullptr);
    EXPECT_EQ (instance.editor->menu().copyToOtherButton.getButtonText(), "Copy B to A");
}

TEST (SlotMenu, ClosingStopsTakingClicksAtOnceAndEndsTheBoxAfter250Ms)
{
    Instance instance;
    // The time is shared with the clock's callback through a pointer, so the test can move it
    // forward while the callback keeps it alive. Nothing advances until the test changes it.
    auto now = std::make_shared<juce::uint32> (100000u);
    instance.editor->clock.source = [now]
    { return *now; };
    juce::Component::SafePointer<juce::CallOutBox> box (&instance.editor->showStateContextMenuForSlot (SlotId::A));
    bool allowsClicks = false, allowsClicksOnChildren = false;
    box->getInterceptsMouseClicks (allowsClicks, allowsClicksOnChildren);
    EXPECT_TRUE (allowsClicks);
    // Tells whether the box was closed while it still exists: a closed box no longer uses the
    // editor's callout look. Call it only while box is not null.
    const auto closed = [&]
    { return &box->getLookAndFeel() != instance.editor->calloutLookAndFeel.get(); };

    instance.editor->dismissStateContextMenu();
    box->getInterceptsMouseClicks (allowsClicks, allowsClicksOnChildren);
    EXPECT_FALSE (allowsClicks);
    EXPECT_FALSE (allowsClicksOnChildren);
    EXPECT_EQ (instance.editor->stateMenuHolder.get(), nullptr);

    // The fade runs first; the box is closed 250 ms after the request on the clock, and
    // goes on a later message.
    *now += 249;
    // The timer is run by hand, so the result depends on the given clock alone. At 249 ms the box
    // must still be open, and one millisecond later it must be closed.
    instance.editor->timerCallback();
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_FALSE (closed());
    *now += 1;
    instance.editor->timerCallback();
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_TRUE (closed());
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return box == nullptr; },
                                                 2000));
}

TEST (SlotMenu, ActionsDoNothingOnceTheEditorIsGone)
{
    Instance instance;
    juce::Component::SafePointer<juce::CallOutBox> box (&instance.editor->showStateContextMenuForSlot (SlotId::A));
    auto& menu = instance.editor->menu();

    // The editor goes without closing the menu (its teardown normally does that).
    instance.editor->stateMenuHolder = nullptr;
    // The editor was registered as the box's listener and is its parent. Both ties are cut so that
    // the box can outlive the editor and its rows can still be pressed.
    box->removeComponentListener (instance.editor.get());
    instance.editor->removeChildComponent (box.getComponent());
    instance.editor.reset();

    const auto presetBefore = instance.processor.getSlotPresetName (SlotId::B);
    // Called directly so that the handler runs now, with the editor already destroyed. The
    // processor still exists, so a reset that went through would show in slot B's id.
    menu.resetToDefaultButton.onClick();
    EXPECT_EQ (instance.processor.getSlotPresetName (SlotId::B), presetBefore);

    // No editor is left to close the box, so the test ends it itself and waits for the deletion.
    box->dismiss();
    EXPECT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return box == nullptr; }));
}

//==============================================================================
TEST (SlotMenu, FadesInOnADisplayAndStaysOpen)
{
    if (! korva::test::hasDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    Instance instance;
    instance.editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    instance.editor->setVisible (true);
    // A component counts as showing only when its whole chain up to a window is visible, and the
    // fade is checked on a box that is showing.
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return instance.editor->isShowing(); }));

    auto now = std::make_shared<juce::uint32> (100000u);
    instance.editor->clock.source = [now]
    { return *now; };
    juce::Component::SafePointer<juce::CallOutBox> box (&instance.editor->showStateContextMenuForSlot (SlotId::A));
    ASSERT_TRUE (box->isShowing());
    EXPECT_FLOAT_EQ (box->getAlpha(), 0.0f);
    *now += 125; // a linear fade over 250 ms
    // Opacity is elapsed time over 250 ms: 125 gives 0.5, 249 gives about 0.996 and so is still
    // below 1, and 250 gives exactly 1.
    instance.editor->timerCallback();
    EXPECT_NEAR (box->getAlpha(), 0.5f, 0.01f);
    *now += 124;
    instance.editor->timerCallback();
    EXPECT_LT (box->getAlpha(), 1.0f);
    *now += 1;
    instance.editor->timerCallback();
    EXPECT_FLOAT_EQ (box->getAlpha(), 1.0f);

    // A fixed wait, as what is shown is that the box does not close itself within five
    // of the framework's 200 ms focus checks.
    korva::test::pumpMessagesFor (1000);
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (box->isCurrentlyModal());
}

//==============================================================================
// The same menu opened by the plug-in's editor from its slot buttons.

namespace
{
struct RealInstance
{
    RealInstance() { processor.prepareToPlay (48000.0, 256); }
    ~RealInstance()
    {
        // The same order as in Instance: the editor goes while its processor exists, then waiting
        // messages are let through.
        editor.reset();
        korva::test::pumpMessagesFor (5);
    }

    // Calls the button's context menu handler directly with a made-up right-button event, so no
    // display or real mouse is needed. The menu must be open when the handler returns, since it is
    // dereferenced at once.
    juce::CallOutBox& rightClick (BarButton& button)
    {
        button.onContextMenu (korva::test::rightButton (button));
        return dynamic_cast<juce::CallOutBox&> (*editor->slotMenu());
    }

    /** The editor's part with that component id. */
    template <typename ComponentType = BarButton>
    ComponentType& part (juce::StringRef id)
    {
        // Buttons are the default type; other parts, such as the highlight overlay, need their
        // type named by the caller.
        return korva::test::requireById<ComponentType> (*editor, id);
    }

    ZovStateMenu& menu()
    {
        auto& box = dynamic_cast<korva::presets::MenuCallOutBox&> (*editor->slotMenu());
        return dynamic_cast<ZovStateMenu&> (box.getContent());
    }

    void click (BarButton& button)
    {
        // The box is remembered before the click and the wait ends when it has been deleted, for
        // at most two seconds. By then the row's action has run too, so the tests can check its
        // results straight away.
        juce::Component::SafePointer<juce::Component> box (editor->slotMenu());
        button.triggerClick();
        korva::test::pumpMessagesUntil ([&]
                                        { return box == nullptr; },
                                        2000);
    }

    KorvaAudioProcessor processor;
    std::unique_ptr<KorvaAudioProcessorEditor> editor = std::make_unique<KorvaAudioProcessorEditor> (processor);
};
} // namespace

TEST (SlotMenuInTheEditor, ARightClickOnBReplacesAsMenu)
{
    RealInstance instance;
    auto& e = *instance.editor;

    juce::Component::SafePointer<juce::CallOutBox> menuA (&instance.rightClick (instance.part ("slotAButton")));
    EXPECT_EQ (instance.menu().copyToOtherButton.getButtonText(), "Copy A to B");

    juce::Component::SafePointer<juce::CallOutBox> menuB (&instance.rightClick (instance.part ("slotBButton")));
    // A's menu is still fading out when B's opens, so these are two live boxes and not one reused.
    EXPECT_NE (menuB.getComponent(), menuA.getComponent());
    EXPECT_EQ (instance.menu().copyToOtherButton.getButtonText(), "Copy B to A");
    EXPECT_EQ (menuB->getParentComponent(), &e);
    EXPECT_EQ (instance.menu().getWidth(), 160);
    EXPECT_EQ (instance.menu().getHeight(), 128);

    ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return menuA == nullptr; },
                                                 2000));
    EXPECT_NE (menuB.getComponent(), nullptr);
}

TEST (SlotMenuInTheEditor, CopyAToBLeavesAAndHighlightsB)
{
    RealInstance instance;
    setPlain (instance.processor, "korvaDrive", 6.0f);

    instance.rightClick (instance.part ("slotAButton"));
    instance.click (instance.menu().copyToOtherButton);

    EXPECT_NEAR (plain (instance.processor, "korvaDrive"), 6.0f, 1.0e-3f);
    auto& highlight = instance.part<EphemeralOverlay> ("highlightOverlay");
    // The overlay covers B's button exactly, so the highlight went to the slot that received the
    // copy and not to the one it came from.
    EXPECT_EQ (highlight.getBounds(), instance.part ("slotBButton").getBounds());
    EXPECT_EQ (highlight.pulsesLeft, 2);
    instance.processor.switchToSlotB();
    EXPECT_NEAR (plain (instance.processor, "korvaDrive"), 6.0f, 1.0e-3f);
}

TEST (SlotMenuInTheEditor, CopyStateInOneEditorPastesIntoAnotherInstancesSlotB)
{
    RealInstance source, target;
    setPlain (source.processor, "korvaDrive", 8.0f);
    source.processor.setSlotPresetName (SlotId::A, "User/Carried");
    source.editor->selectStateSlot (SlotId::A);

    source.rightClick (source.part ("slotAButton"));
    source.click (source.menu().copyStateButton);

    target.rightClick (target.part ("slotBButton"));
    EXPECT_TRUE (target.menu().pasteStateButton.isEnabled());
    target.click (target.menu().pasteStateButton);

    // Index 1 is slot B. The id is read in two ways, through the list of ids and through the slots
    // view, and both must show the paste.
    EXPECT_EQ (target.processor.getSlotPresetIds()[1], "User/Carried");
    EXPECT_EQ (target.processor.getSlotsView().presetId (SlotId::B), "User/Carried");
    target.processor.switchToSlotB();
    EXPECT_NEAR (plain (target.processor, "korvaDrive"), 8.0f, 1.0e-3f);
}

TEST (SlotMenuInTheEditor, ResetOnTheActiveSlotRestoresTheDefaultsAtOnce)
{
    RealInstance instance;
    setPlain (instance.processor, "korvaTone", 1.0f);

    instance.rightClick (instance.part ("slotAButton"));
    instance.click (instance.menu().resetToDefaultButton);

    EXPECT_NEAR (plain (instance.processor, "korvaTone"), defaultPlain (instance.processor, "korvaTone"), 1.0e-3f);
    EXPECT_EQ (instance.processor.getSlotsView().presetId (SlotId::A), "Factory/Default");
    EXPECT_FALSE (instance.processor.getSlotsView().isEdited (SlotId::A));
}

// The editor once kept its own copy of each slot's baseline, filled when it opened and not
// again when the slot took a new one: a slot reached after the window was reopened was
// copied with the values the other slot had at that moment, and the slot it was pasted
// into showed an edit nobody made.
TEST (SlotMenuInTheEditor, CopyStateCarriesTheBaselineTheSlotHoldsNow)
{
    RealInstance source, target;
    setPlain (source.processor, "korvaDrive", 8.0f);
    // The new editor is built before the assignment destroys the old one, so for a moment both
    // exist on the same processor.
    source.editor = std::make_unique<KorvaAudioProcessorEditor> (source.processor); // the window reopened

    source.part ("slotBButton").triggerClick(); // B takes its baseline from its own snapshot
    // The click is delivered on a later message, so the switch to B has to be waited for before
    // its baseline is looked at.
    ASSERT_TRUE (korva::test::pumpMessagesUntil ([&]
                                                 { return ! source.processor.isSlotAActive(); }));
    ASSERT_TRUE (source.processor.slotHasBaseline (SlotId::B));

    source.rightClick (source.part ("slotBButton"));
    source.click (source.menu().copyStateButton);

    {
        auto& clipboard = korva::presets::getStateClipboard();
        const juce::ScopedLock lock (clipboard.lock);
        // The copied values must equal what the processor holds for B now. The enclosing block
        // releases the lock before the next menu is used.
        EXPECT_EQ (clipboard.values, baselineOf (source.processor, SlotId::B));
    }

    target.rightClick (target.part ("slotAButton"));
    target.click (target.menu().pasteStateButton);
    target.processor.handleAsyncUpdate(); // the edited flag's recompute, done now
    target.editor->updatePresetLabel();

    // The pasted sound and the pasted baseline belong together, so comparing them finds no
    // difference and the slot does not count as edited.
    EXPECT_FALSE (target.processor.isSlotEdited (SlotId::A));
    EXPECT_EQ (korva::test::requireById<BarButton> (*target.editor, "presetDisplay").getButtonText(), " Default ");
}
