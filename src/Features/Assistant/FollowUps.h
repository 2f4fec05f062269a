#pragma once

#include "Core/Page/PageContent.h"

namespace Harnwick::FollowUps {

/// Up to three questions to offer after an answer, made from its page, if it has one, without a model.
std::vector<std::string> chips(std::string_view answer, const PageContent* page);

} // namespace Harnwick::FollowUps
