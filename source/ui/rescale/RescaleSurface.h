#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Clock.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zovRescale
{

/*  Shows a fixed-size content component at 75, 100, 150 or 200 per cent.

    The surface owns the content, scales it with a transform and puts a small
    "Interface size" button in its bottom-right corner; the button opens a menu of the
    steps that fit the display. A step is only taken as shown once the host has given
    the window that size on two checks in a row; a step the user chose is then stored in
    a per-user settings file that the next surface reads. When the window moves to a
    display that is too small for the current step, the surface steps down by itself.

    The surface knows nothing of the product: the settings key, the font of the menu rows
    and the way the window is resized come from its owner. Message thread only.
*/
class Surface : public juce::Component,
                public juce::Timer,
                private juce::ComponentListener
{
public:
    using ResizeCallback = std::function<void (int width, int height)>;

    static constexpr std::array<int, 4> steps { 75, 100, 150, 200 };

    enum MenuState
    {
        Closed = 0,
        Opening = 1,
        Open = 2,
        Closing = 3
    };

    /** Look of the menu box: no bubble, no border. */
    class MenuLook : public juce::LookAndFeel_V4
    {
    public:
        void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
        int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
    };

    /** The "Interface size" button: an icon of two corner brackets, with a hover fade. */
    class ResizeButton : public juce::Button,
                         private juce::Timer
    {
    public:
        explicit ResizeButton (const zovrin::ui::HiResClock& clockToUse);

        /** Advances the hover fade and retargets it to the button's current state. */
        void updateHoverFade();

        float getHoverAmount() const noexcept { return hoverAmount; }
        const juce::Path& getIcon() const noexcept { return icon; }

        bool menuOpen = false;

        void paintButton (juce::Graphics&, bool, bool) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        void timerCallback() override;
        void advanceHover();

        const zovrin::ui::HiResClock& clock;
        juce::Path icon;
        bool pressedHere = false;
        float hoverAmount = 0.0f, fadeFrom = 0.0f, fadeTo = 0.0f;
        double fadeStartMs = 0.0;
    };

    /** One step of the size menu, named after it ("150%"). */
    class Row : public juce::Button,
                private juce::Timer
    {
    public:
        Row (int step, const juce::Font& font, const zovrin::ui::MillisecondClock& clockToUse);

        const int step;
        bool selected = false, isFirst = false, isLast = false;
        float hoverAmount = 0.0f;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paintButton (juce::Graphics&, bool, bool) override;

    private:
        void timerCallback() override;
        void startFade (float target);

        const zovrin::ui::MillisecondClock& clock;
        juce::Font font;
        float fadeFrom = 0.0f, fadeTo = 0.0f;
        juce::uint32 fadeStartMs = 0;
    };

    /** The rows of the size menu, in step order. */
    class Menu : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;

        std::vector<std::unique_ptr<Row>> rows;
    };

    /** The call-out that shows the menu; Escape and clicks elsewhere close it with a fade. */
    class MenuBox : public juce::CallOutBox
    {
    public:
        MenuBox (Surface& owner, juce::Component& menu, juce::Rectangle<int> areaToPointTo, juce::Component* parent);

        bool keyPressed (const juce::KeyPress&) override;
        void inputAttemptWhenModal() override;

    private:
        Surface& surface;
    };

    //==============================================================================
    Surface (std::unique_ptr<juce::Component> content, juce::String settingsKey, juce::Font rowFont,
             ResizeCallback resizeCallback);
    ~Surface() override;

    /** Chooses a step for the request, records it as pending and asks the owner for its size. */
    void applyScalePercent (int request, bool persist);

    /** Whether the content at that step fits the display that shows the surface. */
    bool scaleFitsDisplay (int step) const;

    /** The step the host currently shows, or 0. */
    int detectCurrentStep() const;

    void showMenu();
    void closeMenu();
    void closeMenuNow();

    /** Options of the per-user settings file that holds the stored step. */
    juce::PropertiesFile::Options makeSettingsOptions() const;

    /** The pixel size of a step for the current content. */
    juce::Rectangle<int> getStepSize (int step) const;

    void resized() override;
    void timerCallback() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    ResizeButton& getResizeButton() noexcept { return resizeButton; }
    Menu* getMenu() const noexcept { return menu.get(); }
    MenuBox* getMenuBox() const noexcept { return menuBox.get(); }
    MenuState getMenuState() const noexcept { return (MenuState) menuState; }
    int getStoredPercent() const noexcept { return storedPercent; }
    int getCurrentStep() const noexcept { return currentStep; }
    int getPendingStep() const noexcept { return pendingStep; }

    /** The clocks of the menu fade and the scale requests; tests replace their sources. */
    zovrin::ui::HiResClock clock;
    zovrin::ui::MillisecondClock millisecondClock;

    /** When set, decides which steps fit in place of the displays (a stand-in display). */
    std::function<bool (int step)> displayFitOverride;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    void readStoredPercent();
    void writeStoredPercent (int percent) const;
    void updateMenuFade();
    void updateScale();
    void placeMenuBox();
    void buildMenu (const juce::Array<int>& fittingSteps);
    bool menuMatches (const juce::Array<int>& fittingSteps) const;
    bool hasNativeWindowOnDesktop() const;

    MenuLook menuLook;
    std::unique_ptr<juce::Component> content;
    juce::String settingsKey;
    juce::Font font;
    ResizeCallback resizeCallback;
    ResizeButton resizeButton { clock };

    int menuState = Closed;
    float menuFadeFrom = 0.0f, menuFadeTo = 0.0f;
    double menuFadeStartMs = 0.0;
    std::unique_ptr<Menu> menu;
    std::unique_ptr<MenuBox> menuBox;
    juce::WeakReference<juce::Component> menuBoxRef;

    int storedPercent = 100;
    int currentStep = 0;
    int pendingStep = 0;
    int baseWidth = 0, baseHeight = 0;
    bool persistPending = false;
    bool pendingConfirmed = false;
    bool downscaled = false;
    juce::uint32 requestTimeMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Surface)
};

} // namespace zovRescale
