#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// Opens a PDF file of this computer, finds a section of it, and asks the assistant about its text.
UI::View PDFIntelligenceView(AppEnvironment&);

} // namespace Harnwick
