#pragma once

#include "Platform/Base/Enumeration.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Symbol.h"
#include "Platform/Text/InlineMarkdown.h"
#include "Platform/UI/View.h"

#include <algorithm>

namespace Harnwick::UI {

// Text

struct LabelOptions {
    /// With a limit, the text ends in an ellipsis where it does not fit. Without, it wraps.
    int lines = 0;
    bool isCentered = false;
    bool isSelectable = false;
    /// Wraps between any two characters and adds no hyphen where it does: for an address, which must read as it is.
    bool breaksAnywhere = false;
};

View Label(LiveText, LabelOptions = {});
/// Bold, and a heading for screen readers.
View Heading(LiveText, LabelOptions = {});
/// Small and dim. This one and the next take no room while their text is empty.
View Footnote(LiveText, LabelOptions = {});
View ErrorText(LiveText);
/// What a screen reader calls a text.
enum class TextRole { text, heading, cell, columnHeader };

struct RichTextOptions {
    TextRole role = TextRole::text;
    /// Its lines stay whole and never wrap, as code's do: for a view that scrolls sideways.
    bool keepsLines = false;
    /// Where its lines stand within its width.
    Align alignment = Align::start;
};

/// Selectable. A link is only ever handed to `openLink`; without one, links are plain text. What a label cannot lay
/// out quickly is not shown: a long text ends in an ellipsis, and a long word is broken where it wraps.
View RichText(Live<std::vector<TextRun>>, std::function<void(std::string address)> openLink, RichTextOptions = {});

// Pictures

View Icon(Live<Symbol>, int size = 16);
/// A PNG or JPEG, scaled to fill `size` from the top; nothing when the data is none.
View Picture(Live<std::string> encoded, Size size);

struct Circle {
    double x = 0;
    double y = 0;
    double radius = 0;
};

/// The circles, filled where an odd number of them overlap.
View Circles(Size, std::vector<Circle>, Color);

/// A four-pointed star with curved sides, centred at a fraction of the area's width and height.
struct Sparkle {
    double x = 0;
    double y = 0;
    /// From tip to tip, as a glyph of this font size.
    double size = 0;
    double opacity = 1;
};

/// Sparkles over whatever area the view is given, each filled from `top` at its upper tip to `bottom` at its lower
/// one. For decoration only: it takes no clicks, and screen readers pass over it.
View Sparkles(std::vector<Sparkle>, Color top, Color bottom);

View Spinner();
View ProgressBar(Live<double> fraction);
/// Fills a screen that has nothing to show.
View EmptyState(Symbol, LiveText title, LiveText description = {}, View actions = {});
/// The same notice for an empty list within a form, which already scrolls: it asks for the height it needs.
View EmptyNotice(Symbol, LiveText title, LiveText description = {});

// Buttons. Styles: "suggested-action", "destructive-action", "flat", "pill", "circular", "chip".

View Button(LiveText title, Action);
View Button(LiveText title, Symbol, Action);
/// Flat, with `name` as its tooltip.
View IconButton(LiveText name, Live<Symbol>, Action);
/// Flat, around any content.
View CustomButton(LiveText name, View content, Action);
/// Pressed while `isOn` holds, which a screen reader says.
View IconToggle(LiveText name, Live<Symbol>, Binding<bool> isOn);
View SwitchControl(LiveText name, Binding<bool> isOn);
View Checkbox(LiveText name, Binding<bool> isOn);

// Choices

/// The titles of some values, and which of them is chosen: -1 when the value is none of them.
struct Choices {
    std::vector<std::string> titles;
    Binding<int> selection;
};

template <typename T, typename Title>
Choices choicesOf(Binding<T> value, std::vector<T> values, Title title) {
    std::vector<std::string> titles;
    for (const auto& each : values)
        titles.emplace_back(std::invoke(title, each));
    const auto index = [=] {
        const auto found = std::ranges::find(values, value.get());
        return found == values.end() ? -1 : static_cast<int>(found - values.begin());
    };
    return {std::move(titles), {index, [=](int chosen) { value.set(values.at(chosen)); }}};
}

/// All the cases of the enumeration that a setting, an observable or a binding holds.
template <typename Source, Enumerated T = std::decay_t<decltype(std::declval<Source>().get())>>
Choices choicesOf(Source&& value) {
    return choicesOf(Binding<T>(value), allCases<T>(), titleOf<T>);
}

View DropDown(const std::string& name, Choices);
View Segmented(const std::string& name, Choices);

// Fields

/// A stretch of text, in bytes.
struct TextSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

struct FieldOptions {
    /// The accessible name, when it is not the placeholder.
    std::string name;
    /// On Return.
    Action onSubmit;
    bool isSecret = false;
    /// For addresses and keys: no spelling help, and nothing that an input method should learn.
    bool isLiteral = false;
    bool selectsAllOnClick = false;
    /// What stays in sight while the field has no focus, as byte offsets into the text: the field scrolls as little
    /// as it can to show the end, and where that hides the start, shows the span from its start. Without it the
    /// cursor stays where it was.
    std::function<TextSpan(std::string_view)> restsAt;
    /// Shown in place of the placeholder where the field is too narrow for it: the first, longest first, that fits.
    std::vector<std::string> shorterPlaceholders;
};

/// With the style "bare" it has no frame, and can stand in a box that has the style "field".
View TextField(LiveText placeholder, Binding<std::string> text, FieldOptions = {});
View SearchField(const std::string& placeholder, Binding<std::string> text, FieldOptions = {});
/// Grows with its text. With `onSubmit`, Return submits and Shift+Return breaks the line.
View TextEditor(const std::string& placeholder, Binding<std::string> text, int minimumLines, int maximumLines,
                FieldOptions = {});
/// Focuses a `TextField` or `SearchField` and selects its text.
void selectAll(const View& field);

} // namespace Harnwick::UI
