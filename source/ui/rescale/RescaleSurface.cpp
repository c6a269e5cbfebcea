/*
 * Shows content at one of a few fixed scales and offers a button with a menu to change it. A
 * chosen step becomes a pending request: the callback asks for the window size, and the timer then
 * watches whether the window really takes it before the step counts as current and is saved. The
 * content keeps its unscaled size throughout, since a transform does the scaling and the step
 * sizes are computed from it. One timer serves both jobs, running fast while the menu fades and
 * slowly otherwise.
 */
#include "RescaleSurface.h"

#include "ScaleSettingsFile.h"
#include "ui/toolkit/UserFiles.h"

#include <algorithm>
#include <utility>

namespace zovRescale
{
namespace
{
constexpr int slowTickMs = 200;
constexpr int fadeTickMs = 16;
constexpr double fadeMs = 250.0;
constexpr juce::uint32 giveUpAfterMs = 1500;

// The room a window needs around it on its display (frame, menu bar, task bar).
constexpr int displayMarginWidth = 32;
constexpr int displayMarginHeight = 72;

// Size menu, in the content's unscaled units.
constexpr int menuWidth = 80;
constexpr int rowHeight = 32;
constexpr int menuPadding = 4;
constexpr float menuCorner = 12.0f;

// The button sits 8 units in from the right and 6 from the bottom of the design.
constexpr int buttonSize = 28;
constexpr int buttonRightInset = 36;
constexpr int buttonBottomInset = 34;
constexpr int menuGapLeftOfButton = 84;
constexpr int menuGapAboveBottom = 8;

const juce::Colour menuColour { 0xFF383838 };
const juce::Colour rowHoverColour { 0xFF4C4C4C };
const juce::Colour accentColour { 0xFFD366AC };
const juce::Colour selectedTextColour { 0xFFF2F0E9 };
const juce::Colour textColour { 0xFFA0A0A0 };

bool isStep (int value)
{
    return std::find (Surface::steps.begin(), Surface::steps.end(), value) != Surface::steps.end();
}

// Linear and clamped: 125 ms gives 0.5, and a late tick still ends a fade at exactly 1.
float fadeProgress (double elapsedMs)
{
    return (float) juce::jlimit (0.0, 1.0, elapsedMs / fadeMs);
}

juce::String rowName (int step)
{
    return juce::String (step) + "%";
}
} // namespace

//==============================================================================
Surface::ResizeButton::ResizeButton (const zovrin::ui::HiResClock& clockToUse)
    : juce::Button ("Interface size"), clock (clockToUse)
{
    setTooltip ("Interface size");
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    // Two corner brackets with diagonals pointing outwards, in a 24 x 24 box.
    icon.startNewSubPath (4.0f, 10.0f);
    icon.lineTo (4.0f, 4.0f);
    icon.lineTo (10.0f, 4.0f);
    icon.startNewSubPath (4.0f, 4.0f);
    icon.lineTo (10.0f, 10.0f);
    icon.startNewSubPath (20.0f, 14.0f);
    icon.lineTo (20.0f, 20.0f);
    icon.lineTo (14.0f, 20.0f);
    icon.startNewSubPath (20.0f, 20.0f);
    icon.lineTo (14.0f, 14.0f);
}

// Computes the amount from the fade's start values instead of adding to it, so extra calls from
// painting or mouse events do not speed the fade up.
void Surface::ResizeButton::advanceHover()
{
    hoverAmount = fadeFrom + (fadeTo - fadeFrom) * fadeProgress (clock() - fadeStartMs);
}

void Surface::ResizeButton::updateHoverFade()
{
    advanceHover();

    // An open menu counts as hovering, so the button stays bright after the pointer has moved to
    // the menu.
    const float wanted = (menuOpen || isMouseOver (true) || isDown()) ? 1.0f : 0.0f;
    if (wanted != fadeTo)
    {
        // A reversed fade starts from the present amount: leaving at 0.6 fades from 0.6 to 0
        // without a jump.
        fadeFrom = hoverAmount;
        fadeTo = wanted;
        fadeStartMs = clock();
        startTimer (fadeTickMs);
    }
}

void Surface::ResizeButton::timerCallback()
{
    advanceHover();
    repaint();

    if (clock() - fadeStartMs >= fadeMs)
        stopTimer();
}

void Surface::ResizeButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Checked on painting too, so a change of state that only causes a repaint still starts its
    // fade.
    updateHoverFade();

    constexpr float stroke = 1.75f;
    const auto iconBounds = icon.getBounds().expanded (stroke / 2.0f);
    // At the button's 28 units this leaves a 16 x 16 box for the icon. The limits keep the box
    // from turning negative on a smaller button.
    const auto target = juce::Rectangle<float> (6.0f, 6.0f,
                                                juce::jmax (0.0f, (float) getWidth() - 12.0f),
                                                juce::jmax (0.0f, (float) getHeight() - 12.0f));

    g.addTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (iconBounds, target));
    g.setColour (juce::Colours::white.withAlpha (0.72f + 0.28f * hoverAmount));
    g.strokePath (icon, juce::PathStrokeType (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void Surface::ResizeButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    updateHoverFade();
}

void Surface::ResizeButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    updateHoverFade();
}

void Surface::ResizeButton::mouseDown (const juce::MouseEvent& e)
{
    pressedHere = true;
    juce::Button::mouseDown (e);
}

void Surface::ResizeButton::mouseDrag (const juce::MouseEvent& e)
{
    // A press that began elsewhere (the click that closed the menu) must not turn
    // into a press of this button when the pointer moves over it.
    if (pressedHere)
        juce::Button::mouseDrag (e);
}

void Surface::ResizeButton::mouseUp (const juce::MouseEvent& e)
{
    // Read and cleared in one step, so one press allows one release.
    const bool wasPressedHere = std::exchange (pressedHere, false);

    // Without a press that began here, the base class, which could trigger a click, is bypassed
    // and only the hover look is set.
    if (wasPressedHere)
        juce::Button::mouseUp (e);
    else
        setState (isMouseOver() ? buttonOver : buttonNormal);

    updateHoverFade();
}

//==============================================================================
Surface::Row::Row (int stepToShow, const juce::Font& rowFont, const zovrin::ui::MillisecondClock& clockToUse)
    : juce::Button (rowName (stepToShow)), step (stepToShow), clock (clockToUse), font (rowFont)
{
    setWantsKeyboardFocus (false);
}

void Surface::Row::startFade (float target)
{
    // Starts from the amount reached so far, so quick moves in and out of a row do not make it
    // flicker.
    fadeFrom = hoverAmount;
    fadeTo = target;
    fadeStartMs = clock();
    startTimer (fadeTickMs);
}

void Surface::Row::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    startFade (1.0f);
}

void Surface::Row::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    startFade (0.0f);
}

void Surface::Row::timerCallback()
{
    const float t = juce::jmin (1.0f, (float) (clock() - fadeStartMs) / (float) fadeMs);
    hoverAmount = fadeFrom + (fadeTo - fadeFrom) * t;
    repaint();

    if (t >= 1.0f)
        stopTimer();
}

void Surface::Row::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();

    if (hoverAmount > 0.0f)
    {
        juce::Path background;
        // Only the outer corners are rounded: the top ones on the first row, the bottom ones on
        // the last. A single row gets all four.
        background.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                        menuCorner, menuCorner, isFirst, isFirst, isLast, isLast);
        g.setColour (rowHoverColour.withAlpha ((juce::uint8) juce::roundToInt (hoverAmount * 255.0f)));
        g.fillPath (background);
    }

    if (selected)
    {
        g.setColour (accentColour);
        // In a row 32 high the 16-high marker starts at y = 8, which centres it.
        g.fillRoundedRectangle (10.0f, (bounds.getHeight() - 16.0f) / 2.0f, 2.0f, 16.0f, 1.0f);
    }

    g.setColour (selected ? selectedTextColour : textColour);
    g.setFont (font);
    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
void Surface::Menu::paint (juce::Graphics& g)
{
    g.setColour (menuColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), menuCorner);
}

//==============================================================================
Surface::MenuBox::MenuBox (Surface& owner, juce::Component& menuToShow, juce::Rectangle<int> areaToPointTo,
                           juce::Component* parent)
    : juce::CallOutBox (menuToShow, areaToPointTo, parent), surface (owner)
{
}

bool Surface::MenuBox::keyPressed (const juce::KeyPress& key)
{
    // Escape takes the surface's fade-out rather than the call-out box's own dismissal. Other keys
    // are reported as not handled.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        surface.closeMenu();
        return true;
    }

    return false;
}

void Surface::MenuBox::inputAttemptWhenModal()
{
    // A click outside the modal box arrives here and starts the same fade-out.
    surface.closeMenu();
}

//==============================================================================
Surface::Surface (std::unique_ptr<juce::Component> contentToShow, juce::String key, juce::Font rowFont,
                  ResizeCallback callback)
    : content (std::move (contentToShow)),
      settingsKey (std::move (key)),
      font (std::move (rowFont)),
      resizeCallback (std::move (callback))
{
    jassert (content != nullptr);

    addAndMakeVisible (*content);
    content->setBounds (0, 0, content->getWidth(), content->getHeight());
    // The reference for noticing that the content has changed its own size. Scaling works by
    // transform and does not alter these numbers.
    baseWidth = content->getWidth();
    baseHeight = content->getHeight();
    // Registered after the content has been positioned, so that first move does not reach
    // componentMovedOrResized.
    content->addComponentListener (this);

    addAndMakeVisible (resizeButton);
    resizeButton.setWantsKeyboardFocus (false);
    resizeButton.onClick = [this]
    { showMenu(); };

    readStoredPercent();
    startTimer (slowTickMs);
}

Surface::~Surface()
{
    stopTimer();
    // The box is a child of the content and uses this object's look and feel, so it is taken down
    // while both still exist.
    closeMenuNow();
    content->removeComponentListener (this);
    menuBox.reset();
    menu.reset();
}

void Surface::readStoredPercent()
{
    // A file that cannot be read as a small plain settings document counts as none, and
    // is left as it is until a step is chosen.
    const int stored = readScaleSettingsFile (makeSettingsOptions().getDefaultFile()).value_or (100);
    // A stored 150 is kept if it is one of the steps, while a value such as 120 falls back to 100.
    storedPercent = isStep (stored) ? stored : 100;
}

void Surface::writeStoredPercent (int percent) const
{
    // Saved at once, and only when the value changed: nothing keeps the file open. A
    // failed write is not reported; the step then simply is not remembered.
    const auto file = makeSettingsOptions().getDefaultFile();

    if (readScaleSettingsFile (file) != percent)
        writeScaleSettingsFile (file, percent);
}

juce::PropertiesFile::Options Surface::makeSettingsOptions() const
{
    // Beside the other per-user files, not in a visible folder directly in HOME.
    return zovrin::ui::userFileOptions (settingsKey, "settings");
}

juce::Rectangle<int> Surface::getStepSize (int step) const
{
    // Integer division rounds down: a width of 333 at 75 gives 249. Requests and detection both
    // use this method, so their sizes agree.
    return { content->getWidth() * step / 100, content->getHeight() * step / 100 };
}

//==============================================================================
void Surface::applyScalePercent (int request, bool persist)
{
    // 75 is the floor and is used without asking whether it fits. A request for 200 on a display
    // with room for 150 passes 100 and 150, fails at 200 and ends at 150.
    int step = 75;

    if (isStep (request))
    {
        // Each larger step that fits is taken; one that does not fit leaves the step where it was.
        for (const int candidate : { 100, 150, 200 })
            if (candidate <= request && scaleFitsDisplay (candidate))
                step = candidate;
    }
    else
    {
        // A request that is not a step is treated as a wish for 100.
        step = scaleFitsDisplay (100) ? 100 : 75;
    }

    // Recorded before the callback, which may resize this surface before it returns. currentStep
    // stays as it is until updateScale has seen the new size.
    pendingStep = step;
    persistPending = persist;
    pendingConfirmed = false;
    requestTimeMs = millisecondClock();

    jassert (resizeCallback != nullptr);
    const auto size = getStepSize (step);
    resizeCallback (size.getWidth(), size.getHeight());
}

bool Surface::hasNativeWindowOnDesktop() const
{
    // isOnDesktop is true only for the component that owns the native window, usually an outer
    // parent, so the whole chain is searched.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (c->isOnDesktop())
            return true;

    return false;
}

bool Surface::scaleFitsDisplay (int step) const
{
    if (displayFitOverride != nullptr)
        return displayFitOverride (step);

    // Without a window on screen there is nothing to measure, so every step passes. updateScale
    // repeats the check once the surface is showing.
    if (! isShowing() || ! hasNativeWindowOnDesktop())
        return true;

    const auto screenBounds = getScreenBounds();
    if (screenBounds.isEmpty())
        return true;

    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    if (displays.isEmpty())
        return true;

    // The display that shows most of the surface; on a tie the later one.
    const juce::Displays::Display* best = nullptr;
    // Starting below zero lets even a display without any overlap be taken, so best is set after
    // the loop.
    long long bestOverlap = -1;
    for (auto& display : displays)
    {
        const auto overlap = display.totalArea.getIntersection (screenBounds);
        const auto area = (long long) overlap.getWidth() * overlap.getHeight();
        if (area >= bestOverlap)
        {
            bestOverlap = area;
            best = &display;
        }
    }

    const double roomWidth = juce::jmax (0, best->userArea.getWidth() - displayMarginWidth);
    const double roomHeight = juce::jmax (0, best->userArea.getHeight() - displayMarginHeight);

    // A host that scales the window (a transform on an outer component) makes it larger on screen.
    const double screenFactor = getWidth() < 1 ? 1.0 : (double) screenBounds.getWidth() / (double) getWidth();

    // Multiplying the room by 100 avoids rounding. A user area of 1920 x 1080 leaves 1888 x 1008:
    // content of 800 x 600 fits at 150 (1200 x 900), but not at 200, where it needs a height of
    // 1200.
    return roomWidth * 100.0 >= (double) (content->getWidth() * step) * screenFactor
           && roomHeight * 100.0 >= (double) (content->getHeight() * step) * screenFactor;
}

int Surface::detectCurrentStep() const
{
    auto* wrapper = getParentComponent();
    auto* holder = wrapper != nullptr ? wrapper->getParentComponent() : nullptr;

    // A result of 0 means that no step can be recognised.
    if (holder == nullptr || ! hasNativeWindowOnDesktop())
        return 0;

    // A wrapper that is not a plugin editor is judged by its own size alone.
    juce::Rectangle<float> seen = wrapper->getLocalBounds().toFloat();

    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (wrapper))
    {
        auto holderArea = holder->getLocalBounds();

        // The Standalone shows a bar ("Audio input is muted ...") above the editor, which
        // makes its holder taller than the editor: only the area below it counts there.
        if (editor->processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
            holderArea.setTop (juce::jlimit (0, holderArea.getBottom(), wrapper->getBoundsInParent().getY()));

        // Converts the holder's area into the wrapper's units, which takes out any transform
        // between the two.
        seen = wrapper->getLocalArea (holder, holderArea.toFloat());
    }

    // Compared unrounded: under a host's transform the holder's size in the wrapper's units
    // is fractional, and 1.4 units off is more than a pixel.
    const auto withinOnePixel = [] (float seenSize, int expectedSize)
    {
        return std::abs (seenSize - (float) expectedSize) <= 1.0f;
    };

    for (const int step : steps)
    {
        // Both the visible area and the wrapper itself must match. For content of 1000 x 600, step
        // 150 needs a wrapper of exactly 1500 x 900, while a seen area of 1500.6 x 899.5 is close
        // enough.
        const auto expected = getStepSize (step);
        if (withinOnePixel (seen.getWidth(), expected.getWidth()) && withinOnePixel (seen.getHeight(), expected.getHeight())
            && wrapper->getWidth() == expected.getWidth() && wrapper->getHeight() == expected.getHeight())
            return step;
    }

    return 0;
}

//==============================================================================
void Surface::timerCallback()
{
    // Runs even when the surface is hidden, because that is when an open menu has to be dropped.
    // The scale check needs a visible window.
    updateMenuFade();

    if (isShowing() && hasNativeWindowOnDesktop())
        updateScale();
}

void Surface::updateMenuFade()
{
    // A hidden surface needs no fade, so its menu is removed at once.
    if (menuBoxRef != nullptr && ! isShowing())
    {
        closeMenuNow();
        startTimer (slowTickMs);
    }

    if (menuBoxRef != nullptr && (menuState == Opening || menuState == Closing))
    {
        const float t = fadeProgress (clock() - menuFadeStartMs);
        menuBox->setAlpha (menuFadeFrom + (menuFadeTo - menuFadeFrom) * t);

        // A finished fade-out destroys the box and a finished fade-in marks the menu as open.
        // Either way the timer returns to its slow pace.
        if (t >= 1.0f)
        {
            if (menuState == Closing)
                closeMenuNow();
            else
                menuState = Open;

            startTimer (slowTickMs);
        }
    }

    // Only the box leaving the modal stack closes the menu; another modal component shown
    // over it leaves it open beneath.
    if (menuBoxRef != nullptr && menuState == Open && ! menuBox->isCurrentlyModal (false))
        closeMenu();
}

void Surface::updateScale()
{
    const int seen = detectCurrentStep();

    if (pendingStep != 0)
    {
        if (seen == pendingStep)
        {
            // Counted as shown only on the second matching check in a row.
            if (! pendingConfirmed)
            {
                pendingConfirmed = true;
                return;
            }

            // Both follow the size actually seen. The settings file is written only if the request
            // asked for it, so an automatic change does not replace the saved choice.
            currentStep = storedPercent = seen;
            pendingStep = 0;

            if (persistPending)
                writeStoredPercent (currentStep);

            persistPending = false;
        }
        else
        {
            pendingConfirmed = false;

            // Until the time limit the window may still be on its way to the new size, so nothing
            // else is decided on this tick.
            if (millisecondClock() - requestTimeMs < giveUpAfterMs)
                return;

            // The host did not give the window that size: drop the request and ask
            // for the last size seen again.
            pendingStep = 0;
            persistPending = false;

            if (seen != 0)
                currentStep = seen;

            // This goes directly to the callback and leaves no pending request, so a host that
            // refuses again is not asked in a loop. If no size was ever recognised there is
            // nothing to go back to.
            if (currentStep != 0)
            {
                const auto size = getStepSize (currentStep);
                resizeCallback (size.getWidth(), size.getHeight());
            }
        }
    }
    else if (seen != 0)
    {
        // With no request running, a recognised size that the host set by itself is adopted.
        currentStep = seen;
    }

    // Steps down when the window no longer has room, for example from 200 to 150 after a move to a
    // smaller display. The flag limits this to one attempt until the current step fits again;
    // otherwise a host that keeps the old size would be asked over and over.
    if (currentStep > 75 && ! scaleFitsDisplay (currentStep) && ! downscaled)
    {
        downscaled = true;
        closeMenu();
        applyScalePercent (currentStep, false);
    }
    else if (currentStep != 0 && scaleFitsDisplay (currentStep))
    {
        downscaled = false;
    }
}

//==============================================================================
void Surface::resized()
{
    // Guards the divisions below against an empty content.
    if (content->getWidth() < 1 || content->getHeight() < 1)
        return;

    // The smaller ratio keeps the proportions and shows the whole content: 800 x 600 in an area of
    // 1200 x 800 is scaled by 1.33, not 1.5.
    const float scale = juce::jmin ((float) getWidth() / (float) content->getWidth(),
                                    (float) getHeight() / (float) content->getHeight());
    const auto transform = juce::AffineTransform::scale (scale);

    content->setTransform (transform);
    // The button is a sibling of the content, not a child, so it needs the same transform for its
    // bounds to be in design units.
    resizeButton.setTransform (transform);
    resizeButton.setBounds (content->getWidth() - buttonRightInset, content->getHeight() - buttonBottomInset,
                            buttonSize, buttonSize);
}

void Surface::placeMenuBox()
{
    // For content of 800 x 600 the button is at x = 764, so the menu starts at 680 and ends 4
    // units left of it. A box 136 high is placed at y = 456.
    const juce::Rectangle<int> wanted (resizeButton.getX() - menuGapLeftOfButton,
                                       content->getHeight() - menuBox->getHeight() - menuGapAboveBottom,
                                       menuWidth, menuBox->getHeight());

    // setBounds leads back here through componentMovedOrResized. The comparison ends that
    // recursion, as the second pass finds the bounds already right.
    if (menuBox->getBounds() != wanted)
        menuBox->setBounds (wanted);
}

void Surface::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Puts the box back whenever something else, such as the call-out box's own positioning, has
    // moved it.
    if (menuBox != nullptr && &component == menuBox.get())
    {
        placeMenuBox();
        return;
    }

    if (&component == content.get() && wasResized
        && (content->getWidth() != baseWidth || content->getHeight() != baseHeight))
    {
        baseWidth = content->getWidth();
        baseHeight = content->getHeight();
        // The menu was placed, and its rows chosen, for the old content size.
        closeMenuNow();
        startTimer (slowTickMs);

        // A request still under way comes first, then the last size seen, then the stored one.
        // Passing persistPending on means that a choice not yet confirmed is still saved later.
        const int request = pendingStep != 0 ? pendingStep : (currentStep != 0 ? currentStep : storedPercent);
        applyScalePercent (request, persistPending);
        // Called directly because the surface's own size may stay the same, and JUCE then sends no
        // resized, although the scale factor has changed.
        resized();
    }
}

//==============================================================================
bool Surface::menuMatches (const juce::Array<int>& fittingSteps) const
{
    // Row names are compared in order, so a different set of fitting steps forces a rebuild.
    if (menuBoxRef == nullptr || menu == nullptr || (int) menu->rows.size() != fittingSteps.size())
        return false;

    for (int i = 0; i < fittingSteps.size(); ++i)
        if (menu->rows[(size_t) i]->getName() != rowName (fittingSteps[i]))
            return false;

    return true;
}

void Surface::buildMenu (const juce::Array<int>& fittingSteps)
{
    const int n = fittingSteps.size();
    menu = std::make_unique<Menu>();
    // Four rows give 4 * 32 + 2 * 4 = 136.
    menu->setSize (menuWidth, rowHeight * n + 2 * menuPadding);

    juce::Component::SafePointer<Surface> weakSurface (this);

    for (int i = 0; i < n; ++i)
    {
        const int step = fittingSteps[i];
        auto row = std::make_unique<Row> (step, font, millisecondClock);
        row->selected = currentStep == step;
        row->isFirst = i == 0;
        row->isLast = i == n - 1;
        row->setEnabled (scaleFitsDisplay (step));
        row->setBounds (0, menuPadding + rowHeight * i, menuWidth, rowHeight);
        row->onClick = [weakSurface, step]
        {
            auto* surface = weakSurface.getComponent();
            // Clicks on a menu that is already fading out are ignored.
            if (surface == nullptr || (surface->menuState != Opening && surface->menuState != Open))
                return;

            surface->closeMenu();

            // Room is checked again at the click, since the window may have moved to another
            // display while the menu was open.
            if (weakSurface != nullptr && surface->scaleFitsDisplay (step))
                surface->applyScalePercent (step, true);
        };
        menu->addAndMakeVisible (*row);
        menu->rows.push_back (std::move (row));
    }

    // The box lives in the content's unscaled coordinates, so it scales with the design.
    // Arrow and border go to 0 before the look changes, so that the box shrinks to the menu.
    menuBox = std::make_unique<MenuBox> (*this, *menu, resizeButton.getBounds(), content.get());
    menuBoxRef = menuBox.get();
    menuBox->setArrowSize (0.0f);
    menuBox->setLookAndFeel (&menuLook);
    menuBox->updatePosition (resizeButton.getBounds(), content->getLocalBounds());
    // The box is listened to only after its first positioning. The explicit placement that follows
    // sets the final bounds.
    menuBox->addComponentListener (this);
    placeMenuBox();
    // showMenu fades from the present alpha, so a new box has to start invisible.
    menuBox->setAlpha (0.0f);
}

void Surface::showMenu()
{
    // A second call while the menu is showing closes it, which makes the button a toggle.
    if (menuState == Opening || menuState == Open)
    {
        closeMenu();
        return;
    }

    // While a size request is unconfirmed, currentStep may still name the old size, so the menu
    // stays shut.
    if (pendingStep != 0)
        return;

    // Nothing opens over another modal component. The menu's own box does not count, as it can
    // still be modal while it fades out.
    if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != nullptr && modal != menuBox.get())
        return;

    juce::Array<int> fittingSteps;
    for (const int step : steps)
        if (scaleFitsDisplay (step))
            fittingSteps.add (step);

    // The menu has at least one row. If 75 does not fit either, the loop below shows it disabled.
    if (fittingSteps.isEmpty())
        fittingSteps.add (75);

    // A click during the fade-out reopens the same menu.
    if (! menuMatches (fittingSteps))
    {
        closeMenuNow();
        buildMenu (fittingSteps);
    }

    // A reused menu may carry marks from before the last change of step, so they are set again.
    for (auto& row : menu->rows)
    {
        row->selected = currentStep == row->step;
        row->repaint();
        row->setEnabled (scaleFitsDisplay (row->step));
    }

    // Reverses what closeMenu did to a box that is still fading out.
    menuBox->setInterceptsMouseClicks (true, true);
    menuBox->setVisible (true);
    // On a quick reopening the deferred exit from closeMenu may not have run yet, and the box is
    // then still modal.
    if (! menuBox->isCurrentlyModal())
        menuBox->enterModalState (true, nullptr, false);

    menuState = Opening;
    resizeButton.menuOpen = true;
    resizeButton.updateHoverFade();
    resizeButton.repaint();
    // Reopening during a fade-out continues from the alpha reached, so the menu does not blink.
    menuFadeFrom = menuBox->getAlpha();
    menuFadeTo = 1.0f;
    menuFadeStartMs = clock();
    startTimer (fadeTickMs);
}

void Surface::closeMenu()
{
    // A repeated call does not restart a fade-out that is already running.
    if (menuBoxRef == nullptr || menuState == Closed || menuState == Closing)
        return;

    menuState = Closing;
    // Lets clicks pass through the box to what lies beneath while it fades.
    menuBox->setInterceptsMouseClicks (false, false);

    resizeButton.menuOpen = false;
    resizeButton.updateHoverFade();
    resizeButton.repaint();

    menuFadeFrom = menuBox->getAlpha();
    menuFadeTo = 0.0f;
    menuFadeStartMs = clock();
    startTimer (fadeTickMs);

    // The modal state ends in a later message, not inside the event being handled, which may come
    // from the box itself. The weak pointer covers a surface deleted in between, and the state
    // check leaves a reopened menu modal.
    juce::MessageManager::callAsync ([weakSurface = juce::Component::SafePointer<Surface> (this)]
                                     {
        if (auto* surface = weakSurface.getComponent())
            if (surface->menuState == Closing && surface->menuBoxRef != nullptr)
                surface->menuBox->exitModalState (0); });
}

void Surface::closeMenuNow()
{
    if (menuBoxRef != nullptr)
    {
        // Unhooked first, so that the steps below send no move or resize back to this surface.
        menuBox->removeComponentListener (this);
        menuBox->setLookAndFeel (nullptr);
        menuBox->exitModalState (0);
        menuBox->setVisible (false);
    }

    menuBoxRef = nullptr;
    // The box holds the menu as its child, so the box goes first.
    menuBox.reset();
    menu.reset();

    // Reached without a menu too, with the same closed state as the result. The surface's timer is
    // not touched here: callers that keep running restart it at the pace they need.
    menuState = Closed;
    resizeButton.menuOpen = false;
    resizeButton.updateHoverFade();
    resizeButton.repaint();
}

} // namespace zovRescale
