/*
 * Runs the server side of TLS 1.2 through OpenSSL memory BIOs, so the caller carries the
 * ciphertext in and out itself. TlsContext loads the certificate and key once, and each TlsSession
 * is created from it. A session is fed client bytes through Handshake until HandshakeDone, and
 * afterwards through PutCiphertext and ReadPlain, while Encrypt turns replies into records. Every
 * call that leaves records in the output BIO returns them by draining it through TakeOutput.
 */
#include "tds/TlsSession.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <stdexcept>

#include "tds/ProtocolError.h"

namespace qsim {
namespace {

// OpenSSL's queued errors as one line (and the queue emptied).
std::string OpenSslErrors() {
    std::string text;
    // Draining the whole queue keeps old errors from being attached to a later, unrelated failure.
    for (unsigned long code; (code = ERR_get_error()) != 0;) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        text += (text.empty() ? "" : "; ") + std::string(line);
    }
    return text.empty() ? "unknown TLS error" : text;
}

}  // namespace

TlsContext::TlsContext(const std::string& certificateFile, const std::string& keyFile) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr) {
        throw std::runtime_error("TLS: " + OpenSslErrors());
    }
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_options(context_, SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(context_, SSL_SESS_CACHE_OFF);
    if (SSL_CTX_use_certificate_chain_file(context_, certificateFile.c_str()) != 1) {
        // The reason is read before the context is freed. The context is freed here because a
        // throwing constructor never reaches the destructor.
        const std::string reason = OpenSslErrors();
        SSL_CTX_free(context_);
        throw std::runtime_error("cannot use the certificate '" + certificateFile + "': " + reason);
    }
    if (SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context_) != 1) {
        const std::string reason = OpenSslErrors();
        SSL_CTX_free(context_);
        throw std::runtime_error("cannot use the key '" + keyFile + "': " + reason);
    }
}

TlsContext::~TlsContext() {
    SSL_CTX_free(context_);
}

TlsSession::TlsSession(const TlsContext& context) {
    ssl_ = SSL_new(context.Get());
    input_ = BIO_new(BIO_s_mem());
    output_ = BIO_new(BIO_s_mem());
    // Frees whatever was created. OpenSSL's free functions accept null, so a partial failure is
    // cleaned up by the same three calls.
    if (ssl_ == nullptr || input_ == nullptr || output_ == nullptr) {
        BIO_free(input_);
        BIO_free(output_);
        SSL_free(ssl_);
        throw std::runtime_error("TLS: " + OpenSslErrors());
    }
    // From here ssl_ owns both BIOs, which is why the destructor frees only ssl_. The accept state
    // makes the handshake wait for the client's hello as a server.
    SSL_set_bio(ssl_, input_, output_);
    SSL_set_accept_state(ssl_);
}

TlsSession::~TlsSession() {
    SSL_free(ssl_);
}

std::vector<uint8_t> TlsSession::TakeOutput() {
    // Sized to all pending output so that one read empties the BIO. A failed read yields an empty
    // result rather than unread bytes.
    std::vector<uint8_t> bytes(BIO_ctrl_pending(output_));
    if (!bytes.empty()) {
        const int n = BIO_read(output_, bytes.data(), static_cast<int>(bytes.size()));
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    return bytes;
}

std::vector<uint8_t> TlsSession::Handshake(std::span<const uint8_t> input) {
    if (!input.empty()) {
        BIO_write(input_, input.data(), static_cast<int>(input.size()));
    }
    // WANT_READ or WANT_WRITE only mean the client must send more. Whatever this step produced is
    // still returned, including the last flight sent when the handshake completes.
    const int result = SSL_do_handshake(ssl_);
    if (result == 1) {
        done_ = true;
    } else {
        const int error = SSL_get_error(ssl_, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            throw ProtocolError("TLS handshake failed: " + OpenSslErrors());
        }
    }
    return TakeOutput();
}

void TlsSession::PutCiphertext(std::span<const uint8_t> input) {
    if (!input.empty()) {
        BIO_write(input_, input.data(), static_cast<int>(input.size()));
    }
}

size_t TlsSession::ReadPlain(uint8_t* buffer, size_t size) {
    // Capped at 2^30 bytes so that the length fits the int that SSL_read takes.
    const int result = SSL_read(ssl_, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    if (result > 0) {
        return static_cast<size_t>(result);
    }
    switch (SSL_get_error(ssl_, result)) {
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
            // No complete record is available yet: the caller must add ciphertext and call again.
            return 0;
        case SSL_ERROR_ZERO_RETURN:
            throw ConnectionLost("the client closed TLS");
        default:
            throw ProtocolError("TLS: " + OpenSslErrors());
    }
}

bool TlsSession::HasPendingInput() const {
    // Checks both the decrypted bytes already held by SSL and the ciphertext not yet processed, so
    // a caller does not wait on the socket while a record is buffered.
    return SSL_pending(ssl_) > 0 || BIO_ctrl_pending(input_) > 0;
}

std::vector<uint8_t> TlsSession::Encrypt(std::span<const uint8_t> plain) {
    size_t done = 0;
    while (done < plain.size()) {
        // Writes in slices of at most 1 MiB to fit an int. For example, 2.5 MiB of plaintext takes
        // three SSL_write calls, and all the records are returned together.
        const int chunk = static_cast<int>(std::min<size_t>(plain.size() - done, 1 << 20));
        const int result = SSL_write(ssl_, plain.data() + done, chunk);
        if (result <= 0) {
            throw ConnectionLost("TLS: " + OpenSslErrors());
        }
        done += static_cast<size_t>(result);
    }
    return TakeOutput();
}

}  // namespace qsim
