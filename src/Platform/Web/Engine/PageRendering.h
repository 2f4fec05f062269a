#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Base/Bytes.h"
#include "Platform/Web/Engine/Conversions.h"

/// A page as a picture, as a document and on paper.
namespace Harnwick::PageRendering {

std::optional<Bytes> iconPNG(WebKitWebView*);
Task<Bytes> snapshotJPEG(GRef<WebKitWebView>, int maximumWidth, double quality);
/// None for a picture of one colour.
Task<std::optional<Bytes>> previewJPEG(GRef<WebKitWebView>, int maximumWidth, double quality);
/// Whether every pixel has the colour of the first, give or take what compression and scaling blur.
bool isOneColour(GdkPixbuf*);
Task<Bytes> snapshotPNG(GRef<WebKitWebView>);
Task<Bytes> createPDF(GRef<WebKitWebView>);
void showPrintDialog(WebKitWebView*, const std::string& jobName);

} // namespace Harnwick::PageRendering
