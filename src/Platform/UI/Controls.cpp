#include "Platform/UI/Controls.h"

#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Widget.h"

#include <fmt/format.h>

#include <memory>
#include <numbers>

namespace Harnwick::UI {
namespace {

/// Asked how wide it must be for a height, a wrapping GTK label tries widths, as if its text broke into fewer lines
/// the wider it is. That does not hold of every text (Japanese, Arabic, a name between two scripts), and then it
/// answers wider than the width that gave it that height. A column of labels then needs more width for some height
/// than for none, and a row that holds the column lays it out narrower than it measured it, which GTK reports as
/// overlapping widgets. Screens here lay text out by its width, so a label needs the same least width for any height.
using Measure = void (*)(GtkWidget*, GtkOrientation, int, int*, int*, int*, int*);
Measure measureOfLabels = nullptr;

void measureText(GtkWidget* label, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                 int* minimumBaseline, int* naturalBaseline) {
    measureOfLabels(label, orientation, orientation == GTK_ORIENTATION_HORIZONTAL ? -1 : forSize, minimum, natural,
                    minimumBaseline, naturalBaseline);
}

GType textLabelType() {
    static const GType type = [] {
        GTypeQuery label;
        g_type_query(GTK_TYPE_LABEL, &label);
        const auto initialize = [](gpointer type, gpointer) {
            auto* widget = GTK_WIDGET_CLASS(type);
            measureOfLabels = widget->measure;
            widget->measure = measureText;
        };
        return g_type_register_static_simple(GTK_TYPE_LABEL, "HarnwickLabel", label.class_size, initialize,
                                             label.instance_size, nullptr, G_TYPE_FLAG_NONE);
    }();
    return type;
}

/// The viewports around a widget, kept from bringing the focus into sight while it has the focus: one would scroll to
/// the end of a text taller than itself as a press in the text gives it the focus, and again as its menu opens.
class HeldViewports {
public:
    void hold(GtkWidget* widget) {
        for (auto* each = gtk_widget_get_parent(widget); each; each = gtk_widget_get_parent(each)) {
            if (GTK_IS_VIEWPORT(each) && gtk_viewport_get_scroll_to_focus(GTK_VIEWPORT(each))) {
                viewports_.emplace_back(GTK_VIEWPORT(each));
                gtk_viewport_set_scroll_to_focus(GTK_VIEWPORT(each), FALSE);
            }
        }
    }
    /// Brings into sight what has the focus now, as a viewport would have as it came there.
    void release() {
        for (const auto& viewport : std::exchange(viewports_, {})) {
            gtk_viewport_set_scroll_to_focus(viewport.get(), TRUE);
            bringFocusIntoSight(viewport.get());
        }
    }
    HeldViewports() = default;
    HeldViewports(const HeldViewports&) = delete;
    HeldViewports& operator=(const HeldViewports&) = delete;
    ~HeldViewports() { release(); }

private:
    static void bringFocusIntoSight(GtkViewport* viewport) {
        auto* root = gtk_widget_get_root(GTK_WIDGET(viewport));
        auto* focus = root ? gtk_root_get_focus(root) : nullptr;
        graphene_rect_t bounds;
        if (!focus || !gtk_widget_is_ancestor(focus, GTK_WIDGET(viewport)) ||
            !gtk_widget_compute_bounds(focus, GTK_WIDGET(viewport), &bounds))
            return;
        // Where it is within what the viewport shows.
        auto* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(viewport));
        const double top = bounds.origin.y;
        const double below = top + bounds.size.height - gtk_adjustment_get_page_size(adjustment);
        const double shown = gtk_adjustment_get_value(adjustment);
        if (top < 0)
            gtk_adjustment_set_value(adjustment, shown + top);
        else if (below > 0)
            gtk_adjustment_set_value(adjustment, shown + std::min(top, below));
    }

    std::vector<GRef<GtkViewport>> viewports_;
};

/// Text that can be selected takes no part in the way of the focus, since Tab would stop in it, but takes the focus as
/// a pointer presses in it, so that Ctrl+C copies what it selects rather than what another control holds. It gives
/// that up again once the focus has left it, and its own menu within it.
void takesFocusWhenPressed(const View& label) {
    auto* widget = label.widget();
    const auto held = std::make_shared<HeldViewports>();
    const auto allow = [widget](bool isAllowed) {
        gtk_widget_set_can_focus(widget, isAllowed);
        gtk_widget_set_focusable(widget, isAllowed);
    };
    auto* press = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), GDK_BUTTON_PRIMARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
    // The label itself takes the focus as the press goes on to it.
    on(label, press, "pressed", [widget, allow, held](int, double, double) {
        if (gtk_widget_has_focus(widget))
            return;
        held->hold(widget);
        allow(true);
    });
    addController(label, press);
    auto* focus = gtk_event_controller_focus_new();
    on(label, focus, "leave", [widget, allow, held] {
        MainLoop::post([alive = GRef(widget), allow, held] {
            if (hasFocusWithin(alive.get()))
                return;
            allow(false);
            held->release();
        });
    });
    addController(label, focus);
}

View makeLabel(GtkAccessibleRole role, const LabelOptions& options) {
    View view(GTK_WIDGET(g_object_new(
        textLabelType(), "accessible-role", role, "xalign", options.isCentered ? 0.5F : 0.0F, "justify",
        options.isCentered ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT, "wrap", options.lines != 1, "wrap-mode",
        options.breaksAnywhere ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR, "ellipsize",
        options.lines > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE, "lines", options.lines > 1 ? options.lines : -1,
        "selectable", options.isSelectable, "natural-wrap-mode", GTK_NATURAL_WRAP_NONE, "focusable", FALSE,
        // Else Tab would stop at text that can be selected, which cannot take the focus, and lose it there.
        "can-focus", !options.isSelectable, nullptr)));
    if (options.breaksAnywhere) {
        auto* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
        gtk_label_set_attributes(GTK_LABEL(view.widget()), attributes);
        pango_attr_list_unref(attributes);
    }
    if (options.isSelectable)
        takesFocusWhenPressed(view);
    return view;
}

/// Whether a text is so short that an ellipsis could not make it narrower. GTK measures such a text, where it may
/// end in one, as needing the ellipsis's width at least and its own at most, which it reports as a fault of the layout.
bool isNoWiderThanEllipsis(GtkLabel* label, const std::string& text) {
    const auto width = [label](const char* part) {
        const auto layout = adopt(gtk_widget_create_pango_layout(GTK_WIDGET(label), part));
        int pixels = 0;
        pango_layout_get_pixel_size(layout.get(), &pixels, nullptr);
        return pixels;
    };
    // With room to spare, since the font that the label is drawn in may still change with its style.
    return 2 * width(text.c_str()) <= 3 * width("…");
}

View showing(View label, LiveText text, int lines) {
    followText(label, std::move(text), [label = GTK_LABEL(label.widget()), lines](const char* value) {
        if (lines <= 0) {
            gtk_label_set_text(label, value);
            return;
        }
        const auto line = Text::repaired(asOneLine(value));
        gtk_label_set_ellipsize(label, isNoWiderThanEllipsis(label, line) ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
        gtk_label_set_text(label, line.c_str());
    });
    return label;
}

View hiddenWhileEmpty(const View& view, const LiveText& text) {
    return view.visible(text.isConstant() ? Live<bool>(!text().empty())
                                          : Live<bool>([text] { return !text().empty(); }));
}

std::string markupOf(const TextRun& run, bool hasLinks) {
    auto markup = escapedMarkup(run.text);
    for (const auto& [applies, tag] :
         {std::pair(run.isCode, "tt"), {run.isBold, "b"}, {run.isItalic, "i"}, {run.isStruck, "s"}}) {
        if (applies)
            markup = fmt::format("<{0}>{1}</{0}>", tag, markup);
    }
    return run.link && hasLinks ? fmt::format(R"(<a href="{}">{}</a>)", escapedMarkup(*run.link), markup) : markup;
}

/// Pango lays out a paragraph as one, and shapes the rest of it again for each line it breaks off, which takes
/// seconds for a paragraph of many thousand characters; a word too long for a line it breaks one character at a
/// time, in time that grows with the square of its length. So a rich text that wraps shows this many characters at
/// most, and fewer of long words; a paragraph goes on in a new one at a space after five thousand characters, and a
/// word may break after five hundred, where a zero-width space lets it. Lines that keep whole are shaped once, and
/// cut where no one reads on. What a text says in full stays with whoever gave it.
constexpr std::size_t longestWrappedText = 10'000;
constexpr std::size_t longestKeptText = 50'000;
constexpr std::size_t longestParagraph = 5'000;
constexpr std::size_t longestWord = 500;
/// Past this length a word is long, and a label shows no more than `mostInLongWords` of its characters in such words.
constexpr std::size_t longWord = 100;
constexpr std::size_t mostInLongWords = 2'000;
constexpr std::size_t longestKeptLine = 2'000;
constexpr std::string_view zeroWidthSpace = "\u200B";

/// A character that a label shows where its text has another, or none: a break in a long word, or a line break for a
/// space in a long paragraph. At a byte offset of the label's text.
struct ShownBreak {
    std::size_t offset;
    std::string original;
};

/// How much a label still shows as its runs are added: the characters that it may still take, and those since the
/// last break of a paragraph and of a line; and the bytes shown so far, with the breaks among them.
struct ShownLength {
    std::size_t budget;
    std::size_t inParagraph = 0;
    std::size_t inWord = 0;
    std::size_t inLongWords = 0;
    bool isCut = false;
    std::size_t shownBytes = 0;
    std::vector<ShownBreak> breaks;
};

/// A run's text as a label can lay it out.
std::string shownText(std::string_view text, bool keepsLines, ShownLength& length) {
    const auto shown = Text::prefix(text, length.budget);
    std::string result;
    result.reserve(shown.size() + shown.size() / 64);
    std::size_t counted = 0;
    for (const auto character : Text::characters(shown)) {
        const bool isBreak = character == "\n";
        length.inParagraph = isBreak ? 0 : length.inParagraph + 1;
        if (keepsLines) {
            ++counted;
            if (length.inParagraph > longestKeptLine) {
                if (length.inParagraph == longestKeptLine + 1)
                    result += "…";
                continue;
            }
        } else if (isBreak || Text::containsAny(character, Text::isWhitespace)) {
            ++counted;
            length.inWord = 0;
            if (length.inParagraph > longestParagraph) {
                length.breaks.push_back({length.shownBytes + result.size(), std::string(character)});
                result += "\n";
                length.inParagraph = 0;
                continue;
            }
        } else {
            if (++length.inWord > longWord && ++length.inLongWords > mostInLongWords) {
                length.isCut = true;
                break;
            }
            ++counted;
            if (length.inWord % longestWord == 1 && length.inWord > 1) {
                length.breaks.push_back({length.shownBytes + result.size(), {}});
                result += zeroWidthSpace;
            }
        }
        result += character;
    }
    length.budget = length.isCut ? 0 : length.budget - counted;
    length.isCut |= shown.size() < text.size();
    length.shownBytes += result.size();
    return result;
}

/// The part of a label's text from byte `from` to `to`, with each break that the label put in as the text had it.
std::string withoutShownBreaks(std::string_view shown, std::size_t from, std::size_t to,
                               const std::vector<ShownBreak>& breaks) {
    std::string text;
    auto at = std::ranges::lower_bound(breaks, from, {}, &ShownBreak::offset);
    for (; at != breaks.end() && at->offset < to; ++at) {
        text.append(shown.substr(from, at->offset - from));
        text += at->original;
        // A zero-width space, or a line break.
        from = at->offset + (at->original.empty() ? zeroWidthSpace.size() : 1);
    }
    text.append(shown.substr(from, to - from));
    return text;
}

/// Ctrl+C and the menu's Copy give what is selected as the text has it, without the breaks that only lay it out.
void copiesWithoutShownBreaks(const View& view, std::shared_ptr<const std::vector<ShownBreak>> breaks) {
    auto* label = GTK_LABEL(view.widget());
    on(view, label, "copy-clipboard", [label, breaks] {
        int start = 0;
        int end = 0;
        if (!gtk_label_get_selection_bounds(label, &start, &end))
            return;
        const char* shown = gtk_label_get_text(label);
        const auto byteAt = [shown](int offset) {
            return static_cast<std::size_t>(g_utf8_offset_to_pointer(shown, offset) - shown);
        };
        const auto text = withoutShownBreaks(shown, byteAt(start), byteAt(end), *breaks);
        gdk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(label)), text.c_str());
        g_signal_stop_emission_by_name(label, "copy-clipboard");
    });
}

/// The top of the picture, scaled to cover `size`.
GRef<GdkTexture> decode(const std::string& encoded, Size size) {
    const auto stream = adopt(g_memory_input_stream_new_from_data(encoded.data(), std::ssize(encoded), nullptr));
    const auto scaled =
        adopt(gdk_pixbuf_new_from_stream_at_scale(stream.get(), size.width, -1, TRUE, nullptr, nullptr));
    if (!scaled)
        return {};
    const int height = std::min(size.height, gdk_pixbuf_get_height(scaled.get()));
    const auto top = adopt(gdk_pixbuf_new_subpixbuf(scaled.get(), 0, 0, gdk_pixbuf_get_width(scaled.get()), height));
    return adopt(gdk_texture_new_for_pixbuf(top.get()));
}

const char* titleOf(GtkListItem* item) {
    return gtk_string_object_get_string(GTK_STRING_OBJECT(gtk_list_item_get_item(item)));
}

View pressable(const View& content, Action action) {
    const View button(gtk_button_new());
    gtk_button_set_child(GTK_BUTTON(button.widget()), content.widget());
    on(button, button.widget(), "clicked",
       [widget = button.widget(), action = std::move(action)] { perform(widget, action); });
    return button;
}

/// One line of bounded length, as other text from outside; where the button is narrower than that line, as with large
/// text, it goes on between words rather than end in an ellipsis.
/// A single word, which has nowhere to wrap, keeps GTK's plain line: beside a centred icon button a wrapping one
/// makes a row taller for a wide width than for its narrowest, which GTK reports as overlapping.
View buttonLabel(const LiveText& title, bool isCentered) {
    const auto label = Label(title, {.lines = 1, .isCentered = isCentered});
    followText(label, title, [widget = label.widget()](const char* text) {
        const bool wraps = std::string_view(text).find(' ') != std::string_view::npos;
        g_object_set(widget, "ellipsize", wraps ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END, "wrap", wraps,
                     "wrap-mode", PANGO_WRAP_WORD, nullptr);
    });
    return label;
}

/// For any control with the property "active".
View tiedToActive(const View& control, Binding<bool> isOn) {
    auto* widget = control.widget();
    const auto read = [widget] {
        gboolean isActive = FALSE;
        g_object_get(widget, "active", &isActive, nullptr);
        return isActive != FALSE;
    };
    tie(control, std::move(isOn), widget, "notify::active", read,
        [widget](bool isActive) { g_object_set(widget, "active", isActive, nullptr); });
    return control;
}

} // namespace

View Label(LiveText text, LabelOptions options) {
    return showing(makeLabel(GTK_ACCESSIBLE_ROLE_LABEL, options), std::move(text), options.lines);
}

View Heading(LiveText text, LabelOptions options) {
    return showing(makeLabel(GTK_ACCESSIBLE_ROLE_HEADING, options), std::move(text), options.lines).style("heading");
}

View Footnote(LiveText text, LabelOptions options) {
    return hiddenWhileEmpty(Label(text, options), text).style("caption secondary");
}

View ErrorText(LiveText text) {
    return hiddenWhileEmpty(Label(text), text).style("caption error");
}

View RichText(Live<std::vector<TextRun>> runs, std::function<void(std::string)> openLink, RichTextOptions options) {
    constexpr GtkAccessibleRole roles[] = {GTK_ACCESSIBLE_ROLE_LABEL, GTK_ACCESSIBLE_ROLE_HEADING,
                                           GTK_ACCESSIBLE_ROLE_CELL, GTK_ACCESSIBLE_ROLE_COLUMN_HEADER};
    const auto view = makeLabel(roles[static_cast<int>(options.role)], {.isSelectable = true}).style("rich-text");
    auto* label = GTK_LABEL(view.widget());
    gtk_label_set_wrap(label, !options.keepsLines);
    const auto placement = options.alignment == Align::center ? 0.5F : options.alignment == Align::end ? 1.0F : 0.0F;
    gtk_label_set_xalign(label, placement);
    gtk_label_set_justify(label, options.alignment == Align::center ? GTK_JUSTIFY_CENTER
                                 : options.alignment == Align::end  ? GTK_JUSTIFY_RIGHT
                                                                    : GTK_JUSTIFY_LEFT);
    const auto breaks = std::make_shared<std::vector<ShownBreak>>();
    follow(view, std::move(runs),
           [label, breaks, hasLinks = bool(openLink),
            keepsLines = options.keepsLines](const std::vector<TextRun>& current) {
               std::string markup;
               ShownLength length{.budget = keepsLines ? longestKeptText : longestWrappedText};
               for (const auto& run : current) {
                   if (length.budget == 0) {
                       length.isCut = true;
                       break;
                   }
                   auto shown = run;
                   shown.text = shownText(run.text, keepsLines, length);
                   markup += markupOf(shown, hasLinks);
                   if (length.isCut)
                       break;
               }
               if (length.isCut)
                   markup += "…";
               *breaks = std::move(length.breaks);
               gtk_label_set_markup(label, markup.c_str());
           });
    copiesWithoutShownBreaks(view, breaks);
    if (openLink)
        on(view, view.widget(), "activate-link",
           [widget = view.widget(), openLink = std::move(openLink)](char* address) -> gboolean {
               perform(widget, [&] { openLink(address); });
               return TRUE;
           });
    return view;
}

View Icon(Live<Symbol> symbol, int size) {
    const View view(GTK_WIDGET(g_object_new(GTK_TYPE_IMAGE, "pixel-size", size, "accessible-role",
                                            GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr)));
    follow(view, std::move(symbol), [image = GTK_IMAGE(view.widget())](Symbol current) {
        gtk_image_set_from_icon_name(image, iconName(current));
    });
    return view;
}

View Picture(Live<std::string> encoded, Size size) {
    // Decoded at twice the size, to stay sharp on a dense screen; the overlay keeps that from the layout.
    const View picture(GTK_WIDGET(g_object_new(GTK_TYPE_PICTURE, "content-fit", GTK_CONTENT_FIT_COVER,
                                               "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr)));
    follow(picture, std::move(encoded), [widget = GTK_PICTURE(picture.widget()), size](const std::string& data) {
        const auto texture = data.empty() ? GRef<GdkTexture>() : decode(data, {2 * size.width, 2 * size.height});
        gtk_picture_set_paintable(widget, GDK_PAINTABLE(texture.get()));
    });
    return Overlay(View(adw_bin_new()).minimumSize(size), {picture}).clipped();
}

View Circles(Size size, std::vector<Circle> circles, Color color) {
    using Draw = std::function<void(cairo_t*)>;
    const View view(gtk_drawing_area_new());
    auto& draw = keepWith<Draw>(view.widget(), [circles = std::move(circles), color](cairo_t* context) {
        for (const auto& circle : circles) {
            cairo_new_sub_path(context);
            cairo_arc(context, circle.x, circle.y, circle.radius, 0, 2 * std::numbers::pi);
        }
        cairo_set_fill_rule(context, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
        cairo_fill(context);
    });
    const auto call = [](GtkDrawingArea*, cairo_t* context, int, int, gpointer data) {
        (*static_cast<Draw*>(data))(context);
    };
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(view.widget()), call, &draw, nullptr);
    return view.minimumSize(size).centered();
}

namespace {

/// Four tips joined by curves that bow towards the centre, as the sparkle symbol has them.
void sparklePath(cairo_t* context, double x, double y, double radius) {
    // Each side is a quadratic curve, drawn as the cubic that equals it, pulled towards a point near the centre.
    const double bend = 0.16 * radius;
    const double tips[][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    cairo_move_to(context, x, y - radius);
    for (int side = 0; side < 4; ++side) {
        const auto& from = tips[side];
        const auto& to = tips[(side + 1) % 4];
        const double fromX = x + from[0] * radius, fromY = y + from[1] * radius;
        const double toX = x + to[0] * radius, toY = y + to[1] * radius;
        const double controlX = x + (from[0] + to[0]) * bend, controlY = y + (from[1] + to[1]) * bend;
        cairo_curve_to(context, fromX + 2.0 / 3 * (controlX - fromX), fromY + 2.0 / 3 * (controlY - fromY),
                       toX + 2.0 / 3 * (controlX - toX), toY + 2.0 / 3 * (controlY - toY), toX, toY);
    }
    cairo_close_path(context);
}

} // namespace

View Sparkles(std::vector<Sparkle> sparkles, Color top, Color bottom) {
    struct Drawing {
        std::vector<Sparkle> sparkles;
        Color top;
        Color bottom;
    };
    const View view(
        GTK_WIDGET(g_object_new(GTK_TYPE_DRAWING_AREA, "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr)));
    auto& drawing = keepWith<Drawing>(view.widget(), Drawing{std::move(sparkles), top, bottom});
    const auto draw = [](GtkDrawingArea*, cairo_t* context, int width, int height, gpointer data) {
        const auto& drawing = *static_cast<const Drawing*>(data);
        for (const auto& sparkle : drawing.sparkles) {
            const double x = sparkle.x * width, y = sparkle.y * height, radius = sparkle.size / 2;
            const std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)> gradient(
                cairo_pattern_create_linear(x, y - radius, x, y + radius), cairo_pattern_destroy);
            for (const auto& [offset, color] : {std::pair(0.0, drawing.top), std::pair(1.0, drawing.bottom)})
                cairo_pattern_add_color_stop_rgba(gradient.get(), offset, color.red, color.green, color.blue,
                                                  color.alpha * sparkle.opacity);
            sparklePath(context, x, y, radius);
            cairo_set_source(context, gradient.get());
            cairo_fill(context);
        }
    };
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(view.widget()), draw, &drawing, nullptr);
    return view.passive().refusesFocus();
}

View Spinner() {
    return View(GTK_WIDGET(g_object_new(GTK_TYPE_SPINNER, "spinning", TRUE, nullptr))).centered();
}

View ProgressBar(Live<double> fraction) {
    const View view(gtk_progress_bar_new());
    follow(view, std::move(fraction), std::bind_front(gtk_progress_bar_set_fraction, GTK_PROGRESS_BAR(view.widget())));
    return view;
}

View EmptyState(Symbol symbol, LiveText title, LiveText description, View actions) {
    const auto notice =
        VStack(12, {
                       Icon(symbol, 72).style("dim-label").margin({.bottom = 12}),
                       Label(std::move(title), {.isCentered = true}).style("title-1"),
                       hiddenWhileEmpty(Label(description, {.isCentered = true}), description).style("secondary"),
                       actions ? actions.align(Align::center).margin({.top = 12}) : View(),
                   });
    return Scroll(notice.align(Align::fill, Align::center).margin(24).maximumWidth(460)).expandWidth();
}

View EmptyNotice(Symbol symbol, LiveText title, LiveText description) {
    return VStack(8,
                  {
                      Icon(symbol, 56).style("dim-label").margin({.bottom = 8}),
                      Label(std::move(title), {.isCentered = true}).style("title-3"),
                      hiddenWhileEmpty(Label(description, {.isCentered = true}), description).style("secondary"),
                  })
        .margin(24, 12)
        .maximumWidth(460)
        .align(Align::center, Align::start);
}

View Button(LiveText title, Action action) {
    return pressable(buttonLabel(title, true), std::move(action)).style("text-button").spokenAs(title);
}

View Button(LiveText title, Symbol symbol, Action action) {
    const auto content = HStack(6, {Icon(symbol), buttonLabel(title, false)}).align(Align::center);
    return pressable(content, std::move(action)).style("text-button").spokenAs(title);
}

View IconButton(LiveText name, Live<Symbol> symbol, Action action) {
    return pressable(Icon(std::move(symbol)), std::move(action))
        .style("flat image-button")
        .align(Align::fill, Align::center)
        .tooltip(name)
        .spokenAs(name);
}

View CustomButton(LiveText name, View content, Action action) {
    return pressable(content, std::move(action)).style("flat custom").spokenAs(std::move(name));
}

View IconToggle(LiveText name, Live<Symbol> symbol, Binding<bool> isOn) {
    const View button(gtk_toggle_button_new());
    gtk_button_set_child(GTK_BUTTON(button.widget()), Icon(std::move(symbol)).widget());
    return tiedToActive(button.style("image-button"), std::move(isOn))
        .style("flat")
        .align(Align::fill, Align::center)
        .tooltip(name)
        .spokenAs(name);
}

View SwitchControl(LiveText name, Binding<bool> isOn) {
    return tiedToActive(View(gtk_switch_new()), std::move(isOn)).centered().spokenAs(std::move(name));
}

View Checkbox(LiveText name, Binding<bool> isOn) {
    return tiedToActive(View(gtk_check_button_new()), std::move(isOn)).centered().spokenAs(std::move(name));
}

View DropDown(const std::string& name, Choices choices) {
    // GTK's lists insist on a selection, so a value that is none of the choices gets a blank one at the end.
    const auto count = static_cast<guint>(choices.titles.size());
    auto* titles = gtk_string_list_new(nullptr);
    for (const auto& title : choices.titles)
        gtk_string_list_append(titles, Text::repaired(title).c_str());
    const View view(gtk_drop_down_new(G_LIST_MODEL(titles), nullptr));
    auto* dropDown = GTK_DROP_DOWN(view.widget());

    auto* factory = gtk_signal_list_item_factory_new();
    connect(factory, "bind", [](GtkListItem* item) {
        // The choice is shown whole, up to a length that no row can be too narrow for; only a longer one is cut.
        constexpr std::size_t longestWhole = 28;
        const char* title = titleOf(item);
        const auto label = Label(title, {.lines = 1});
        gtk_label_set_width_chars(GTK_LABEL(label.widget()),
                                  static_cast<int>(std::min(Text::count(copyString(title)), longestWhole)));
        gtk_list_item_set_child(item, label.widget());
        // The button shows the choice in a list row of its own, which the button's name already says and which
        // never takes the focus from it.
        if (auto* row = gtk_widget_get_parent(label.widget()))
            gtk_widget_set_focusable(row, FALSE);
    });
    // The rows of the open list are named by their choice.
    auto* listFactory = gtk_drop_down_get_factory(dropDown);
    g_signal_connect_object(listFactory, "bind", G_CALLBACK(+[](GtkListItemFactory*, GtkListItem* item) {
                                auto* child = gtk_list_item_get_child(item);
                                if (auto* row = child ? gtk_widget_get_parent(child) : nullptr)
                                    gtk_accessible_update_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                                   titleOf(item), -1);
                            }),
                            dropDown, G_CONNECT_AFTER);
    gtk_drop_down_set_list_factory(dropDown, listFactory);
    gtk_drop_down_set_factory(dropDown, adopt(factory).get());
    // GTK's button inside the drop-down is what takes the focus.
    if (auto* button = gtk_widget_get_first_child(view.widget()))
        View(button).spokenAs(name);

    const auto read = [=] {
        const auto selected = gtk_drop_down_get_selected(dropDown);
        return selected < count ? static_cast<int>(selected) : -1;
    };
    tie(view, choices.selection, dropDown, "notify::selected", read, [=](int index) {
        const char* blank[] = {index < 0 ? "" : nullptr, nullptr};
        gtk_string_list_splice(titles, count, g_list_model_get_n_items(G_LIST_MODEL(titles)) - count, blank);
        gtk_drop_down_set_selected(dropDown, index < 0 ? count : index);
    });
    return view.align(Align::fill, Align::center).spokenAs(name);
}

View Segmented(const std::string& name, Choices choices) {
    Children segments;
    for (int index = 0; index < std::ssize(choices.titles); ++index) {
        const View button(gtk_toggle_button_new());
        gtk_button_set_child(GTK_BUTTON(button.widget()),
                             Label(choices.titles[index], {.lines = 1, .isCentered = true}).widget());
        const Binding<bool> isChosen([selection = choices.selection, index] { return selection() == index; },
                                     [selection = choices.selection, index](bool) { selection.set(index); });
        segments.emplace_back(
            tiedToActive(button, isChosen).style("text-button").expandWidth().spokenAs(choices.titles[index]));
    }
    return Linked(std::move(segments)).expandWidth(false).align(Align::fill, Align::center).spokenAs(name);
}

} // namespace Harnwick::UI
