#include "Features/ComputerLink/LinkEventReader.h"
#include "Features/ComputerLink/LinkMessages.h"
#include "Features/ComputerLink/LinkRequestParser.h"
#include "Features/ComputerLink/PairingCode.h"
#include "Platform/TLS/TLS.h"
#include "Require.h"

#include <stdexcept>

using namespace Harnwick;

namespace {

/// A request read in two pieces is the request read whole.
void checkRequest(std::string_view bytes, std::size_t cut) {
    LinkRequestParser whole;
    LinkRequestParser pieces;
    whole.feed(bytes);
    pieces.feed(bytes.substr(0, cut));
    pieces.feed(bytes.substr(cut));
    require(whole.state() == pieces.state());
    if (whole.state() != LinkRequestParser::State::complete)
        return;
    const auto& request = whole.request();
    require(request.body.size() <= LinkRequestParser::maximumBodyBytes && request.path.starts_with('/'));
    require(request.body == pieces.request().body && request.path == pieces.request().path);
    if (const auto generation = LinkMessages::decodeGenerate(request.body)) {
        const auto again = LinkMessages::decodeGenerate(LinkMessages::encode(*generation));
        require(again && again->modelID == generation->modelID &&
                again->request.userPrompt == generation->request.userPrompt);
    }
}

std::optional<std::vector<LinkEventReader::Event>> eventsOf(std::string_view bytes, std::size_t cut) {
    LinkEventReader reader;
    try {
        auto events = reader.feed(bytes.substr(0, cut));
        for (auto& event : reader.feed(bytes.substr(cut)))
            events.push_back(std::move(event));
        for (const auto& event : events) {
            try {
                LinkMessages::decodeEvent(event.name, event.data);
            } catch (const std::runtime_error&) {
                // A sentence for the user.
            }
        }
        return events;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

void checkAnswer(std::string_view bytes, std::size_t cut) {
    const auto whole = eventsOf(bytes, bytes.size());
    const auto pieces = eventsOf(bytes, cut);
    require(whole.has_value() == pieces.has_value());
    require(!whole || *whole == *pieces);
}

void checkCode(std::string_view text) {
    try {
        const auto code = PairingCode::decode(text);
        require(code.key.size() == 32 && !code.addresses.empty() && !code.id.empty() && !code.name.empty());
        require(PairingCode::decode(code.text()) == code);
    } catch (const PairingCodeError&) {
        // Each refusal is a sentence.
    }
}

/// Each identity that a hello names takes at least its length and its age, six bytes.
void checkHello(std::string_view bytes) {
    require(TLS::offeredIdentities(bytes).size() <= bytes.size() / 6);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto cut = std::min<std::size_t>(data[0], bytes.size());
    checkRequest(bytes, cut);
    checkAnswer(bytes, cut);
    checkHello(bytes);
    checkCode(bytes);
    checkCode(PairingCode::prefix + Base64URL::encode(bytes));
    return 0;
}
