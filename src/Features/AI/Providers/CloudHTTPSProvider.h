#pragma once

#include "Features/AI/CloudAIVendor.h"
#include "Features/AI/LLMProvider.h"
#include "Platform/HTTP/HTTPMessage.h"

namespace Harnwick {

/// A cloud vendor's model, one HTTPS request a generation. The vendor's key is read from the keyring as the request
/// is sent. A redirect or any status outside 2xx is a failure, and so is an error that the reply streams after its
/// status said success. Dropping the stream closes the connection.
class CloudHTTPSProvider : public LLMProvider {
public:
    /// `baseURL` must be HTTPS; nothing is sent otherwise.
    CloudHTTPSProvider(CloudAIVendor vendor, URL baseURL, std::string model);

    GenerationStream streamGenerate(GenerationRequest request) override;

    /// What carries `request` to the vendor, as the vendor's interface wants it.
    HTTPRequest httpRequest(const GenerationRequest& request, std::string_view apiKey) const;

private:
    CloudAIVendor vendor_;
    URL baseURL_;
};

} // namespace Harnwick
