#include "Features/Assistant/Answering/BoundedReply.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

void BoundedReply::apply(const GenerationEvent& event) {
    if (event.kind == GenerationEvent::Kind::toolCall)
        return;
    event.applyTo(text_);
    length_ = (event.kind == GenerationEvent::Kind::token ? length_ : 0) + Text::count(event.text);
    if (length_ > limit_)
        length_ = Text::count(text_);
    isCut_ = length_ > limit_;
    if (isCut_)
        text_.resize(Text::prefix(text_, limit_).size());
}

} // namespace Harnwick
