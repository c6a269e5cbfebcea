/*
 * Builds and runs the pop-up list of presets. showPresetBrowser() turns the preset list into rows,
 * hands them to a PresetCalloutContent and opens that in a modal MenuCallOutBox. allRows keeps the
 * whole list, while visibleRows is the filtered copy that painting, clicks and the row count use;
 * applyHeightToMatchRows() rebuilds it when a header is clicked. A click on a preset or an action
 * runs its callback and then asks for dismissal. Because such callbacks can take the browser or
 * the editor down, they are reached through copies and weak references.
 */
#include "editor/presets/PresetBrowser.h"

#include "editor/presets/MenuCallOutBox.h"
#include "state/PresetManager.h"
#include "ui/dialogs/TextMeasure.h"
#include "ui/toolkit/BarButton.h"
#include "ui/toolkit/GlassPanel.h"
#include "ui/toolkit/Typefaces.h"

#include <algorithm>
#include <optional>

namespace ZovDialog
{

namespace
{
const juce::Colour currentRowColour { 0xFF1C1C1C };
// Alpha 0xD9 is 217 of 255, about 85 %, so the panel shows through a hovered row but not through
// the opaque current one.
const juce::Colour hoverRowColour { 0xD98E8E8E };
const juce::Colour textColour { 0xFFFFFFFF };
const juce::Colour dimmedTextColour { 0xFF1C1C1C };

// Derives the body and the second shadow from one grey, so changing base shifts them together. The
// uint8 casts select the withAlpha() overload that counts from 0 to 255; the other one takes a
// float from 0 to 1.
GlassPanelStyle browserPanelStyle()
{
    const auto base = juce::Colour::fromString ("FF4C4C4C");

    GlassPanelStyle style;
    style.shadow1 = { juce::Colour (0x4C000000), 36, 5.0f, 10.0f };
    style.shadow2 = { base.brighter (0.24f).withAlpha ((juce::uint8) 0x24), 24, 2.0f, 2.0f };
    style.bodyTopColour = base.brighter (0.16f).withAlpha ((juce::uint8) 0xE6);
    style.bodyBottomColour = base.darker (0.24f).withAlpha ((juce::uint8) 0xD6);
    style.outlineColour = juce::Colour (0x2EFFFFFF);
    style.glossColour = juce::Colour (0x08FFFFFF);
    style.bandColour = juce::Colour (0x2E000000);
    style.cornerRadius = 12.0f;
    style.outlineThickness = 1.0f;
    return style;
}

// Draws the folder in a square of side s, centred in a 20 px wide column that begins 10 px before
// the end of textWidth, with 6 px free above and below. For a height of 40, bh is 28, s is 20, y0
// is 10 and the corner radius is capped at 3; for a height of 28, s shrinks to 16 and the radius
// is 2.88.
void drawFolderOutline (juce::Graphics& g, int textWidth, int height, bool expanded)
{
    const float boxX = (float) (textWidth - 10);
    const float bh = (float) juce::jmax (0, height - 12);
    const float s = juce::jmin (20.0f, bh);
    const float x0 = boxX + (20.0f - s) / 2.0f;
    const float y0 = 6.0f + (bh - s) / 2.0f;
    const float r = juce::jmin (0.18f * s, 3.0f);
    const float top = y0 + 0.33f * s;

    juce::Path folder;
    folder.startNewSubPath (x0 + r, top);
    folder.lineTo (x0 + 0.1f * s, top);
    folder.lineTo (x0 + 0.2f * s, y0 + 0.18f * s);
    folder.lineTo (x0 + 0.65f * s, y0 + 0.18f * s);
    folder.lineTo (x0 + 0.75f * s, top);
    folder.lineTo (x0 + s - r, top);
    folder.quadraticTo (x0 + s, top, x0 + s, top + r);
    folder.lineTo (x0 + s, y0 + s - r);
    folder.quadraticTo (x0 + s, y0 + s, x0 + s - r, y0 + s);
    folder.lineTo (x0 + r, y0 + s);
    folder.quadraticTo (x0, y0 + s, x0, y0 + s - r);
    folder.lineTo (x0, top + r);
    folder.quadraticTo (x0, top, x0 + r, top);

    // Open groups are drawn at 230 of 255, about 90 % white, and collapsed ones at 115, about 45
    // %.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (expanded ? 0xE6 : 0x73)));
    g.strokePath (folder, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The tick's points are fractions of a bw by bh box whose corner is at (12, 6), so it scales with
// the row. A bw of 12 makes it run from x = 13.8 to x = 22.2.
void drawTick (juce::Graphics& g, float bw, float bh)
{
    juce::Path tick;
    tick.startNewSubPath (12.0f + 0.15f * bw, 6.0f + 0.55f * bh);
    tick.lineTo (12.0f + 0.4f * bw, 6.0f + 0.8f * bh);
    tick.lineTo (12.0f + 0.85f * bw, 6.0f + 0.2f * bh);

    g.setColour (juce::Colours::white);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

//==============================================================================
HoverListBox::HoverListBox (const juce::String& name, juce::ListBoxModel* rowModel)
    : juce::ListBox (name, rowModel)
{
}

// The viewed component keeps a plain pointer to its mouse listeners, so this one is taken off
// before it goes.
HoverListBox::~HoverListBox()
{
    if (auto* watched = watchedContent.get())
        watched->removeMouseListener (this);
}

// Moves the mouse listener to the viewport's present content. Repeated calls with the same content
// change nothing, which lets resized() call this every time. Without a viewport or content it
// leaves the earlier registration alone.
void HoverListBox::attachToViewedComponent()
{
    auto* viewed = getViewport() != nullptr ? getViewport()->getViewedComponent() : nullptr;
    if (viewed == nullptr)
        return;

    auto* watched = watchedContent.get();

    if (watched != nullptr && watched != viewed)
        watched->removeMouseListener (this);

    // The second argument also asks for events of nested children; the rows lie inside the viewed
    // component and would otherwise keep the mouse moves to themselves.
    if (watched != viewed)
        viewed->addMouseListener (this, true);

    watchedContent = viewed;
}

void HoverListBox::resized()
{
    juce::ListBox::resized();
    attachToViewedComponent();
}

void HoverListBox::mouseMove (const juce::MouseEvent& e) { updateHoveredRow (e); }
void HoverListBox::mouseDrag (const juce::MouseEvent& e) { updateHoveredRow (e); }

void HoverListBox::updateHoveredRow (const juce::MouseEvent& e)
{
    // Events arrive from the list itself and from the components inside the viewport, each with
    // its own origin, so they are first converted to the list's coordinates.
    const auto local = e.getEventRelativeTo (this);
    int row = -1;

    if (local.x >= 0 && local.x < getWidth() && getRowHeight() > 0)
    {
        const int viewY = getViewport() != nullptr ? getViewport()->getViewPositionY() : 0;
        const int viewportY = getViewport() != nullptr ? getViewport()->getY() : 0;
        // Undoes the viewport's offset and adds the scroll position. With rows 30 px high, a
        // viewport at y = 0 scrolled by 60 and the mouse at y = 10, the sum is 70 and the row is
        // 2.
        row = (local.y - viewportY + viewY) / getRowHeight();

        // The sum is tested for being negative as well as the row, because integer division rounds
        // towards zero: -5 / 30 is 0 and would light up the first row.
        if (local.y - viewportY + viewY < 0 || row < 0 || row >= (getModel() != nullptr ? getModel()->getNumRows() : 0))
            row = -1;
    }

    if (row == hoveredRow)
        return;

    const int old = hoveredRow;
    hoveredRow = row;
    // hoveredRow is already changed here, so the old row is repainted without its highlight and
    // the new one with it. Either may be -1, which repaintRow() ignores.
    repaintRow (old);
    repaintRow (row);
}

void HoverListBox::mouseExit (const juce::MouseEvent&)
{
    if (hoveredRow == -1)
        return;

    const int old = hoveredRow;
    hoveredRow = -1;
    repaintRow (old);
}

void HoverListBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The viewport has already scrolled for a trackpad event from over the rows; taking
    // it again here would scroll twice.
    if (auto* viewed = getViewport() != nullptr ? getViewport()->getViewedComponent() : nullptr)
        if (wheel.isSmooth && e.eventComponent != nullptr
            && (e.eventComponent == viewed || viewed->isParentOf (e.eventComponent)))
            return;

    // Notched wheels, and smooth scrolling that starts outside the viewed component, are still
    // handled by the base class.
    juce::ListBox::mouseWheelMove (e, wheel);
}

void HoverListBox::repaintRow (int row)
{
    if (row < 0 || getViewport() == nullptr)
        return;

    // Clipped to the viewport, so a row that is scrolled partly or wholly out of sight does not
    // repaint anything beyond it.
    const auto area = getRowPosition (row, true).getIntersection (getViewport()->getBounds());
    if (! area.isEmpty())
        repaint (area);
}

//==============================================================================
PresetCalloutContent::PresetCalloutContent()
    : list ("PresetList", this)
{
    // Done here and not left to resized() alone, so that hovering is tracked before the first
    // layout.
    list.attachToViewedComponent();
}

PresetCalloutContent::~PresetCalloutContent()
{
    // The list holds a plain pointer to this object as its model and is destroyed after this body,
    // so the link is cut while the model is still whole.
    list.setModel (nullptr);
}

// Gives one line for each condition that holds, or an empty string, which resized() takes as the
// sign to hide the label and give the list all the room.
juce::String PresetCalloutContent::warningLines() const
{
    juce::StringArray lines;

    if (PresetManager::factoryPresetUpdateFailed.load())
        lines.add (warningText);

    if (presetListIncomplete)
        lines.add (incompleteListText);

    return lines.joinIntoString ("\n");
}

int PresetCalloutContent::heightForRows (int numVisibleRows)
{
    // A negative count is treated as 0, which leaves just the padding; beyond maxVisibleRows the
    // height stays the same and the list scrolls.
    return juce::jmin (rowHeight * maxVisibleRows, rowHeight * juce::jmax (0, numVisibleRows)) + 2 * padding;
}

// The caller's map, when given, carries the collapsed groups from one opening to the next and must
// outlive this content. The content's own map is forgotten with it.
std::map<juce::String, bool>& PresetCalloutContent::expandedStore()
{
    return expandedState != nullptr ? *expandedState : ownExpandedState;
}

const std::map<juce::String, bool>& PresetCalloutContent::expandedStore() const
{
    return expandedState != nullptr ? *expandedState : ownExpandedState;
}

bool PresetCalloutContent::isHeaderExpanded (const Row& row) const
{
    const auto& key = row.key.isNotEmpty() ? row.key : row.text;
    const auto& store = expandedStore();
    const auto found = store.find (key);
    // A header without an entry counts as expanded; only a stored false collapses it.
    return found == store.end() || found->second;
}

// Static in effect: it works from the weak reference alone, because the click's callback may
// already have deleted the content. The callback is copied before the call, so it survives even if
// dismissing destroys the object it came from.
void PresetCalloutContent::dismissThroughWeakReference (const juce::WeakReference<juce::Component>& content)
{
    if (auto* c = dynamic_cast<PresetCalloutContent*> (content.get()))
        if (auto dismiss = c->onDismiss)
            dismiss();
}

// Returns -1 also when the current preset exists but its group is collapsed, since just the
// visible rows are searched.
int PresetCalloutContent::firstVisibleCurrentRow() const
{
    for (size_t i = 0; i < visibleRows.size(); ++i)
        if (visibleRows[i].kind == RowKind::preset && visibleRows[i].isCurrent)
            return (int) i;

    return -1;
}

void PresetCalloutContent::scrollListTo (int viewY)
{
    if (auto* viewport = list.getViewport())
        viewport->setViewPosition (viewport->getViewPositionX(), viewY);
}

// Rebuilds visibleRows from allRows, then fits the heights, the box position, the scroll position
// and the selection to it, in that order. It also runs before the content has a call-out around
// it, in which case only the content is resized.
void PresetCalloutContent::applyHeightToMatchRows()
{
    // Read before the rows change, because updating or resizing the list can move the view.
    const auto viewPosition = list.getViewport() != nullptr ? list.getViewport()->getViewPosition()
                                                            : juce::Point<int>();
    // Reading the flag also clears it, so one header click steers the scrolling of one rebuild.
    const bool fromHeaderClick = std::exchange (headerJustToggled, false);

    visibleRows.clear();
    // The state of the latest header applies to the presets after it, so allRows must keep each
    // group directly behind its header. With A collapsed and B open, the rows A, a1, a2, B, b1
    // become A, B, b1. Presets before the first header would be shown.
    bool expanded = true;

    for (const auto& row : allRows)
    {
        if (row.kind == RowKind::header)
            expanded = isHeaderExpanded (row);

        // Headers, the separator and the action rows stay visible whatever is collapsed.
        if (row.kind != RowKind::preset || expanded)
            visibleRows.push_back (row);
    }

    list.updateContent();

    const int height = juce::jmin (list.getRowHeight() * maxVisibleRows, list.getRowHeight() * (int) visibleRows.size())
                       + 2 * padding;

    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
    {
        // Taken before the sizes change, since resizing moves the box. The anchor set by
        // placeBox() is preferred to the box's momentary position.
        const auto position = hasAnchorPosition ? anchorPosition : box->getPosition();

        if (height != getHeight())
        {
            setSize (getWidth(), height);
            box->setSize (getWidth(), height);
        }

        // The call-out re-centres itself on its target whenever its content changes size.
        box->setTopLeftPosition (position);
        // Repeats the placement after the pending messages, where the box may be centred once
        // more. The box can be gone by then, hence the safe pointer.
        juce::Timer::callAfterDelay (1, [weakBox = juce::Component::SafePointer<juce::Component> (box), position]
                                     {
            if (auto* b = weakBox.getComponent())
                b->setTopLeftPosition (position); });
    }
    else if (height != getHeight())
    {
        setSize (getWidth(), height);
    }

    const auto rowY = [this] (int index)
    { return index * list.getRowHeight(); };
    bool scrolledToHeader = false;

    if (fromHeaderClick)
    {
        for (size_t i = 0; i < visibleRows.size(); ++i)
        {
            // Indexes have shifted, so the clicked header is found again by its key and brought to
            // the top of the view.
            if (visibleRows[i].kind == RowKind::header && visibleRows[i].key == lastToggledCategory)
            {
                scrollListTo (rowY ((int) i));
                scrolledToHeader = true;
                break;
            }
        }
    }

    if (! scrolledToHeader && list.getViewport() != nullptr)
        list.getViewport()->setViewPosition (viewPosition);

    if (const int current = firstVisibleCurrentRow(); current >= 0)
    {
        // Selected again because a selection is kept by row index, and the index of the current
        // preset changes when a group above it opens or closes.
        list.selectRow (current, true, true);
        // After a header click the view stays at that header. Otherwise one row above the current
        // one remains in sight: row 5 puts row 4 at the top, and row 0 stays at 0.
        if (! fromHeaderClick)
            scrollListTo (rowY (juce::jmax (0, current - 1)));
    }
    else
    {
        list.deselectAllRows();
    }

    repaint();
}

//==============================================================================
void PresetCalloutContent::paint (juce::Graphics& g)
{
    paintGlassPanel (g, browserPanelStyle(), getLocalBounds().toFloat());
}

void PresetCalloutContent::resized()
{
    const int innerWidth = juce::jmax (0, getWidth() - 2 * padding);
    const int innerHeight = juce::jmax (0, getHeight() - 2 * padding);

    if (const auto warnings = warningLines(); warnings.isNotEmpty())
    {
        // The label becomes a child the first time there is something to warn about.
        if (warningLabel.getParentComponent() != this)
            addChildComponent (warningLabel);

        warningLabel.setVisible (true);
        // The default family of the design is Montserrat Medium; JUCE 7 would only find
        // it through a font that carries the typeface.
        warningLabel.setFont (makeMontserratFont (14.0f));
        warningLabel.setColour (juce::Label::textColourId, textColour);
        warningLabel.setText (warnings, juce::dontSendNotification);

        const int textHeight = zovrin::ui::measureLabelTextHeight (warningLabel, innerWidth);
        // The warning takes its room from the list, as the box's height counts rows alone, and
        // gets at most half of it. With 300 px inside, a 40 px text leaves 260 for the list, while
        // a 200 px text is cut to 150.
        const int labelHeight = juce::jmin (innerHeight, juce::jmin (textHeight, innerHeight / 2));
        warningLabel.setBounds (padding, padding, innerWidth, labelHeight);
        list.setBounds (padding, padding + labelHeight, innerWidth, innerHeight - labelHeight);
    }
    else
    {
        warningLabel.setVisible (false);
        list.setBounds (padding, padding, innerWidth, innerHeight);
    }

    // Scrolling to the current preset has to wait for a layout in which the list has its real
    // size. The flag is cleared here, so later layouts leave the user's scroll position alone.
    if (std::exchange (scrollToCurrentPending, false))
    {
        if (const int current = firstVisibleCurrentRow(); current >= 0)
        {
            list.selectRow (current, true, true);
            scrollListTo (list.getRowHeight() * juce::jmax (0, current - 1));
        }
    }
}

//==============================================================================
int PresetCalloutContent::getNumRows()
{
    return (int) visibleRows.size();
}

void PresetCalloutContent::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // The list may ask to paint rows past the end to fill its height; those stay empty.
    if (rowNumber < 0 || rowNumber >= (int) visibleRows.size())
        return;

    const auto& row = visibleRows[(size_t) rowNumber];
    const bool hovered = rowNumber == list.hoveredRow;

    // Presets take their dark background from isCurrent, not from the list's selection, so it
    // survives a deselection. The action rows use the selection, and the delete row does so just
    // when deleting is possible.
    std::optional<juce::Colour> background;

    switch (row.kind)
    {
        case RowKind::preset:
            if (row.isCurrent) background = currentRowColour;
            else if (hovered) background = hoverRowColour;
            break;
        case RowKind::savePreset:
            if (rowIsSelected) background = currentRowColour;
            else if (hovered) background = hoverRowColour;
            break;
        case RowKind::deleteCurrent:
            if (rowIsSelected && canDeleteCurrent) background = currentRowColour;
            else if (hovered) background = hoverRowColour;
            break;
        case RowKind::header:
        case RowKind::separator:
            break;
    }

    if (background)
    {
        g.setColour (*background);
        g.fillRoundedRectangle (4.0f, 2.0f, (float) juce::jmax (0, width - 8), (float) juce::jmax (0, height - 4), 12.0f);
    }

    const int tw = juce::jmax (0, width - 20);
    const int th = juce::jmax (0, height);

    switch (row.kind)
    {
        case RowKind::header:
            g.setFont (makeMontserratBoldFont (18.0f));
            g.setColour (textColour);
            // The text ends at tw - 16, which leaves 6 px before the folder's column at tw - 10.
            g.drawText (row.text, 10, 0, juce::jmax (0, tw - 26), th, juce::Justification::centredLeft, true);
            drawFolderOutline (g, tw, th, isHeaderExpanded (row));
            break;

        case RowKind::preset:
            g.setFont (makeMontserratFont17());
            if (row.isCurrent)
            {
                // The tick's column is 16 px wide, or less in a very narrow row, and the name
                // starts after it at 10 + s.
                const int s = juce::jmin (16, tw);
                drawTick (g, (float) juce::jmax (0, s - 4), (float) juce::jmax (0, th - 12));
                g.setColour (textColour);
                g.drawText ("  " + row.text, 10 + s, 0, tw - s, th, juce::Justification::centredLeft, true);
            }
            else
            {
                g.setColour (textColour);
                g.drawText ("       " + row.text, 10, 0, tw, th, juce::Justification::centredLeft, true);
            }
            break;

        case RowKind::separator:
            g.setColour (juce::Colour (0xFF000000));
            g.drawLine (8.0f, (float) (height / 2), (float) (width - 8), (float) (height / 2), 1.0f);
            break;

        case RowKind::savePreset:
            g.setFont (makeMontserratFont17());
            g.setColour (textColour);
            g.drawText ("Save Preset", 10, 0, tw, th, juce::Justification::centredLeft, true);
            break;

        case RowKind::deleteCurrent:
            g.setFont (makeMontserratFont17());
            g.setColour (canDeleteCurrent ? textColour : dimmedTextColour);
            g.drawText ("Delete Current Preset", 10, 0, tw, th, juce::Justification::centredLeft, true);
            break;
    }
}

void PresetCalloutContent::listBoxItemClicked (int rowIndex, const juce::MouseEvent&)
{
    if (rowIndex < 0 || rowIndex >= (int) visibleRows.size())
        return;

    // A copy, because toggling a header clears visibleRows and a callback may destroy the whole
    // content; a reference would dangle in both cases.
    const auto row = visibleRows[(size_t) rowIndex];
    const juce::WeakReference<juce::Component> self (this);

    switch (row.kind)
    {
        case RowKind::header:
        {
            const auto& key = row.key.isNotEmpty() ? row.key : row.text;
            // The right side is evaluated first, so a header missing from the store still reads as
            // expanded and is stored as false, before operator[] can add an entry.
            expandedStore()[key] = ! isHeaderExpanded (row);
            lastToggledCategory = key;
            // The key and the flag must both be set before the rebuild, which uses them to find
            // the header and clears the flag.
            headerJustToggled = true;
            applyHeightToMatchRows();
            // Drops the selection the rebuild has just made. Returning here skips the dismissal,
            // so the browser stays open while groups are toggled.
            list.deselectAllRows();
            return;
        }

        case RowKind::separator:
            list.deselectAllRows();
            return;

        case RowKind::preset:
            list.selectRow (rowIndex, true, true);
            // The callback is called through a copy and gets the key of the local row, so both
            // stay valid if it deletes this content.
            if (auto chosen = onPresetChosen)
                chosen (row.key);
            break;

        case RowKind::savePreset:
            if (auto save = onSavePreset)
                save();
            break;

        case RowKind::deleteCurrent:
            // The dimmed row of a factory preset only closes the browser.
            if (canDeleteCurrent)
                if (auto remove = onDeleteCurrent)
                    remove();
            break;
    }

    // Presets and action rows arrive here once their callback has returned; the weak reference
    // tells whether there is still something to dismiss.
    dismissThroughWeakReference (self);
}

} // namespace ZovDialog

//==============================================================================
namespace korva::presets
{

using ZovDialog::PresetCalloutContent;
using RowKind = PresetCalloutContent::RowKind;

// Lays the rows out as headers, each followed by its presets, then the uncategorised presets under
// "User", then the separator and the two actions. An empty preset list still gives these last
// three rows.
std::vector<PresetCalloutContent::Row> buildPresetBrowserRows (const std::vector<PresetEntry>& list,
                                                               const juce::String& currentPresetId)
{
    const auto grouped = groupPresetList (list);
    const auto& current = currentPresetId;

    std::vector<PresetCalloutContent::Row> rows;
    rows.reserve (256);

    for (const auto& group : grouped.groups)
    {
        // The key keeps the category's own spelling, as the expanded state is stored under it;
        // just the displayed text is in capitals.
        rows.push_back ({ RowKind::header, group.category, group.category.toUpperCase(), false });
        for (const auto& entry : group.entries)
            rows.push_back ({ RowKind::preset, entry.id, entry.displayName, false });
    }

    if (! grouped.uncategorised.empty())
    {
        rows.push_back ({ RowKind::header, "User", "USER", false });
        for (const auto& entry : grouped.uncategorised)
            rows.push_back ({ RowKind::preset, entry.id, entry.displayName, false });
    }

    rows.push_back ({ RowKind::separator, {}, {}, false });
    rows.push_back ({ RowKind::savePreset, {}, {}, false });
    rows.push_back ({ RowKind::deleteCurrent, {}, {}, false });

    // Exact first: "User/abc" and "User/ABC" can both exist, and only one is current.
    const bool anyExact = std::any_of (rows.begin(), rows.end(), [&] (const PresetCalloutContent::Row& r)
                                       { return r.kind == RowKind::preset && r.key == current; });

    // The looser comparison is a fallback for the whole list. With "User/abc" and "User/ABC"
    // present and "User/abc" current, one row is marked; if "User/ABC" alone exists, it is marked
    // although the case differs.
    for (auto& row : rows)
        if (row.kind == RowKind::preset)
            row.isCurrent = anyExact ? row.key == current : row.key.equalsIgnoreCase (current);

    return rows;
}

namespace
{
/** Wraps an editor callback so that it does nothing once the editor is gone. */
template <typename... Args>
std::function<void (Args...)> guardedBy (juce::Component& editor, std::function<void (Args...)> callback)
{
    // The wrapper is a non-empty function even around an empty callback, so the content's own
    // checks pass and the test in here decides.
    return [weakEditor = juce::WeakReference<juce::Component> (&editor), callback] (Args... args)
    {
        if (weakEditor != nullptr && callback)
            callback (args...);
    };
}

// Moves the box to a point given in the editor's coordinates and records the result as the
// content's anchor, so that opening or closing a group later returns the box to the same place.
// The content may be null.
void placeBox (juce::Component& editor, juce::Component& box, juce::Point<int> editorPoint,
               PresetCalloutContent* content)
{
    const auto position = pointInParentOf (box, editor, editorPoint);
    box.setTopLeftPosition (position);

    if (content != nullptr)
    {
        content->anchorPosition = position;
        content->hasAnchorPosition = true;
    }
}
} // namespace

juce::CallOutBox& showPresetBrowser (const PresetBrowserSetup& setup)
{
    auto& editor = setup.editor;
    const auto rows = buildPresetBrowserRows (setup.presetList, setup.currentPresetId);

    auto content = std::make_unique<PresetCalloutContent>();
    // Remains valid after the unique_ptr is moved into the box, since just the ownership changes
    // hands and the object stays where it is.
    auto& c = *content;
    c.visibleRows = rows;
    c.expandedState = setup.expandedState;
    c.onPresetChosen = guardedBy<const juce::String&> (editor, setup.onPresetChosen);
    c.onSavePreset = guardedBy<> (editor, setup.onSavePreset);
    c.onDeleteCurrent = guardedBy<> (editor, setup.onDeleteCurrent);
    c.onDismiss = guardedBy<> (editor, setup.onDismiss);
    c.canDeleteCurrent = ! isFactoryPresetId (setup.currentPresetId);
    c.presetListIncomplete = setup.presetListIncomplete;

    c.setOpaque (false);
    c.addAndMakeVisible (c.list);
    c.list.setMultipleSelectionEnabled (false);
    c.list.setRowHeight (PresetCalloutContent::rowHeight);
    c.list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    c.list.setColour (juce::ListBox::outlineColourId, juce::Colour (0x00000000));
    c.list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80FFFFFF));
    c.list.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour::fromString ("FF383838"));
    // Keeps the complete list before applyHeightToMatchRows() reduces visibleRows to the open
    // groups.
    c.allRows = c.visibleRows;

    // Headers seen for the first time start expanded; the store outlives this opening.
    auto& store = setup.expandedState != nullptr ? *setup.expandedState : c.ownExpandedState;
    // emplace() leaves existing entries untouched, so a group collapsed in an earlier opening
    // stays collapsed.
    for (const auto& row : c.allRows)
        if (row.kind == RowKind::header)
            store.emplace (row.key.isNotEmpty() ? row.key : row.text, true);

    // Needs the row height, the callers' map and allRows to be in place. The height below is then
    // taken from the filtered rows.
    c.applyHeightToMatchRows();
    const int height = PresetCalloutContent::heightForRows ((int) c.visibleRows.size());

    if (const int current = c.firstVisibleCurrentRow(); current >= 0)
    {
        c.list.selectRow (current, true, true);
        // Set after the rebuild and before setSize(): the rebuild can already trigger a layout
        // while the width is still 0, and that would use up the request too early.
        c.scrollToCurrentPending = true;
    }

    c.setWantsKeyboardFocus (true);

    for (auto* button : { &setup.previousPresetButton, &setup.presetDisplay, &setup.nextPresetButton })
        button->getProperties().set ("menuHoverLock", true);
    for (auto* button : { &setup.previousPresetButton, &setup.presetDisplay, &setup.nextPresetButton })
        button->setHoverTarget (1.0f);

    c.setSize (PresetCalloutContent::contentWidth, height);

    const auto& previous = setup.previousPresetButton;
    const auto& display = setup.presetDisplay;
    // The target is a strip 1 px high under the preset display. With the previous button at x =
    // 300 and the display ending at y = 40, it starts at (220, 40) and the box itself is put at
    // (220, 46).
    const juce::Rectangle<int> target (previous.getX() - 80, display.getBottom(), PresetCalloutContent::contentWidth, 1);
    const juce::Point<int> editorPoint (previous.getX() - 80, display.getBottom() + 6);

    // No owner holds this pointer: the box deletes itself after its modal state ends, and takes
    // the content with it.
    auto* box = new MenuCallOutBox (std::move (content), target, editor);
    box->setLookAndFeel (setup.calloutLookAndFeel);
    box->setArrowSize (0.0f);
    // Attached before the box is sized and placed, so the listener hears of those changes too;
    // whoever closes the box passes the same listener to have it removed.
    if (setup.boxListener != nullptr)
        box->addComponentListener (setup.boxListener);
    box->setSize (PresetCalloutContent::contentWidth, height);

    placeBox (editor, *box, editorPoint, &c);

    // The box re-centres itself on its target as it settles; put it back where the
    // header wants it once the first messages have run.
    for (const int delayMs : { 1, 16 })
    {
        auto placeAgain = [weakEditor = juce::WeakReference<juce::Component> (&editor),
                           weakBox = juce::WeakReference<juce::Component> (box),
                           weakContent = juce::WeakReference<juce::Component> (&c), editorPoint]
        {
            // The editor or the box may be gone when the delay ends. The content is allowed to be
            // missing, and then no anchor is recorded.
            if (weakEditor == nullptr || weakBox == nullptr)
                return;

            placeBox (*weakEditor, *weakBox, editorPoint, dynamic_cast<PresetCalloutContent*> (weakContent.get()));
        };

        if (setup.animator != nullptr)
            setup.animator->callAfterDelay (delayMs, std::move (placeAgain));
        else
            juce::Timer::callAfterDelay (delayMs, std::move (placeAgain));
    }

    // Transparent before the modal state makes it visible, so the box does not flash at full
    // strength ahead of the fade. Without an animator, fadeInCallout() sets it opaque at once.
    box->setAlpha (0.0f);
    box->enterModalMenuState();
    fadeInCallout (*box, setup.animator);
    // The reference is good just until the box deletes itself, so a caller that keeps it needs a
    // safe pointer.
    return *box;
}

} // namespace korva::presets
