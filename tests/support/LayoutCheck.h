#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace Harnwick {

/// The faults of size in a tree of widgets that GTK reports as it lays them out, each named by the path of widgets
/// that leads to it: a least width for some height that is more than the plain least width (and the same of
/// heights), and a natural size smaller than the least. Each visible widget is measured without a size, and for a
/// table of sizes from none to the largest that GTK asks for.
std::vector<std::string> layoutFaults(GtkWidget* root);

/// The same of a view as a window holds it, in a column under a header beside the sidebar, and what GTK warns of as
/// that column takes each width from its narrowest to a wide window's.
std::vector<std::string> layoutFaultsInWindow(GtkWidget* view);

/// Lays out text as the desktop's large text does, at 120 dots an inch, while it lives.
class LargeText {
public:
    LargeText();
    LargeText(const LargeText&) = delete;
    LargeText& operator=(const LargeText&) = delete;
    ~LargeText();

private:
    int previous_ = 0;
};

/// The warnings and criticals that GLib and GTK log while it lives, kept from the test's output.
class CaughtWarnings {
public:
    CaughtWarnings();
    CaughtWarnings(const CaughtWarnings&) = delete;
    CaughtWarnings& operator=(const CaughtWarnings&) = delete;
    ~CaughtWarnings();

    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
};

} // namespace Harnwick
