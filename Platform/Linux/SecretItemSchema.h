#pragma once

// The Secret Service schema of the vault's items, shared by the store and the tests that put
// items into a private keyring themselves. Items are matched by their "service" and "account"
// attributes alone, whichever program stored them, as generic keychain items are.

#include <libsecret/secret.h>

namespace velmo {

namespace Platform {

inline const SecretSchema& secretItemSchema() {
    static const SecretSchema schema = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return schema;
}

} // namespace Platform

} // namespace velmo
