#pragma once

#include "Platform/UI/Controls.h"
#include "Platform/UI/Layout.h"

namespace Harnwick::UI {

/// A scrolling screen of sections, and of any other views between them.
View Form(LiveText title, Children);

/// Rows in a rounded box, which takes no room while it has none. Any other view is given a row's margins.
View Section(LiveText title, Children rows, LiveText footer = {});

/// A section whose rows each do one thing, such as links, and are one stop of Tab, as a sidebar's are: the arrows move
/// between the rows, and Tab and Shift+Tab go on past them.
View ListSection(LiveText title, Children rows, LiveText footer = {});

/// A section, or any control, with the answer of what it did right under it. The answer takes no room while it is
/// empty.
View Answered(View control, LiveText answer);

/// Rows without the box, as in a sidebar. A row with the style "selected" stands out.
View SidebarList(Children rows);

struct RowOptions {
    LiveText subtitle;
    Symbol symbol;
    /// In place of a symbol.
    View leading;
    std::vector<View> trailing;
    /// With a limit, title and subtitle each end in an ellipsis; set it for text from outside.
    int lines = 0;
    /// Makes the whole row a button.
    Action action;
};

View Row(LiveText title, RowOptions = {});
/// Any content as a row that is a button.
View CustomRow(LiveText name, View content, Action);

View Toggle(LiveText title, Binding<bool> isOn, LiveText subtitle = {});
/// A title with a value that cannot be changed.
View Value(LiveText title, LiveText value);
View Picker(const std::string& title, Choices, LiveText subtitle = {});
/// One of several rows, of which the chosen one has a check mark.
View ChoiceRow(LiveText title, Live<bool> isChosen, RowOptions);
/// A row that does something. Style it "destructive" when that cannot be undone.
View ButtonRow(LiveText title, Action, Symbol = {});
/// Pushes a screen onto the navigation stack.
View Link(LiveText title, ViewBuilder screen, RowOptions = {});
View FieldRow(const std::string& title, Binding<std::string> text, FieldOptions = {});
/// Folds its rows away.
View Disclosure(LiveText title, Children rows, bool isOpen = false);

/// A value outside the range is left alone until the user moves the control.
struct Range {
    double minimum = 0;
    double maximum = 1;
    double step = 0.1;
};

View Slider(const std::string& name, Binding<double>, Range);
View SliderRow(const std::string& title, Binding<double>, Range, LiveText readout = {});
View Stepper(LiveText title, Binding<int>, Range);

} // namespace Harnwick::UI
