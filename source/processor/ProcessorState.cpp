#include "processor/PluginProcessor.h"
#include "state/PresetManager.h"
#include "state/SafeInput.h"

// The host's state calls and the slot operations: the processor's side of them is the
// slots' lock around the codec and the slots, plus the two values the processor owns
// itself (the bypass parameter and the keyboard-shortcut switch).

void KorvaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock operationLock (slots.getOperationLock());

    korva::state::HostStateDocument document;
    document.active = slots.getActiveSlot();

    auto* bypass = parameters.getParameter (korva::params::bypassOn);
    document.bypassOn = bypass != nullptr && bypass->getValue() >= 0.5f;
    document.shortcutsOn = (uiShortcutsEnabled.load() & 1) != 0;
    document.slots = slots.recordsForSave();

    hostStateCodec.write (document, destData);
}

void KorvaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Whatever the document holds, no exception may reach the host.
    korva::state::runWithoutExceptions ([&]
                                        {
        if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxStateBytes)
            return;

        const juce::ScopedLock operationLock (slots.getOperationLock());

        const auto document = hostStateCodec.read (data, sizeInBytes);

        if (! document.has_value() || ! slots.restore (document->slots, document->active))
            return;

        // The editor owns bit 1: once it has set the switch, a project does not override it.
        const int shortcuts = document->shortcutsOn ? 1 : 0;
        for (auto current = uiShortcutsEnabled.load(); (current & 2) == 0;)
            if (uiShortcutsEnabled.compare_exchange_weak (current, shortcuts))
                break;

        if (document->bypassOn.has_value())
            if (auto* bypass = parameters.getParameter (korva::params::bypassOn))
                bypass->setValueNotifyingHost (*document->bypassOn ? 1.0f : 0.0f);

        slots.notifyStateChanged();
        announceParameterValuesToLv2Host (Announce::every); });
}

//==============================================================================
void KorvaAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    slots.parameterChanged (parameterID);
}

void KorvaAudioProcessor::handleAsyncUpdate()
{
    // Sent from inside the poller's callback, not posted: a posted change message would be
    // a callback of its own, which a host destroying the processor on its thread could
    // not wait for. The editor only triggers its own update from it.
    if (slots.serviceOnMessageThread())
        sendSynchronousChangeMessage();
}

bool KorvaAudioProcessor::loadPreset (const juce::ValueTree& preset, const juce::String& presetId)
{
    return slots.loadPreset (preset, presetId);
}

bool KorvaAudioProcessor::loadPresetFile (const juce::File& file)
{
    if (presetManager == nullptr)
        return false;

    const auto content = presetManager->readPresetFile (file);
    return content.has_value() && loadPreset (content->state, content->presetId);
}

//==============================================================================
bool KorvaAudioProcessor::isValidSlotBlob (const void* data, size_t size) const { return slots.isValidSnapshot (data, size); }

bool KorvaAudioProcessor::getSlotBlob (SlotId slot, juce::MemoryBlock& out) { return slots.getSnapshot (slot, out); }

bool KorvaAudioProcessor::pasteIntoSlot (SlotId slot, const juce::MemoryBlock& blob, const korva::state::SlotMetadata& metadata)
{
    return slots.paste (slot, blob, metadata);
}

bool KorvaAudioProcessor::resetSlotToDefaults (SlotId slot) { return slots.resetToDefaults (slot); }
