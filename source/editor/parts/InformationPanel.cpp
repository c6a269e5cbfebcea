/*
 * Fills the panel with three identically styled buttons and routes their clicks to one listener.
 * The constructor builds and tags them from the table, while sendClicksTo is a separate, later
 * step, so the buttons do nothing until it has run.
 */
#include "editor/parts/InformationPanel.h"

#include "ui/toolkit/Typefaces.h"

namespace korva::editor
{
std::array<InformationPanel::Row, 3> InformationPanel::rows()
{
    using B = Binding;
    // Coordinates are the panel's own, not the editor's. The rows step by 40 with a height of 32,
    // leaving gaps of 8: the first ends at 184 and the next starts at 192.
    return { {
        { manualButton, "manualButton", nullptr, B::none, { 56, 152, 128, 32 }, Style::filledLink },
        { websiteButton, "websiteButton", nullptr, B::none, { 56, 192, 128, 32 }, Style::filledLink },
        { shortcutsButton, "shortcutsButton", nullptr, B::none, { 56, 232, 128, 32 }, Style::filledLink },
    } };
}

InformationPanel::InformationPanel()
    : manualButton ("MANUAL", makeMontserratFont (15.0f)),
      websiteButton ("WEBSITE", makeMontserratFont (15.0f)),
      shortcutsButton ("SHORTCUTS", makeMontserratFont (15.0f))
{
    setComponentID ("infoPanel");
    setOpaque (false);
    // Hides the panel alone. The buttons are made visible below, so showing the panel later brings
    // them up with it.
    setVisible (false);

    const auto table = rows();
    tagRows (table);

    for (const auto& row : table)
    {
        auto& button = static_cast<BarButton&> (row.component);
        addAndMakeVisible (button);
        button.drawOutline = false;
        button.lightText = false;
        button.filledStyle = true;
        button.accentHover = true;
        button.contrastText = true;
        button.repaint();
    }

    // Its colours follow the shortcut switch (the editor restyles it).
    shortcutsButton.getProperties().set ("role", "shortcut");
}

void InformationPanel::sendClicksTo (juce::Button::Listener& listener) { sendButtonClicks (rows(), listening, listener); }

void InformationPanel::resized() { placeRows (rows()); }
} // namespace korva::editor
