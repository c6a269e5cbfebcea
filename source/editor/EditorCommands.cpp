#include "editor/PluginEditor.h"

namespace
{
constexpr juce::uint32 calloutReopenGuard = 220;

const juce::Colour shortcutOnFill { 0xffd368ac };
} // namespace

//==============================================================================
void KorvaAudioProcessorEditor::handleCommandMessage (int commandId)
{
    if (isClosing)
        return;

    switch (commandId)
    {
        case toggleExtraControlsCommand:
        {
            const bool open = ! extraControlsButton.getToggleState();
            extraControlsButton.setToggleState (open, juce::dontSendNotification);
            setExtraControlsOpen (open);
            break;
        }

        case switchSlotCommand:
            processorRef.switchToSlot (processorRef.isSlotAActive() ? KorvaAudioProcessor::SlotId::B
                                                                    : KorvaAudioProcessor::SlotId::A);
            afterSlotSwitch();
            break;

        case toggleBypassCommand:
            if (auto* bypass = processorRef.getParameterTree().getParameter (korva::params::bypassOn))
            {
                bypass->beginChangeGesture();
                bypass->setValueNotifyingHost (bypass->getValue() < 0.5f ? 1.0f : 0.0f);
                bypass->endChangeGesture();
            }
            break;

        case copySlotCommand:
            copyActiveSlotToOther();
            break;

        case presetBrowserCommand:
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (presetCalloutHolder != nullptr)
            {
                dismissPresetCallouts();
                calloutReopenGuardMs = now + calloutReopenGuard;
            }
            else if (calloutReopenGuardMs == 0 || (juce::int32) (now - calloutReopenGuardMs) >= 0)
            {
                showPresetCalloutMenu();
            }
            break;
        }

        case nextPresetCommand:
            buttonClicked (&nextPresetButton);
            break;

        case previousPresetCommand:
            buttonClicked (&previousPresetButton);
            break;

        case toggleTuningPanelCommand:
            toggleTuningPanel();
            break;

        default:
            break;
    }
}

void KorvaAudioProcessorEditor::afterSlotSwitch()
{
    // The switch may not have happened (a failed load of the other slot): show the slot
    // the processor actually has active.
    const int active = processorRef.isSlotAActive() ? 0 : 1;

    showActiveSlot (active);
    refreshSlotNames ((unsigned int) active);
    ensureSlotSnapshot ((unsigned int) currentSlot);
    updatePresetLabel();
}

void KorvaAudioProcessorEditor::copyActiveSlotToOther()
{
    const int active = processorRef.isSlotAActive() ? 0 : 1;
    bool copied = false;

    try
    {
        copied = processorRef.copySlot (active, 1 - active);
    }
    catch (...)
    {
        copied = false;
    }

    // A failed copy changes nothing and so shows nothing: the pulse means "copied".
    if (! copied)
        return;

    const int other = 1 - currentSlot;
    selectStateSlot ((unsigned int) other);
    moveSlotHighlight (other);
}

//==============================================================================
void KorvaAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (isClosing || button == nullptr)
        return;

    if (auto* barButton = dynamic_cast<BarButton*> (button); barButton != nullptr && barButton != &presetDisplay)
        flashHighlightFrame (*barButton, 0.4f);

    if (button == &slotAButton || button == &slotBButton)
    {
        processorRef.switchToSlot (button == &slotAButton ? KorvaAudioProcessor::SlotId::A : KorvaAudioProcessor::SlotId::B);
        afterSlotSwitch();
    }
    else if (button == &previousPresetButton)
    {
        stepPreset (-1);
    }
    else if (button == &nextPresetButton)
    {
        stepPreset (+1);
    }
    else if (button == &presetDisplay)
    {
        handleCommandMessage (presetBrowserCommand);
    }
    else if (button == &manualButton)
    {
        getManualUrl().launchInDefaultBrowser();
    }
    else if (button == &websiteButton)
    {
        getWebsiteUrl().launchInDefaultBrowser();
    }
    else if (button == &shortcutsButton)
    {
        setUiShortcutsEnabled (processorRef, ! processorRef.areUiShortcutsOn());
        updateShortcutsButton();
    }
    else if (button == &limiterModeButton)
    {
        cycleChoiceParameter (processorRef.getParameterTree(), korva::params::limiterButton);
        updateLimiterButton();
    }
    else if (button == &channelModeButton)
    {
        // The click itself toggles "channelMode" through the attachment; restyle after it.
        juce::Component::SafePointer<KorvaAudioProcessorEditor> self (this);
        juce::MessageManager::callAsync ([self]
        {
            if (self != nullptr && ! self->isClosing)
                self->updateChannelModeButton();
        });
    }
}

void KorvaAudioProcessorEditor::stepPreset (int step)
{
    if (! presetListBuilt)
        rebuildPresetList();

    if (presetManager == nullptr || presetList.empty())
        return;

    auto id = slotPresetIds[(size_t) juce::jlimit (0, 1, currentSlot)].trim();
    if (id.isEmpty())
        id = presetList.front().id;

    int index = -1;
    for (size_t i = 0; i < presetList.size(); ++i)
    {
        if (presetList[i].id.equalsIgnoreCase (id))
        {
            index = (int) i;
            break;
        }
    }

    const int n = (int) presetList.size();
    const int from = juce::jmax (index, 0);
    const int to = step > 0 ? (from + 1) % n : (from - 1 + n) % n;

    loadPresetByName (presetList[(size_t) to]);
}

void KorvaAudioProcessorEditor::cycleChoiceParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    float current = 0.0f;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        current = (float) choice->getIndex();
    else
        current = range.convertFrom0to1 (parameter->getValue());

    const int index = juce::jlimit (0, 2, juce::roundToInt (current));
    const int next = index + 1 < 3 ? index + 1 : index - 2;
    const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 ((float) next));

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void KorvaAudioProcessorEditor::updateShortcutsButton()
{
    const bool on = processorRef.areUiShortcutsOn();
    shortcutsButton.setToggleState (on, juce::dontSendNotification);

    const auto colours = on ? std::pair { shortcutOnFill, juce::Colour (0xffffffff) } : headerToggleColours (false, false);
    shortcutsButton.customFillColour = colours.first;
    shortcutsButton.customTextColour = colours.second;
    shortcutsButton.useCustomColours = true;
    shortcutsButton.repaint();
}
