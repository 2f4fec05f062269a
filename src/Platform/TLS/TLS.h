#pragma once

#include "Platform/Base/Date.h"
#include "Platform/Base/Handle.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

/// TLS 1.3 over TCP with an external pre-shared key and no certificate, as two of the user's own computers speak it.
/// Only the suites TLS_AES_128_GCM_SHA256 and TLS_CHACHA20_POLY1305_SHA256, always with an (EC)DHE exchange, so that
/// a key that leaks later does not open what was recorded before. Never a plain connection.
///
/// Every call blocks: use it from a thread of its own.
namespace Harnwick::TLS {

constexpr std::size_t keySize = 32;

struct PreSharedKey {
    /// Sent in the clear; names the key, not the user.
    std::string identity;
    /// `keySize` bytes.
    std::string key;
};

/// 32 random bytes from OpenSSL's generator.
std::string randomKey();

/// Lets go of what OpenSSL keeps for the calling thread, such as its random generator, which it otherwise holds until
/// the thread ends. For pooled threads, which can outlive the process's own teardown.
void releaseThreadState() noexcept;

class Error : public std::runtime_error {
public:
    enum class Kind {
        /// No TCP connection: the computer is off, elsewhere, or nothing listens.
        unreachable,
        /// A TCP connection, then the handshake failed: the other end holds another key.
        handshakeFailed,
        timedOut,
        /// The peer went away or broke the protocol.
        connectionLost,
        addressInUse,
    };

    Error(Kind kind, const char* message) : std::runtime_error(message), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

/// One connection, once its handshake is done.
class Connection {
public:
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    /// Up to `capacity` bytes, waiting at most `timeout`; empty when the peer has closed the connection.
    std::string read(std::size_t capacity, Duration timeout);
    void write(std::string_view bytes);
    /// The descriptor, for `poll`; readable means `read` has something, or the end.
    int descriptor() const { return socket_; }
    /// Whether bytes that were read are buffered within TLS.
    bool hasPending() const;
    /// Ends a `read` that waits, from any thread. The connection is unusable after it.
    void interrupt() const;
    /// The address of the other end, as digits.
    const std::string& peerAddress() const { return peer_; }

private:
    friend class Listener;
    friend Connection connect(const std::string&, int, const PreSharedKey&, Duration, const std::stop_token&);

    Connection(int socket, ssl_st* session, std::string peer);
    void close() noexcept;

    int socket_ = -1;
    ssl_st* session_ = nullptr;
    std::string peer_;
};

/// Connects to `address` (digits of IPv4 or IPv6), waiting at most `timeout` for TCP and as long again for the
/// handshake. A stop request ends the wait with `unreachable`.
Connection connect(const std::string& address, int port, const PreSharedKey& key, Duration timeout,
                   const std::stop_token& stop = {});

/// The key for an identity that a client offers; none refuses it.
using KeyLookup = std::function<std::optional<std::string>(std::string_view identity)>;

enum class HandshakeStep {
    /// The handshake takes up what the client has sent.
    reading,
    /// It waits for the client, as does what follows the handshake.
    waiting,
    /// The handshake has ended with the client's Finished, which only a client with the key can send: a hello whose
    /// binder matches proves nothing, since it may be the paired computer's, captured and sent again. What follows
    /// waits for the client.
    keyProved,
};

/// The identities of the pre-shared keys that a client's hello offers, when `bytes` begin with its first record and
/// that holds the hello whole; none otherwise.
std::vector<std::string> offeredIdentities(std::string_view bytes);

/// Listens on every address of this computer.
class Listener {
public:
    /// Throws `addressInUse` when another program has the port.
    Listener(int port, KeyLookup keys);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    struct Accepted {
        int socket;
        /// The client's address, in digits.
        std::string peer;
        /// Its first bytes, already in, are a hello that offers a key of ours, whose binder matches it. Only a client
        /// with the key makes such a hello, but it may have been captured and sent instead: it proves nothing until
        /// the handshake has.
        bool offersKnownKey = false;
    };
    /// The next TCP connection, without its handshake; none once `close` was called. One whose first bytes are a
    /// hello that offers our key and that its binder does not match, or a hello that matched the key before, is closed
    /// at once: a client with the key makes each hello anew, so the second is a hello captured and sent again.
    std::optional<Accepted> acceptSocket();
    /// Takes the socket over and does the handshake. The client's first bytes must come within `firstBytes`, and the
    /// whole handshake end within `timeout`, however slowly the bytes trickle in. A client without the key fails here,
    /// and so does one whose hello matched the key before, as soon as its hello is read.
    /// `stepped` hears what the handshake does, in the thread that calls this.
    Connection handshake(int socket, Duration firstBytes, Duration timeout,
                         const std::function<void(HandshakeStep)>& stepped = {});
    /// Ends `acceptSocket` in any thread.
    void close();

    int port() const { return port_; }

    struct SeenHellos;

private:
    /// Whether the hello that `bytes` hold whole in their first record has a binder that matches the key it offers.
    bool matchesKey(std::string_view bytes) const;

    int socket_ = -1;
    int port_ = 0;
    KeyLookup keys_;
    std::unique_ptr<SeenHellos> seen_;
    ssl_ctx_st* context_ = nullptr;
    ssl_ctx_st* probeContext_ = nullptr;
};

} // namespace Harnwick::TLS

namespace Harnwick::Network {

/// This computer's IPv4 addresses and its global IPv6 ones, as digits; the loopback addresses last.
std::vector<std::string> localAddresses();
/// The computer's name on the network.
std::string computerName();

} // namespace Harnwick::Network
