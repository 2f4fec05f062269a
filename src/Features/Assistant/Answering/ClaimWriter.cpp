#include "Features/Assistant/Answering/ClaimWriter.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/Assistant/Answering/BoundedReply.h"

#include <fmt/format.h>

namespace Harnwick {

using EvidenceAnswer::Claims;

namespace {

constexpr std::size_t longestReply = 12'000;
constexpr std::string_view correction =
    "\nThe previous draft did not meet the evidence schema. Use valid passage IDs and only supported facts.";

std::string reviewPrompt(const Claims& draft) {
    std::string prompt(EvidenceAnswer::reviewInstruction());
    for (int number = 0; const auto& claim : draft)
        prompt +=
            fmt::format("\nClaim {}: {} | cited passages: [{}]", ++number, claim.text, fmt::join(claim.evidence, ", "));
    return prompt;
}

} // namespace

Task<Claims> ClaimWriter::draftAndReview(EvidenceAnswer::Passages passages, std::string task,
                                         std::string progressLabel) {
    const auto pages = EvidenceAnswer::context(passages);
    const auto draftPrompt = [&](std::string_view remark) {
        return fmt::format("{}{}\nRequest: {}\nTask: {}", EvidenceAnswer::instruction(), remark, question_, task);
    };

    context_.progressLabel.set(std::move(progressLabel));
    auto draft = EvidenceAnswer::draft(co_await generate(draftPrompt(""), pages), passages);
    if (!draft)
        draft = EvidenceAnswer::draft(co_await generate(draftPrompt(correction), pages), passages);
    if (!draft)
        co_return {};

    context_.progressLabel.set("Checking each claim against its sources…");
    const auto review = co_await generate(reviewPrompt(*draft), pages);
    if (auto supported = EvidenceAnswer::reviewed(review, *draft, passages, comparing_)) {
        hasOmittedClaims_ |= supported->size() < draft->size();
        co_return std::move(*supported);
    }
    if (comparing_ || EvidenceAnswer::isReadableReview(review))
        co_return {};
    hasUnreviewedClaims_ = true;
    co_return std::move(*draft);
}

Task<std::string> ClaimWriter::generate(std::string prompt, std::vector<PageContent> pages) {
    auto events = context_.llm.stream({
        .userText = std::move(prompt),
        .pages = pages,
        .isPrivate = context_.request.isPrivate,
        .requiresOnDevice = context_.request.requiresOnDevice,
        .answerID = context_.answerID,
    });
    BoundedReply reply(longestReply);
    while (const auto event = co_await events.next()) {
        reply.apply(*event);
        if (reply.isCut())
            throw HarnwickError::contextTooLarge(longestReply / 4);
    }
    co_return reply.text();
}

} // namespace Harnwick
