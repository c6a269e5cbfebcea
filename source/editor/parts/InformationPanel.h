#pragma once

#include "editor/parts/PartTable.h"
#include "editor/parts/Registrations.h"
#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/Overlays.h"

#include <array>

/** The information panel, opened from the logo: the manual, the web site and the
    keyboard-shortcut switch. It starts hidden. */
namespace korva::editor
{
class InformationPanel : public InfoPanel
{
public:
    InformationPanel();

    /** Sends every button's clicks to the listener; once, when the editor it reaches is
        whole. */
    void sendClicksTo (juce::Button::Listener& listener);

    void resized() override;

    BarButton manualButton, websiteButton, shortcutsButton;

private:
    enum class Style
    {
        filledLink // a filled button with the accent hover
    };

    using Row = ControlRow<Style>;
    std::array<Row, 3> rows();

    ButtonListeners listening;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InformationPanel)
};
} // namespace korva::editor
