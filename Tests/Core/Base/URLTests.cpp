#include "Base/URL.h"

#include <gtest/gtest.h>
#include <string>

namespace velmo {

namespace {

TEST(URLText, SecureOrLoopbackRule) {
    struct Case {
        std::string url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://auth.example.org", true},
        {"https://auth.example.org:8443/oauth/token", true},
        {"HTTPS://Auth.Example.org/x", true},
        {"https://[2001:db8::1]:443/x", true},
        {"http://127.0.0.1:1455/auth/callback", true},
        {"http://127.0.0.1", true},
        {"HTTP://127.0.0.1:8080/v1", true},
        {"http://127.0.0.1:8080#@evil.org", true}, // the fragment never reaches the host
        {"http://example.org", false},
        {"http://example.org:443/x", false},
        {"http://localhost:8080", false},
        {"http://[::1]:8080", false},
        {"http://127.0.0.2:8080", false},
        {"http://127.1:8080", false},
        {"http://2130706433/", false},
        {"http://127.0.0.1.example.org", false},
        {"http://127.0.0.1.:8080", false},
        {"http://127.0.0.1@evil.org", false},
        {"http://127.0.0.1:8080@evil.org/x", false},
        {"http://user:pw@127.0.0.1:8080", false},
        {"https://auth.example.org@evil.org", false},
        {"http://127.0.0.1\\@evil.org", false},
        {"http://127.0.0.1 @evil.org", false},
        {"http://127.0.0.1%2eexample.org", false},
        {"http://127.0.0.1:99999", false},
        {"http://127.0.0.1:", false},
        {"http://127.0.0.1:80x", false},
        {"http:127.0.0.1:8080", false},
        {"http:///127.0.0.1", false},
        {"https://", false},
        {"ftp://127.0.0.1", false},
        {"ws://127.0.0.1:80", false},
        {"127.0.0.1:8080", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLText::isSecureOrLoopback(c.url), c.accepted) << c.url;
}

} // namespace

} // namespace velmo
