#pragma once

#include "Platform/Async/Background.h"
#include "Platform/Base/Bytes.h"
#include "Platform/Storage/File.h"

#include <stdexcept>
#include <string>

namespace Harnwick {

/// Reads the English text of a picture, on this computer. It has a thread of its own, on which the recogniser is made
/// for a picture and kept while more wait.
class ImageTextRecognizer : Pinned {
public:
    class Unavailable : public std::runtime_error {
    public:
        Unavailable()
            : std::runtime_error("Text recognition needs its English data, which is not installed. Install the package "
                                 "tesseract-ocr-eng, then try again.") {}
    };

    class Failed : public std::runtime_error {
    public:
        Failed() : std::runtime_error("The text of this picture couldn’t be recognized.") {}
    };

    static ImageTextRecognizer& shared();
    ImageTextRecognizer();
    ~ImageTextRecognizer();

    /// Where the English data is looked for: the folder that `TESSDATA_PREFIX` names, else the system's.
    static Path dataFolder();
    /// Whether the English data is there now. Installing it later needs no restart.
    static bool isAvailable();

    /// The lines of text of a PNG or JPEG in the recogniser's order, joined by line feeds. The empty text for bytes
    /// that are no picture. Throws `Unavailable` or `Failed`.
    Task<std::string> recognize(Bytes image);

private:
    class Engine;

    std::shared_ptr<Engine> engine_;
    WorkQueue queue_;
};

} // namespace Harnwick
