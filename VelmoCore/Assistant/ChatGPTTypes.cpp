#include "Assistant/ChatGPTTypes.h"

#include "Base/Defaults.h"
#include "Base/JSON.h"

namespace velmo {

std::string ChatGPTTokens::json() const {
    JSONValue::Object object{{"accessToken", accessToken},
                             {"refreshToken", refreshToken},
                             {"idToken", idToken},
                             {"accountID", accountID}};
    return JSON::write(JSONValue(std::move(object)));
}

std::optional<ChatGPTTokens> ChatGPTTokens::fromJSON(std::string_view text) {
    auto value = JSON::read(text);
    if (!value || !value->objectPayload()) return std::nullopt;
    auto field = [&](const char* name) -> const std::string* {
        auto member = value->member(name);
        return member ? member->stringPayload() : nullptr;
    };
    auto access = field("accessToken");
    auto refresh = field("refreshToken");
    auto id = field("idToken");
    auto account = field("accountID");
    if (!access || !refresh || !id || !account) return std::nullopt;
    return ChatGPTTokens{*access, *refresh, *id, *account};
}

ChatGPTEndpoints ChatGPTEndpoints::fromDefaults(const DefaultsStore& defaults) {
    ChatGPTEndpoints endpoints;
    auto take = [&](const char* key, std::string& field) {
        auto text = defaults.stringValue(key);
        if (text && !text->empty()) field = *text;
    };
    take(issuerKey, endpoints.issuer);
    take(apiOriginKey, endpoints.apiOrigin);
    take(responsesOriginKey, endpoints.responsesOrigin);
    take(clientIDKey, endpoints.clientID);
    return endpoints;
}

ChatGPTNetworkTransport::ChatGPTNetworkTransport(HTTPClient client) : client_(std::move(client)) {}

Expected<ChatGPTTransportReply, ChatGPTError>
ChatGPTNetworkTransport::send(const HTTPRequest& request,
                              const std::shared_ptr<HTTPCancellation>& cancellation) {
    auto reply = client_.fetch(request, maxReplyBytes, cancellation);
    if (!reply)
        return unexpected(reply.error().kind == HTTPError::Kind::cancelled ? ChatGPTError::timeout()
                                                                           : ChatGPTError::network());
    return ChatGPTTransportReply{reply->status, std::move(reply->body)};
}

} // namespace velmo
