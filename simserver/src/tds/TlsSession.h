#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

namespace qsim {

// The server's certificate and key (PEM files), loaded once and shared by every connection.
// TLS 1.2 only, as SQL Server speaks it inside TDS 7.x PRELOGIN packets, and no session tickets
// (they would arrive after the client has left the PRELOGIN framing).
class TlsContext {
public:
    // Throws std::runtime_error with OpenSSL's reason when a file cannot be used.
    TlsContext(const std::string& certificateFile, const std::string& keyFile);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    ssl_ctx_st* Get() const { return context_; }

private:
    ssl_ctx_st* context_ = nullptr;
};

// The server side of one TLS connection over memory buffers: the caller moves the bytes, inside
// TDS PRELOGIN packets during the handshake and straight on the socket afterwards. Not
// synchronised: one connection's thread uses it.
class TlsSession {
public:
    explicit TlsSession(const TlsContext& context);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Feeds handshake bytes from the client; returns the bytes to send back (possibly none).
    // Throws ProtocolError when the handshake fails.
    std::vector<uint8_t> Handshake(std::span<const uint8_t> input);
    bool HandshakeDone() const { return done_; }

    // After the handshake: ciphertext from the socket in, plaintext out. ReadPlain returns 0
    // when it needs more ciphertext; throws ConnectionLost when the client closed TLS and
    // ProtocolError on bad records.
    void PutCiphertext(std::span<const uint8_t> input);
    size_t ReadPlain(uint8_t* buffer, size_t size);
    // Plaintext or ciphertext waits in the buffers.
    bool HasPendingInput() const;
    // Encrypts plaintext; returns the records to write on the socket.
    std::vector<uint8_t> Encrypt(std::span<const uint8_t> plain);

private:
    std::vector<uint8_t> TakeOutput();

    ssl_st* ssl_ = nullptr;
    bio_st* input_ = nullptr;   // owned by ssl_
    bio_st* output_ = nullptr;  // owned by ssl_
    bool done_ = false;
};

}  // namespace qsim
