/*
 * The constructor does the whole setup in one pass: it writes a key and certificate into the
 * folder, loads them into the server, lets the caller add its routes, binds a port and starts the
 * listening thread. It returns once that thread reports running, so a client can connect straight
 * away. The destructor stops the server and joins the thread before the members they use are
 * destroyed.
 */
#pragma once

// An HTTPS server on 127.0.0.1 at a free port, answering for a given host name with a certificate
// made for it by the fixture itself (a self-signed one, kept in a private folder). Clients reach it
// without naming a port by sending the name's port 443 to the server's (`connectTo`) and trusting
// the fixture's certificate (`certificateFile`), so that TLS is verified as for a real host.

#include "Support/TemporaryFolder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <httplib.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace velmo {

class TLSLoopbackServer {
public:
    using Routes = std::function<void(httplib::Server& server)>;

    TLSLoopbackServer(const std::string& hostName, const Routes& routes) {
        makeCertificate(hostName);
        // The server reads both PEM files here, so they must already be written and closed.
        server_ = std::make_unique<httplib::SSLServer>(certificateFile().c_str(), keyFile().c_str());
        if (!server_->is_valid()) throw std::runtime_error("the TLS server could not load its certificate");
        server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
        // One request per connection: a kept-open idle connection would hold one of the 16 pool
        // threads.
        server_->set_keep_alive_max_count(1);
        routes(*server_);
        // Binding before the thread starts makes the port known here, and connections are accepted
        // only after the routes are in place.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Without this wait an early destructor could call stop() on a server not yet running,
        // which does nothing, and then join a thread that never ends.
        while (!server_->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        connectTo_ = hostName + ":443:127.0.0.1:" + std::to_string(port_);
    }

    ~TLSLoopbackServer() {
        server_->stop();
        thread_.join();
    }

    TLSLoopbackServer(const TLSLoopbackServer&) = delete;
    TLSLoopbackServer& operator=(const TLSLoopbackServer&) = delete;

    int port() const { return port_; }
    // "<host>:443:127.0.0.1:<port>".
    const std::string& connectTo() const { return connectTo_; }
    std::string certificateFile() const { return (folder_.path() / "cert.pem").string(); }

private:
    std::string keyFile() const { return (folder_.path() / "key.pem").string(); }

    void makeCertificate(const std::string& hostName) {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        // X.509 versions count from zero, so 2 means v3, the version that allows extensions.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from an hour ago, which absorbs small clock differences, until 604800 seconds (7
        // days) ahead.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(hostName.c_str()), -1, -1, 0);
        // Issuer equals subject, so with CA:TRUE below the same file serves as server certificate
        // and trust root.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        const std::string altName = "DNS:" + hostName;
        for (const auto& [nid, value] :
             {std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")},
              std::pair{NID_subject_alt_name, altName},
              std::pair{NID_key_usage, std::string("critical,digitalSignature,keyCertSign")}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
            // X509_add_ext stores a copy, so the extension is still freed here.
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // The signature covers all the fields above, so signing comes last.
        X509_sign(certificate, key, EVP_sha256());

        FILE* keyOut = std::fopen(keyFile().c_str(), "w");
        // No cipher is given: the key is stored unencrypted and loads without a passphrase.
        PEM_write_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(keyOut);
        FILE* certificateOut = std::fopen(certificateFile().c_str(), "w");
        PEM_write_X509(certificateOut, certificate);
        std::fclose(certificateOut);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    // Declared first, so destroyed last, after the server and thread.
    TemporaryFolder folder_{"velmo-tls-"};
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::string connectTo_;
    std::thread thread_;
};

} // namespace velmo
