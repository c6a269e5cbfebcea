#include "editor/PluginEditor.h"

#include "editor/presets/MenuCallOutBox.h"
#include "ui/toolkit/Typefaces.h"

#include <BinaryData.h>

#include <cmath>

namespace ids = korva::params;

namespace
{
constexpr const char* productName = "KORVA";

juce::Image loadEmbeddedImage (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

template <typename Setter, typename Getter, typename Value>
void setIfDifferent (Getter get, Setter set, Value value)
{
    if (get() != value)
        set (value);
}

//==============================================================================
// Control set-up and bindings.

void setUpKnob (InteractiveSlider& knob, const juce::String& knobType, float valueTextHeight)
{
    knob.setWantsKeyboardFocus (false);
    setIfDifferent ([&]
                    { return knob.getSliderStyle(); },
                    [&] (auto s)
                    { knob.setSliderStyle (s); },
                    juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.getProperties().set ("knob_type", knobType);
    knob.valueTextHeight = valueTextHeight;
    knob.repaint();
}

void setUpMainKnob (juce::Component& editor, InteractiveSlider& knob)
{
    editor.addAndMakeVisible (knob);
    setUpKnob (knob, "od", 18.0f);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff));
}

void setDoubleClickToDefault (juce::AudioProcessorValueTreeState& state, juce::Slider& slider, const juce::String& id)
{
    double value = slider.getValue();

    if (auto* parameter = state.getParameter (id))
        value = parameter->convertFrom0to1 (parameter->getDefaultValue());

    slider.setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);
}

void setUpTuningLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    const auto font = makeMontserratFont (16.0f);
    if (label.getFont() != font)
        label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
}

float finiteOr (float value, float fallback) { return std::isfinite (value) ? value : fallback; }

juce::String tuningValueText (double value) { return juce::String (value, 2) + "x"; }

void styleFilledButton (BarButton& button)
{
    button.drawOutline = false;
    button.lightText = false;
    button.filledStyle = true;
    button.contrastText = true;
    button.repaint();
}
} // namespace

//==============================================================================
KorvaAudioProcessorEditor::KorvaAudioProcessorEditor (KorvaAudioProcessor& p)
    : zovAaxAutomation::Editor (p),
      processorRef (p),
      presetManager (p.getPresetManager()),
      presetDisplay ("Default", makeMontserratFont (17.0f)),
      previousPresetButton ("<", makeMontserratFont (18.0f)),
      nextPresetButton (">", makeMontserratFont (18.0f)),
      slotAButton ("A", makeMontserratFont (18.0f)),
      slotBButton ("B", makeMontserratFont (18.0f)),
      extraControlsButton ("+", makeMontserratFont (23.0f)),
      channelModeButton ("STEREO", makeMontserratFont (15.0f)),
      limiterModeButton ("SAFE", makeMontserratFont (15.0f)),
      polarityButton ("PH 0", makeMontserratFont (15.0f)),
      filterPlacementButton ("FILTERS: POST", makeMontserratFont (15.0f)),
      calloutLookAndFeel (getSharedCalloutLookAndFeel()),
      manualButton ("MANUAL", makeMontserratFont (15.0f)),
      websiteButton ("WEBSITE", makeMontserratFont (15.0f)),
      shortcutsButton ("SHORTCUTS", makeMontserratFont (15.0f))
{
    panelToggleHitbox.setName ("zovrinPanelToggleHitbox");

    zovUiShortcuts::readShortcutPreference (processorRef.getUiShortcutsSwitch(), productName); // step 2
    joinShortcutSubscription();                                                                // step 3

    auto& state = processorRef.getParameterTree();
    zovAaxAutomation::tagAutomationParameter (limiterModeButton, state, ids::limiterButton); // step 4
    zovAaxAutomation::tagAutomationParameter (phaseDelayControl, state, ids::msDelayForPhase);

    setLookAndFeel (&braxLookAndFeel); // step 5
    preloadEmbeddedTypefaces();

    lookUpParameters();                    // step 6
    seedSwitchStates();                    // step 7
    processorRef.addChangeListener (this); // step 8
    processorRef.resetTuningValues();      // step 9

    setWantsKeyboardFocus (true); // step 10
    setMouseClickGrabsKeyboardFocus (true);
    keyListener = std::make_unique<korva::commands::InfoKeyListener> (
        *this,
        [this]
        {
            korva::commands::KeyContext context;
            context.shortcutsEnabled = processorRef.areUiShortcutsOn();
            context.openDialogCount = openDialogCount;
            return context;
        },
        [this] (int command)
        { handleCommandMessage (command); });
    addKeyListener (keyListener.get());

    buildImagesAndPedal();  // steps 11 to 17
    buildPanelsAndHitbox(); // steps 18 to 20
    buildExtraControls();   // steps 21 to 25
    buildSmallKnobs();      // step 26
    buildTuningKnobs();     // steps 27 to 29
    buildHeader();          // steps 30 to 32
    buildOverlays();        // step 33
    wireDialogsAndPresets();
    finishConstruction(); // step 34
}

void KorvaAudioProcessorEditor::joinShortcutSubscription()
{
    // The Standalone joins no list (the call leaves the entry empty there).
    zovUiShortcuts::addShortcutSubscription (shortcutSubscription, processorRef.getUiShortcutsSwitch(), productName,
                                             processorRef.wrapperType, [this]
                                             { updateShortcutsButton(); });
}

void KorvaAudioProcessorEditor::lookUpParameters()
{
    auto& state = processorRef.getParameterTree();

    bypassParameter = state.getParameter (ids::bypassOn);
    filterParameter = state.getParameter (ids::filterButton);
    polarityParameter = state.getParameter (ids::wetPolarity);
    channelModeParameter = state.getParameter (ids::channelMode);
    limiterParameter = state.getParameter (ids::limiterButton);
    limiterChoice = dynamic_cast<juce::AudioParameterChoice*> (limiterParameter);
}

void KorvaAudioProcessorEditor::seedSwitchStates()
{
    // Each seed is the opposite of what the first synchronisation reads, so that it
    // applies every dependent visual once.
    const auto seed = [] (const juce::RangedAudioParameter* parameter)
    { return parameter == nullptr || parameter->getValue() <= 0.5f; };

    lastBypassOn = seed (bypassParameter);
    lastFilterPost = seed (filterParameter);
    lastPolarityInverted = seed (polarityParameter);
    lastDualMono = seed (channelModeParameter);
}

void KorvaAudioProcessorEditor::buildImagesAndPedal()
{
    auto& state = processorRef.getParameterTree();

    backgroundImage = loadEmbeddedImage (BinaryData::PEDALS_BG_png, BinaryData::PEDALS_BG_pngSize);
    ledImage = loadEmbeddedImage (BinaryData::ZBT_PEDALS_OD_LED_png, BinaryData::ZBT_PEDALS_OD_LED_pngSize);
    toggleImage = loadEmbeddedImage (BinaryData::TBV_PEDALS_OD_TOGGLE_png, BinaryData::TBV_PEDALS_OD_TOGGLE_pngSize);
    switchImage = loadEmbeddedImage (BinaryData::TBV_PEDALS_OD_SWITCH_png, BinaryData::TBV_PEDALS_OD_SWITCH_pngSize);

    const std::array<std::pair<InteractiveSlider*, const char*>, 4> mainKnobs {
        { { &driveKnob, ids::korvaDrive }, { &levelKnob, ids::korvaLevel }, { &toneKnob, ids::korvaTone }, { &biteKnob, ids::korvaBite } }
    };

    for (size_t i = 0; i < mainKnobs.size(); ++i)
    {
        auto& [knob, id] = mainKnobs[i];
        setUpMainKnob (*this, *knob);
        parameterAttachments.sliders[i] = std::make_unique<ParameterAttachments::SliderAttachment> (state, id, *knob);
        zovAaxAutomation::tagAutomationParameter (*knob, state, id);
        setDoubleClickToDefault (state, *knob, id);
    }

    const std::array<std::pair<IOVerticalSlider*, const char*>, 2> faders {
        { { &inputSlider, ids::inputGain }, { &outputSlider, ids::outputGain } }
    };

    for (size_t i = 0; i < faders.size(); ++i)
    {
        auto& [fader, id] = faders[i];
        addAndMakeVisible (*fader);
        fader->thumbSize = 16;
        fader->repaint();
        parameterAttachments.sliders[4 + i] = std::make_unique<ParameterAttachments::SliderAttachment> (state, id, *fader);
        zovAaxAutomation::tagAutomationParameter (*fader, state, id);
    }

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);
    inputMeter.setLevelSource ([this]
                               { return processorRef.getInputMeterLevel(); },
                               [this]
                               { return metersActive; });
    outputMeter.setLevelSource ([this]
                                { return processorRef.getOutputMeterLevel(); },
                                [this]
                                { return metersActive; });

    addAndMakeVisible (ledDisplay);
    ledDisplay.setImage (ledImage);
    ledDisplay.setInterceptsMouseClicks (false, false);
    ledDisplay.setVisible (! isReadingOn (bypassParameter));

    addAndMakeVisible (bypassSwitch);
    bypassSwitch.imageOn = toggleImage;
    bypassSwitch.imageOff = bypassSwitch.imageOn;
    bypassSwitch.drawOnlyWhileDown = true;
    parameterAttachments.buttons[0] = std::make_unique<ParameterAttachments::ButtonAttachment> (state, ids::bypassOn, bypassSwitch);
    zovAaxAutomation::tagAutomationParameter (bypassSwitch, state, ids::bypassOn);

    addAndMakeVisible (modeSwitch);
    modeSwitch.imageOn = {};
    modeSwitch.imageOff = switchImage;
    modeSwitch.noImageFallback = true;
    parameterAttachments.buttons[1] = std::make_unique<ParameterAttachments::ButtonAttachment> (state, ids::korvaMode, modeSwitch);
    zovAaxAutomation::tagAutomationParameter (modeSwitch, state, ids::korvaMode);
}

void KorvaAudioProcessorEditor::buildPanelsAndHitbox()
{
    for (auto* panel : { &extraControlsPanel, &tuningPanel, &infoPanel })
    {
        addAndMakeVisible (*panel);
        panel->setOpaque (false);
        panel->setVisible (false);
    }

    addAndMakeVisible (panelToggleHitbox);
    panelToggleHitbox.setButtonText ({});
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        panelToggleHitbox.setColour (id, juce::Colour (0x00000000));
    panelToggleHitbox.setWantsKeyboardFocus (false);
    hitboxLookAndFeel = std::make_unique<ZovrinHitboxLNF>();
    panelToggleHitbox.setLookAndFeel (hitboxLookAndFeel.get());
    panelToggleHitbox.onClick = [this]
    { toggleInfoPanel(); };

    for (auto* button : { &manualButton, &websiteButton, &shortcutsButton })
    {
        infoPanel.addAndMakeVisible (*button);
        button->addListener (this);
        button->drawOutline = false;
        button->lightText = false;
        button->filledStyle = true;
        button->accentHover = true;
        button->contrastText = true;
        button->repaint();
    }

    shortcutsButton.getProperties().set ("role", "shortcut");
    updateShortcutsButton();
}

void KorvaAudioProcessorEditor::buildExtraControls()
{
    auto& state = processorRef.getParameterTree();

    // A filled button on the panel that toggles a two-state parameter, in its place
    // among the button attachments.
    const auto addFilledToggle = [this, &state] (BarButton& button, size_t attachment, const char* id)
    {
        extraControlsPanel.addAndMakeVisible (button);
        button.addListener (this);
        button.setClickingTogglesState (true);
        styleFilledButton (button);
        parameterAttachments.buttons[attachment] = std::make_unique<ParameterAttachments::ButtonAttachment> (state, id, button);
        zovAaxAutomation::tagAutomationParameter (button, state, id);
    };

    extraControlsPanel.addAndMakeVisible (channelModeButton);
    channelModeButton.addListener (this);
    channelModeButton.setClickingTogglesState (true);
    channelModeButton.drawOutline = false;
    channelModeButton.lightText = false;
    channelModeButton.filledStyle = true;
    channelModeButton.textJustification = juce::Justification::centred;
    channelModeButton.cornerRadius = 12.0f;
    channelModeButton.roundTopLeft = channelModeButton.roundTopRight = true;
    channelModeButton.roundBottomLeft = channelModeButton.roundBottomRight = true;
    channelModeButton.hoverRing = false;
    channelModeButton.repaint();
    parameterAttachments.buttons[4] = std::make_unique<ParameterAttachments::ButtonAttachment> (state, ids::channelMode, channelModeButton);
    zovAaxAutomation::tagAutomationParameter (channelModeButton, state, ids::channelMode);

    extraControlsPanel.addAndMakeVisible (limiterModeButton);
    limiterModeButton.addListener (this);
    styleFilledButton (limiterModeButton);

    addFilledToggle (polarityButton, 2, ids::wetPolarity);

    extraControlsPanel.addAndMakeVisible (phaseDelayControl);
    const auto delayParameter = [this]
    { return processorRef.getParameterTree().getParameter (ids::msDelayForPhase); };
    phaseDelayControl.getValueMs = [delayParameter]
    {
        auto* parameter = delayParameter();
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
    };
    phaseDelayControl.setValueMs = [delayParameter] (float ms)
    {
        if (auto* parameter = delayParameter())
        {
            const auto plain = juce::jlimit (0.0f, 6.0f, ms);
            parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (plain)));
        }
    };
    phaseDelayControl.beginGesture = [delayParameter]
    {
        if (auto* parameter = delayParameter())
            parameter->beginChangeGesture();
    };
    phaseDelayControl.endGesture = [delayParameter]
    {
        if (auto* parameter = delayParameter())
            parameter->endChangeGesture();
    };
    // Shows the parameter at once: the control's first tick reads it (quantised) without
    // writing anything back.
    phaseDelayControl.tick (panelClock());
    phaseDelayControl.repaint();

    addFilledToggle (filterPlacementButton, 3, ids::filterButton);
}

void KorvaAudioProcessorEditor::buildSmallKnobs()
{
    auto& state = processorRef.getParameterTree();

    struct SmallKnob
    {
        InteractiveSlider& knob;
        const char* id;
        const char* suffix;
        SmallKnobTextOverlay& popup;
        const char* popupName;
        bool percentMode;
        size_t attachmentIndex;
    };

    // hpf, mix, lpf; the attachments are stored in the order hpf, lpf, mix.
    const std::array<SmallKnob, 3> knobs { {
        { hpfKnob, ids::hpfHz, "Hz", hpfValuePopup, "hpf", false, 6 },
        { mixKnob, ids::globalMix, "%", mixValuePopup, "mix", true, 8 },
        { lpfKnob, ids::lpfHz, "Hz", lpfValuePopup, "lpf", false, 7 },
    } };

    for (const auto& k : knobs)
    {
        setUpKnob (k.knob, "white", 16.0f);
        k.knob.setLookAndFeel (&getWhiteSmallKnobLookAndFeel());
        k.knob.setTextValueSuffix (k.suffix);
        k.knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff000000));
        parameterAttachments.sliders[k.attachmentIndex] = std::make_unique<ParameterAttachments::SliderAttachment> (state, k.id, k.knob);
        zovAaxAutomation::tagAutomationParameter (k.knob, state, k.id);
        setDoubleClickToDefault (state, k.knob, k.id);

        extraControlsPanel.addAndMakeVisible (k.knob);
        extraControlsPanel.addAndMakeVisible (k.popup);
        k.popup.setName (k.popupName);
        k.popup.knobName = k.popupName;
        k.popup.percentMode = k.percentMode;
        k.popup.attachedKnob = &k.knob;
        k.popup.repaint();
    }
}

void KorvaAudioProcessorEditor::buildTuningKnobs()
{
    struct TuningKnob
    {
        InteractiveSlider& knob;
        double minimum;
        float value;
        float defaultValue;
        std::function<void (float)> store;
    };

    const std::array<TuningKnob, 2> knobs { {
        { biteSatKnob, 0.0, processorRef.getBiteDriveFactor(), 2.5f,
          [this] (float v)
          { processorRef.setBiteDriveFactor (juce::jlimit (0.0f, 20.0f, v)); } },
        { driveSatKnob, 0.25, processorRef.getDriveCurveTop(), 7.5f,
          [this] (float v)
          { processorRef.setDriveCurveTop (juce::jlimit (0.25f, 20.0f, v)); } },
    } };

    for (const auto& k : knobs)
    {
        setUpKnob (k.knob, "white", 14.0f);
        k.knob.setLookAndFeel (&getWhiteSmallKnobLookAndFeel());
        k.knob.setRange (k.minimum, 20.0, 0.01);
        k.knob.setValue (juce::jlimit ((float) k.minimum, 20.0f, finiteOr (k.value, k.defaultValue)), juce::dontSendNotification);
        k.knob.setDoubleClickReturnValue (true, k.defaultValue, juce::ModifierKeys::altModifier);
        k.knob.valueTextForced = true;
        k.knob.textFromValueFunction = tuningValueText;
        k.knob.onValueChange = [&knob = k.knob, store = k.store]
        {
            const auto v = (float) knob.getValue();
            if (std::isfinite (v))
                store (v);
        };
        k.knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff000000));
        tuningPanel.addAndMakeVisible (k.knob);
    }

    setUpTuningLabel (biteSatLabel, "bite sat");
    setUpTuningLabel (driveSatLabel, "drive sat");
    tuningPanel.addAndMakeVisible (biteSatLabel);
    tuningPanel.addAndMakeVisible (driveSatLabel);

    // Step 29: the value captions of the small knobs follow their drags.
    const std::array<std::pair<InteractiveSlider*, SmallKnobTextOverlay*>, 3> captions {
        { { &hpfKnob, &hpfValuePopup }, { &mixKnob, &mixValuePopup }, { &lpfKnob, &lpfValuePopup } }
    };

    for (const auto& caption : captions)
    {
        auto* knob = caption.first;
        auto* popup = caption.second;

        knob->onDragStart = [popup]
        {
            popup->overlayState = SmallKnobTextOverlay::touched;
            popup->overlayMix = 1.0f;
            popup->overrideText = popup->getValueText();
            popup->repaint();
        };
        knob->onValueChange = [popup]
        {
            if (popup->overlayState != SmallKnobTextOverlay::touched)
                return;
            popup->overrideText = popup->getValueText();
            popup->repaint();
        };
        knob->onDragEnd = [this, popup]
        {
            if (popup->overlayState != SmallKnobTextOverlay::touched)
                return;
            popup->overlayState = SmallKnobTextOverlay::holding;
            popup->holdStartTime = panelClock();
            popup->overrideText = popup->getValueText();
            popup->overlayMix = 1.0f;
            popup->repaint();
        };
    }
}

void KorvaAudioProcessorEditor::buildHeader()
{
    extraControlsPanel.addAndMakeVisible (versionLabel);
    versionLabel.setText (juce::String ("KORVA v") + korvaPluginVersion, juce::dontSendNotification);
    versionLabel.setFont (makeMontserratBoldFont (16.0f));
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setInterceptsMouseClicks (false, false);

    for (auto* button : { &previousPresetButton, &nextPresetButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->lightText = true;
        button->setWantsKeyboardFocus (false);
    }

    addAndMakeVisible (presetDisplay);
    presetDisplay.addListener (this);
    presetDisplay.textJustification = juce::Justification::centred;
    presetDisplay.lightText = true;
    presetDisplay.setTriggeredOnMouseDown (true);
    presetDisplay.getProperties().set ("isPresetDisplay", true);

    const bool slotAActive = processorRef.isSlotAActive();
    for (auto* button : { &slotAButton, &slotBButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    slotAButton.showAsOn = slotAActive;
    slotBButton.showAsOn = ! slotAActive;
    slotAButton.onContextMenu = [this] (const juce::MouseEvent&)
    { showStateContextMenuForSlot (korva::state::SlotId::A, slotAButton); };
    slotBButton.onContextMenu = [this] (const juce::MouseEvent&)
    { showStateContextMenuForSlot (korva::state::SlotId::B, slotBButton); };

    addAndMakeVisible (extraControlsButton);
    extraControlsButton.addListener (this);
    extraControlsButton.setClickingTogglesState (true);
    extraControlsButton.onClick = [this]
    { setExtraControlsOpen (extraControlsButton.getToggleState()); };

    // "<", the display and ">" read as one bar, "A" and "B" as a pair, "+" on its own.
    for (auto* button : { &previousPresetButton, &nextPresetButton, &presetDisplay, &slotAButton, &slotBButton, &extraControlsButton })
    {
        button->drawOutline = false;
        button->hoverBlendsBackground = true;
        button->cornerRadius = 12.0f;
        button->roundTopLeft = button->roundTopRight = button->roundBottomRight = button->roundBottomLeft = true;
        button->repaint();
    }

    presetDisplay.cornerRadius = 0.0f;
    presetDisplay.roundTopLeft = presetDisplay.roundTopRight = presetDisplay.roundBottomRight = presetDisplay.roundBottomLeft = false;
    presetDisplay.repaint();

    for (auto* left : { &previousPresetButton, &slotAButton })
    {
        left->roundTopRight = left->roundBottomRight = false;
        left->repaint();
    }

    for (auto* right : { &nextPresetButton, &slotBButton })
    {
        right->roundTopLeft = right->roundBottomLeft = false;
        right->repaint();
    }
}

void KorvaAudioProcessorEditor::buildOverlays()
{
    addAndMakeVisible (bypassOverlay);
    bypassOverlay.setInterceptsMouseClicks (false, false);
    bypassOverlay.setWantsKeyboardFocus (true);
    bypassOverlay.fillColour = juce::Colour (0xff000000);
    bypassOverlay.cornerRadius = 0.0f;
    bypassOverlay.setVisible (false);

    addAndMakeVisible (presetFlashOverlay);
    presetFlashOverlay.fillColour = juce::Colour (0xffffffff);
    presetFlashOverlay.cornerRadius = 0.0f;
    presetFlashOverlay.roundedCorners = { false, false, false, false };
    presetFlashOverlay.setVisible (false);

    addAndMakeVisible (highlightOverlay);
    highlightOverlay.setVisible (false);
}

void KorvaAudioProcessorEditor::finishConstruction()
{
    updatePresetLabel();

    const auto layout = processorRef.getBusesLayout();
    lastInputChannels = layout.inputBuses.isEmpty() ? 0 : layout.getMainInputChannels();
    lastOutputChannels = layout.outputBuses.isEmpty() ? 0 : layout.getMainOutputChannels();
    updateChannelModeButton();

    tagComponentsForLookup();
    setSize (editorWidth, editorHeight);
    syncUiFromParameters();

    lastThrottledTickMs = panelClock();
    startTimer (timerIntervalMs);
    timerAligner.start();
    timerCallback();
}

//==============================================================================
KorvaAudioProcessorEditor::~KorvaAudioProcessorEditor()
{
    // A host may destroy the editor on a thread of its own: hold the message thread
    // still for the whole teardown, members and bases included (the lock is released by
    // the editor's first base, which goes last).
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        mm != nullptr && ! mm->isThisTheMessageThread() && ! mm->currentThreadHasLockedMessageManager())
        messageLock = std::make_unique<juce::MessageManagerLock>();

    // Leave the process-wide subscription list under that lock, so that no other editor's
    // SHORTCUTS toggle, which walks the list on the message thread, reaches this one.
    if (shortcutSubscription.enabledFlag != nullptr)
    {
        zovUiShortcuts::removeShortcutSubscription (&shortcutSubscription);
        shortcutSubscription.enabledFlag = nullptr;
        shortcutSubscription.onChanged = nullptr;
    }

    const bool uiAccess = juce::MessageManager::existsAndIsLockedByCurrentThread();
    const bool onMessageThread = uiAccess && juce::MessageManager::getInstance()->isThisTheMessageThread();

    isClosing = true;

    if (uiAccess && infoPanelOpen)
        juce::Desktop::getInstance().removeGlobalMouseListener (&globalMouseCloser);
    infoPanelOpen = false;

    inputMeter.clearLevelSource();
    outputMeter.clearLevelSource();

    if (uiAccess)
    {
        stopTimer();
        timerAligner.stop();
        cancelPendingUpdate();
        panelAnimator.cancelAllAnimations (true);

        extraControlsButton.onClick = nullptr;
        panelToggleHitbox.onClick = nullptr;
        slotAButton.onContextMenu = nullptr;
        slotBButton.onContextMenu = nullptr;
        for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob, &biteSatKnob, &driveSatKnob })
        {
            knob->onDragStart = nullptr;
            knob->onDragEnd = nullptr;
            knob->onValueChange = nullptr;
        }

        // Ends an open host gesture on the delay parameter before its callbacks go.
        phaseDelayControl.releaseCallbacks();

        for (auto* button : { &previousPresetButton, &nextPresetButton, &presetDisplay, &slotAButton, &slotBButton,
                              &extraControlsButton, &manualButton, &websiteButton, &shortcutsButton, &channelModeButton,
                              &limiterModeButton, &polarityButton, &filterPlacementButton })
            button->removeListener (this);

        destroyAttachments();

        dismissPresetCallouts();
        dismissStateContextMenu();

        // A dismissed box deletes itself on a later message, but not when its parent is
        // deleted first: the framework then leaves it to the parent, which does not own it.
        // So every box still hanging from the editor (open, fading out, or left open by
        // the dismissals, which post nothing off the message thread while closing) is
        // closed and let go here, and deletes itself afterwards.
        for (int i = getNumChildComponents(); --i >= 0;)
        {
            if (auto* box = dynamic_cast<juce::CallOutBox*> (getChildComponent (i)))
            {
                korva::presets::closeCalloutNow (box, this);
                removeChildComponent (box);
            }
        }
        presetCalloutHolder = nullptr;
        stateMenuHolder = nullptr;

        if (onMessageThread)
        {
            for (auto* knob : { &driveKnob, &levelKnob, &toneKnob, &biteKnob, &hpfKnob, &mixKnob, &lpfKnob })
                knob->dismissOverlay();

            for (auto* popup : { &hpfValuePopup, &mixValuePopup, &lpfValuePopup })
            {
                popup->overlayState = SmallKnobTextOverlay::idle;
                popup->overlayMix = 0.0f;
                popup->repaint();
            }
        }

        for (auto& host : dialogHosts)
        {
            if (host == nullptr)
                continue;
            host->setLookAndFeel (nullptr);
            if (host->getParentComponent() == this)
                removeChildComponent (host.get());
        }

        while (! dialogHosts.empty())
            dialogHosts.pop_back();

        refreshDialogStack();
    }
    else
    {
        presetCalloutHolder = nullptr;
        stateMenuHolder = nullptr;
        while (! dialogHosts.empty())
            dialogHosts.pop_back();
        topDialogHost = nullptr;
        openDialogCount = 0;
        destroyAttachments();
    }

    processorRef.removeChangeListener (this);

    if (uiAccess)
        removeKeyListener (keyListener.get());
    keyListener.reset();

    if (uiAccess)
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &hpfKnob, &mixKnob, &lpfKnob, &biteSatKnob,
                                                                            &driveSatKnob, &panelToggleHitbox })
            c->setLookAndFeel (nullptr);
        hitboxLookAndFeel.reset();
        setLookAndFeel (nullptr);
    }
}

void KorvaAudioProcessorEditor::destroyAttachments()
{
    for (auto& attachment : parameterAttachments.sliders)
        std::unique_ptr<ParameterAttachments::SliderAttachment> (attachment.release()).reset();

    for (auto& attachment : parameterAttachments.buttons)
        std::unique_ptr<ParameterAttachments::ButtonAttachment> (attachment.release()).reset();
}
