#pragma once

#include "editor/presets/PresetList.h"
#include "ui/dialogs/ModalMessageLabel.h"
#include "ui/toolkit/ClockedAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

class BarButton;

namespace ZovDialog
{

/** The browser's list box: it also listens to the mouse over its rows, so that the row
    under the pointer can be drawn raised. */
class HoverListBox : public juce::ListBox
{
public:
    HoverListBox (const juce::String& name, juce::ListBoxModel* rowModel);
    ~HoverListBox() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    /** Listens to the mouse over the component that holds the rows. */
    void attachToViewedComponent();
    void updateHoveredRow (const juce::MouseEvent&);

    int hoveredRow = -1;
    juce::WeakReference<juce::Component> watchedContent;

private:
    void repaintRow (int row);
};

/*  The content of the preset browser: the presets grouped by folder under headers that
    collapse and expand, a separator, "Save Preset" and "Delete Current Preset". A click on
    a preset or an action row calls the owner's function and then onDismiss; a click on a
    header only folds its group.
*/
class PresetCalloutContent : public juce::Component,
                             public juce::ListBoxModel
{
public:
    enum class RowKind : juce::int32
    {
        header = 0,
        preset = 1,
        separator = 2,
        savePreset = 3,
        deleteCurrent = 4
    };

    struct Row
    {
        RowKind kind = RowKind::header;
        juce::String key;  // header: the category; preset: the preset id
        juce::String text; // header: the category in capitals; preset: its name
        bool isCurrent = false;
    };

    static constexpr int rowHeight = 28;
    static constexpr int maxVisibleRows = 14;
    static constexpr int contentWidth = 406;
    static constexpr int padding = 4;

    PresetCalloutContent();
    ~PresetCalloutContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    /** Rebuilds the visible rows from all rows, sizes the content (and its call-out) to
        them, keeps the scroll position and selects the current preset. */
    void applyHeightToMatchRows();

    /** The stored expanded state of a header (true when none is stored). */
    bool isHeaderExpanded (const Row& row) const;

    /** The index of the first visible preset row that is current, or -1. */
    int firstVisibleCurrentRow() const;

    /** The content's height for a number of visible rows. */
    static int heightForRows (int numVisibleRows);

    /** Calls onDismiss, unless the content is gone by now. */
    static void dismissThroughWeakReference (const juce::WeakReference<juce::Component>& content);

    static constexpr const char* warningText =
        "Some factory presets couldn't be updated. If this continues, contact support.";
    static constexpr const char* incompleteListText =
        "Not every preset is listed: the preset folder holds too many presets or folders.";

    /** The warnings shown above the list, one per line: the factory presets could not be
        updated, the list is not whole. Empty when there is none. */
    juce::String warningLines() const;

    /** The line shown above the list while there is a warning. */
    zovrin::ui::ModalMessageLabel warningLabel;
    /** The list the browser shows left presets out (a bound of the folder scan). */
    bool presetListIncomplete = false;
    std::vector<Row> visibleRows;
    std::vector<Row> allRows;
    std::map<juce::String, bool>* expandedState = nullptr;
    std::map<juce::String, bool> ownExpandedState;
    std::function<void (const juce::String&)> onPresetChosen;
    std::function<void()> onSavePreset;
    std::function<void()> onDeleteCurrent;
    std::function<void()> onDismiss;
    bool canDeleteCurrent = false;
    juce::Point<int> anchorPosition;
    bool hasAnchorPosition = false;
    bool scrollToCurrentPending = false;
    juce::String lastToggledCategory;
    bool headerJustToggled = false;
    HoverListBox list;

private:
    std::map<juce::String, bool>& expandedStore();
    const std::map<juce::String, bool>& expandedStore() const;
    void scrollListTo (int viewY);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCalloutContent)
};

} // namespace ZovDialog

namespace korva::presets
{

/** The browser's rows for a list: each group's header and presets, the uncategorised
    presets under a "USER" header, then the separator and the two action rows. A preset
    is current when its id matches the current id exactly; when none does, every one that
    matches ignoring case is. */
std::vector<ZovDialog::PresetCalloutContent::Row> buildPresetBrowserRows (const std::vector<PresetEntry>& list,
                                                                          const juce::String& currentPresetId);

/** What the editor hands over to open the browser. */
struct PresetBrowserSetup
{
    PresetBrowserSetup (juce::Component& editorToUse, BarButton& previous, BarButton& display, BarButton& next,
                        const std::vector<PresetEntry>& list)
        : editor (editorToUse), previousPresetButton (previous), presetDisplay (display), nextPresetButton (next),
          presetList (list)
    {
    }

    juce::Component& editor; // the box's parent; callbacks do nothing once it is gone
    BarButton& previousPresetButton;
    BarButton& presetDisplay;
    BarButton& nextPresetButton;
    const std::vector<PresetEntry>& presetList;

    juce::String currentPresetId;                          // the active slot's preset id
    bool presetListIncomplete = false;                     // the scan left presets out
    std::map<juce::String, bool>* expandedState = nullptr; // kept by the editor while it lives
    juce::LookAndFeel* calloutLookAndFeel = nullptr;
    juce::ComponentListener* boxListener = nullptr; // told when the box hides or dies
    /** Fades the browser in and puts it back in place as it settles; the owner ticks it.
        Without one the browser shows at once and settles on the message loop. */
    zovrin::ui::ClockedAnimator* animator = nullptr;

    std::function<void (const juce::String&)> onPresetChosen;
    std::function<void()> onSavePreset;
    std::function<void()> onDeleteCurrent;
    std::function<void()> onDismiss;
};

/** Builds the browser and shows it below the header, modal, fading in over 250 ms; the
    header buttons keep their hover while it is open. Returns the box, which deletes
    itself once dismissed: keep only a weak reference to it. Message thread. */
juce::CallOutBox& showPresetBrowser (const PresetBrowserSetup& setup);

} // namespace korva::presets
