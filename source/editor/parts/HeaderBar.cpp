/*
 * Lays out and styles the row of buttons along the top of the editor and connects them to it in
 * two stages. The constructor adds the controls and sets their look and starting state, but
 * connects no clicks. sendClicksTo later registers the shared listener on the BarButtons and
 * stores the callbacks for the info panel, the slot menus and the extra controls. Positions come
 * from a chain of constants, so a change of width moves whatever lies to its right.
 */
#include "editor/parts/HeaderBar.h"

#include "ui/toolkit/Typefaces.h"

namespace korva::editor
{
namespace
{
// The design is fixed at 512 x 528; the interface-scale surface scales the whole editor.
// Header: one bar "<" + name + ">", a gap of 8, the pair "A" "B", a gap of 8, "+".
constexpr int headerY = 15, buttonSize = 34;
constexpr int barX = 134, displayWidth = 176, gap = 8;
constexpr int displayX = barX + buttonSize;
constexpr int nextX = displayX + displayWidth;
constexpr int slotAX = nextX + buttonSize + gap;
constexpr int slotBX = slotAX + buttonSize;
constexpr int plusX = slotBX + buttonSize + gap;
// Pins the sums: 134 + 34 puts the name at 168, 168 + 176 gives 344, 344 + 34 + 8 gives 386, then
// 420, and 420 + 34 + 8 gives 462. "+" therefore ends at 496, 16 short of the 512 width. A
// deliberate change to a size or gap has to update these numbers too.
static_assert (nextX == 344 && slotAX == 386 && slotBX == 420 && plusX == 462);

juce::Rectangle<int> square (int x) { return { x, headerY, buttonSize, buttonSize }; }
} // namespace

std::array<HeaderBar::Row, 7> HeaderBar::rows()
{
    using B = Binding;
    // Row order is also stacking order, since a child added later lies in front. The hit area
    // spans x 16 to 144 and "<" starts at 134, so the 10 shared pixels go to "<" because its row
    // comes later.
    return { {
        { panelToggleHitbox, "panelToggleHitbox", nullptr, B::none, { 16, 0, 128, 64 }, Style::hitbox },
        { previousPresetButton, "previousPresetButton", nullptr, B::none, square (barX), Style::barStart },
        { presetDisplay, "presetDisplay", nullptr, B::none, { displayX, headerY, displayWidth, buttonSize }, Style::barMiddle },
        { nextPresetButton, "nextPresetButton", nullptr, B::none, square (nextX), Style::barEnd },
        { slotAButton, "slotAButton", nullptr, B::none, square (slotAX), Style::pairStart },
        { slotBButton, "slotBButton", nullptr, B::none, square (slotBX), Style::pairEnd },
        { extraControlsButton, "extraControlsButton", nullptr, B::none, square (plusX), Style::single },
    } };
}

HeaderBar::HeaderBar (juce::Component& editor, bool slotAActive)
    : presetDisplay ("Default", makeMontserratFont (17.0f)),
      previousPresetButton ("<", makeMontserratFont (18.0f)),
      nextPresetButton (">", makeMontserratFont (18.0f)),
      slotAButton ("A", makeMontserratFont (18.0f)),
      slotBButton ("B", makeMontserratFont (18.0f)),
      extraControlsButton ("+", makeMontserratFont (23.0f))
{
    panelToggleHitbox.setName ("zovrinPanelToggleHitbox");

    const auto table = rows();
    tagRows (table);

    for (const auto& row : table)
    {
        editor.addAndMakeVisible (row.component);

        // The hit area is not a BarButton, so the cast below would be invalid for its row.
        if (row.style != Style::hitbox)
            style (static_cast<BarButton&> (row.component), row.style);
    }

    panelToggleHitbox.setButtonText ({});
    // Zero alpha hides the button's background and text, while the component stays visible to the
    // mouse and still takes clicks.
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        panelToggleHitbox.setColour (id, juce::Colour (0x00000000));
    panelToggleHitbox.setWantsKeyboardFocus (false);

    // The preset's name reacts on the press, not on the release.
    presetDisplay.setTriggeredOnMouseDown (true);
    presetDisplay.getProperties().set ("isPresetDisplay", true);

    // One flag drives both buttons in opposite senses, so exactly one of the pair starts lit.
    slotAButton.showAsOn = slotAActive;
    slotBButton.showAsOn = ! slotAActive;

    // The button flips its own toggle state before its click callback runs, so the onClick set in
    // sendClicksTo reads the new state: the first click passes true, the second false.
    extraControlsButton.setClickingTogglesState (true);
}

void HeaderBar::sendClicksTo (juce::Button::Listener& listener, Actions actions)
{
    // The hit area is no BarButton: its click is its own action.
    sendButtonClicks (rows(), listening, listener);

    panelToggleHitbox.onClick = std::move (actions.toggleInfoPanel);
    // Both slot menus need the same callback, so each lambda keeps its own copy. Capturing this is
    // sound because the lambdas live in buttons that are members of this object.
    slotAButton.onContextMenu = [this, show = actions.showSlotMenu] (const juce::MouseEvent&)
    { show (korva::state::SlotId::A, slotAButton); };
    slotBButton.onContextMenu = [this, show = actions.showSlotMenu] (const juce::MouseEvent&)
    { show (korva::state::SlotId::B, slotBButton); };
    extraControlsButton.onClick = [this, open = std::move (actions.setExtraControlsOpen)]
    { open (extraControlsButton.getToggleState()); };
}

void HeaderBar::style (BarButton& button, Style s)
{
    // "<", the name and ">" read as one bar, "A" and "B" as a pair, "+" on its own.
    const bool roundLeft = s == Style::barStart || s == Style::pairStart || s == Style::single;
    const bool roundRight = s == Style::barEnd || s == Style::pairEnd || s == Style::single;

    button.drawOutline = false;
    button.hoverBlendsBackground = true;
    button.cornerRadius = s == Style::barMiddle ? 0.0f : 12.0f;
    // Corners are rounded only at the outer ends of a group. "A" rounds on the left and "B" on the
    // right, so they meet at x 420 with straight edges; the preset's name gets neither side.
    button.roundTopLeft = button.roundBottomLeft = roundLeft;
    button.roundTopRight = button.roundBottomRight = roundRight;

    if (s == Style::barStart || s == Style::barMiddle || s == Style::barEnd)
        button.lightText = true;

    if (s == Style::barStart || s == Style::barEnd)
        button.setWantsKeyboardFocus (false);

    if (s == Style::barMiddle)
        button.textJustification = juce::Justification::centred;

    button.repaint();
}

void HeaderBar::resized() { placeRows (rows()); }
} // namespace korva::editor
