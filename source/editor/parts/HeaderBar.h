#pragma once

#include "editor/parts/PartTable.h"
#include "editor/parts/Registrations.h"
#include "state/SlotId.h"
#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/LookAndFeels.h"
#include "ui/toolkit/Overlays.h"

#include <array>
#include <functional>

/** The header: the invisible hit area over the logo, the preset bar ("<", the preset's
    name, ">"), the A/B pair and "+". Its controls are the editor's own children; the
    preset bar and the pair lie in front of the panels, the hit area behind them. */
namespace korva::editor
{
class HeaderBar
{
public:
    /** What the header's controls ask of the editor beyond their button clicks. */
    struct Actions
    {
        std::function<void()> toggleInfoPanel;
        std::function<void (bool open)> setExtraControlsOpen;
        std::function<void (korva::state::SlotId slot, BarButton& anchor)> showSlotMenu;
    };

    /** Builds the controls into the editor. The pair shows the active slot. */
    HeaderBar (juce::Component& editor, bool slotAActive);

    /** Sends every button's clicks to the listener and gives the controls their actions;
        once, when the editor they reach is whole. */
    void sendClicksTo (juce::Button::Listener& listener, Actions actions);

    /** Places the controls in the editor's coordinates. */
    void resized();

    /** "<", the preset's name and ">", in that order. */
    std::array<BarButton*, 3> presetButtons() noexcept { return { &previousPresetButton, &presetDisplay, &nextPresetButton }; }
    /** The slot buttons, A then B. */
    std::array<BarButton*, 2> slotButtons() noexcept { return { &slotAButton, &slotBButton }; }
    /** The preset bar, the pair and "+", in the order they are brought to front. */
    std::array<juce::Component*, 6> frontButtons() noexcept
    {
        return { &previousPresetButton, &nextPresetButton, &presetDisplay, &slotAButton, &slotBButton, &extraControlsButton };
    }

private:
    ZovrinHitboxLNF hitboxLookAndFeel;

public:
    ZovrinPanelToggleHitboxButton panelToggleHitbox;
    BarButton presetDisplay, previousPresetButton, nextPresetButton, slotAButton, slotBButton, extraControlsButton;

private:
    enum class Style
    {
        hitbox,
        barStart,  // "<": rounded on the left
        barMiddle, // the preset's name: square
        barEnd,    // ">": rounded on the right
        pairStart, // "A"
        pairEnd,   // "B"
        single     // "+": rounded all round
    };

    using Row = ControlRow<Style>;
    std::array<Row, 7> rows();
    void style (BarButton&, Style);

    ScopedLookAndFeel hitboxLook { panelToggleHitbox, hitboxLookAndFeel };
    ButtonListeners listening;

    JUCE_DECLARE_NON_COPYABLE (HeaderBar)
};
} // namespace korva::editor
