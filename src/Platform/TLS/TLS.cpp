#include "Platform/TLS/TLS.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace Harnwick {
namespace {

std::string digitsOfAddress(const sockaddr_storage& address) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET) {
        const auto& inet = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &inet.sin_addr, text.data(), text.size());
    } else {
        const auto& inet6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &inet6.sin6_addr, text.data(), text.size());
    }
    std::string digits(text.data());
    if (digits.starts_with("::ffff:") && digits.find('.') != std::string::npos)
        digits.erase(0, 7);
    return digits;
}

} // namespace
} // namespace Harnwick

namespace Harnwick::TLS {
namespace {

constexpr auto suites = "TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
// TLS_AES_128_GCM_SHA256: the pre-shared key is bound to its hash, SHA-256, which both suites share.
constexpr std::array<unsigned char, 2> keySuite = {0x13, 0x01};

void ignoreBrokenPipes() {
    // A peer that goes away mid-write must cost one connection, not the process.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

using Context = Handle<SSL_CTX, SSL_CTX_free>;

Context newContext(const SSL_METHOD* method) {
    ignoreBrokenPipes();
    Context context(SSL_CTX_new(method));
    if (!context || !SSL_CTX_set_min_proto_version(context.get(), TLS1_3_VERSION) ||
        !SSL_CTX_set_max_proto_version(context.get(), TLS1_3_VERSION) ||
        !SSL_CTX_set_ciphersuites(context.get(), suites))
        throw std::runtime_error("TLS could not be set up.");
    // No resumption: every connection proves the key anew.
    SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(context.get(), 0);
    return context;
}

SSL_SESSION* sessionWithKey(SSL* ssl, std::string_view key) {
    const SSL_CIPHER* cipher = SSL_CIPHER_find(ssl, keySuite.data());
    SSL_SESSION* session = SSL_SESSION_new();
    if (!session || !cipher || key.size() != keySize ||
        !SSL_SESSION_set1_master_key(session, reinterpret_cast<const unsigned char*>(key.data()), key.size()) ||
        !SSL_SESSION_set_cipher(session, cipher) || !SSL_SESSION_set_protocol_version(session, TLS1_3_VERSION)) {
        SSL_SESSION_free(session);
        return nullptr;
    }
    return session;
}

int findSession(SSL* ssl, const unsigned char* identity, std::size_t length, SSL_SESSION** session) {
    const auto* keys = static_cast<const KeyLookup*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    *session = nullptr;
    const auto key = (*keys)(std::string_view(reinterpret_cast<const char*>(identity), length));
    // Without a key the handshake goes on without one, and fails for want of a certificate.
    if (key)
        *session = sessionWithKey(ssl, *key);
    return 1;
}

int useSession(SSL* ssl, const EVP_MD* digest, const unsigned char** identity, std::size_t* length,
               SSL_SESSION** session) {
    const auto* key = static_cast<const PreSharedKey*>(SSL_get_app_data(ssl));
    *session = sessionWithKey(ssl, key->key);
    if (!*session)
        return 0;
    if (digest && digest != SSL_CIPHER_get_handshake_digest(SSL_SESSION_get0_cipher(*session))) {
        SSL_SESSION_free(*session);
        *session = nullptr;
        return 0;
    }
    *identity = reinterpret_cast<const unsigned char*>(key->identity.data());
    *length = key->identity.size();
    return 1;
}

/// Each piece goes out at once: an answer streams in small records, which waiting to fill a packet would hold back.
void sendAtOnce(int socket) {
    const int yes = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

void setTimeouts(int socket, Duration timeout) {
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    const timeval value{.tv_sec = microseconds / 1'000'000, .tv_usec = microseconds % 1'000'000};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

/// Why a call of OpenSSL failed; the error queue is emptied.
Error failure(SSL* ssl, int result, Error::Kind otherwise, const char* message) {
    const int reason = SSL_get_error(ssl, result);
    const bool timedOut = reason == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK);
    ERR_clear_error();
    if (timedOut)
        return {Error::Kind::timedOut, "The other computer did not answer in time."};
    return {otherwise, message};
}

struct Descriptor {
    int value = -1;

    explicit Descriptor(int value) : value(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(-1); }
    void reset(int other) {
        if (value >= 0)
            ::close(value);
        value = other;
    }
    int release() { return std::exchange(value, -1); }
};

} // namespace

std::string randomKey() {
    std::string key(keySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
        throw std::runtime_error("No random key could be made.");
    return key;
}

void releaseThreadState() noexcept {
    OPENSSL_thread_stop();
}

// Connection

Connection::Connection(int socket, ssl_st* session, std::string peer)
    : socket_(socket), session_(session), peer_(std::move(peer)) {}

Connection::Connection(Connection&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)),
      session_(std::exchange(other.session_, nullptr)),
      peer_(std::move(other.peer_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        socket_ = std::exchange(other.socket_, -1);
        session_ = std::exchange(other.session_, nullptr);
        peer_ = std::move(other.peer_);
    }
    return *this;
}

Connection::~Connection() {
    close();
}

void Connection::close() noexcept {
    if (session_) {
        // A polite end if the peer still listens; no waiting for its answer.
        SSL_shutdown(session_);
        SSL_free(std::exchange(session_, nullptr));
        ERR_clear_error();
    }
    if (socket_ >= 0)
        ::close(std::exchange(socket_, -1));
}

std::string Connection::read(std::size_t capacity, Duration timeout) {
    setTimeouts(socket_, timeout);
    std::string bytes(capacity, '\0');
    std::size_t count = 0;
    const int result = SSL_read_ex(session_, bytes.data(), capacity, &count);
    if (result <= 0) {
        const int reason = SSL_get_error(session_, result);
        if (reason == SSL_ERROR_ZERO_RETURN || (reason == SSL_ERROR_SYSCALL && errno == 0)) {
            ERR_clear_error();
            return {};
        }
        throw failure(session_, result, Error::Kind::connectionLost, "The connection was lost.");
    }
    bytes.resize(count);
    return bytes;
}

void Connection::write(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t count = 0;
        const int result = SSL_write_ex(session_, bytes.data(), bytes.size(), &count);
        if (result <= 0)
            throw failure(session_, result, Error::Kind::connectionLost, "The connection was lost.");
        bytes.remove_prefix(count);
    }
}

bool Connection::hasPending() const {
    return SSL_pending(session_) > 0;
}

void Connection::interrupt() const {
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

// The client

Connection connect(const std::string& address, int port, const PreSharedKey& key, Duration timeout,
                   const std::stop_token& stop) {
    addrinfo hints{.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        throw Error(Error::Kind::unreachable, "The address is not valid.");
    const Handle<addrinfo, freeaddrinfo> results(found);

    Descriptor socket{::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    Descriptor wake{eventfd(0, EFD_CLOEXEC)};
    if (socket.value < 0 || wake.value < 0)
        throw Error(Error::Kind::unreachable, "No connection could be opened.");
    const std::stop_callback onStop(stop, [fd = wake.value] { eventfd_write(fd, 1); });
    if (::connect(socket.value, found->ai_addr, found->ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            throw Error(Error::Kind::unreachable, "The other computer could not be reached.");
        std::array<pollfd, 2> waits{pollfd{.fd = socket.value, .events = POLLOUT},
                                    pollfd{.fd = wake.value, .events = POLLIN}};
        const auto milliseconds =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
        int error = 0;
        socklen_t size = sizeof error;
        if (poll(waits.data(), waits.size(), milliseconds) <= 0 || waits[1].revents ||
            getsockopt(socket.value, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            throw Error(Error::Kind::unreachable, "The other computer could not be reached.");
    }
    const int flags = fcntl(socket.value, F_GETFL);
    fcntl(socket.value, F_SETFL, flags & ~O_NONBLOCK);
    setTimeouts(socket.value, timeout);
    sendAtOnce(socket.value);

    static const Context context = [] {
        auto context = newContext(TLS_client_method());
        SSL_CTX_set_psk_use_session_callback(context.get(), useSession);
        // With no authority trusted, a certificate can never stand in for the key.
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
        return context;
    }();
    SSL* ssl = SSL_new(context.get());
    if (!ssl)
        throw Error(Error::Kind::unreachable, "No connection could be opened.");
    SSL_set_app_data(ssl, const_cast<PreSharedKey*>(&key));
    SSL_set_fd(ssl, socket.value);
    Connection connection(socket.release(), ssl, address);
    const int result = SSL_connect(ssl);
    SSL_set_app_data(ssl, nullptr);
    if (result != 1)
        throw failure(ssl, result, Error::Kind::handshakeFailed, "The other computer refused the key.");
    // A handshake that a certificate carried, not the key, is not ours.
    if (!SSL_session_reused(ssl))
        throw Error(Error::Kind::handshakeFailed, "The other computer did not use the key.");
    return connection;
}

// The server

namespace {

/// Reads a hello from the front, failing once past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::size_t> number(std::size_t size) {
        if (bytes_.size() < size)
            return std::nullopt;
        std::size_t value = 0;
        for (std::size_t index = 0; index < size; ++index)
            value = value << 8 | static_cast<unsigned char>(bytes_[index]);
        bytes_.remove_prefix(size);
        return value;
    }
    std::optional<std::string_view> bytes(std::size_t size) {
        if (bytes_.size() < size)
            return std::nullopt;
        const auto taken = bytes_.substr(0, size);
        bytes_.remove_prefix(size);
        return taken;
    }
    /// What follows a length of `lengthSize` bytes, as long as it says.
    std::optional<Reader> part(std::size_t lengthSize) {
        const auto length = number(lengthSize);
        const auto taken = length ? bytes(*length) : std::nullopt;
        return taken ? std::optional(Reader(*taken)) : std::nullopt;
    }
    bool isEmpty() const { return bytes_.empty(); }
    std::string_view rest() const { return bytes_; }

private:
    std::string_view bytes_;
};

struct Hello {
    /// The client's 32 random bytes, which the binder covers: no one without the key can change them.
    std::string_view random;
    std::vector<std::string> identities;
};

/// The hello that `bytes` begin with, when its first record holds it whole.
std::optional<Hello> helloIn(std::string_view bytes) {
    constexpr std::size_t handshakeRecord = 22;
    constexpr std::size_t clientHello = 1;
    constexpr std::size_t preSharedKeyExtension = 41;
    Reader record(bytes);
    if (record.number(1) != handshakeRecord || !record.number(2))
        return {};
    auto message = record.part(2);
    if (!message || message->number(1) != clientHello)
        return {};
    // The version and the random bytes, then the session's id, the suites and the compressions.
    auto hello = message->part(3);
    const auto random = hello && hello->bytes(2) ? hello->bytes(32) : std::nullopt;
    if (!random || !hello->part(1) || !hello->part(2) || !hello->part(1))
        return std::nullopt;
    auto extensions = hello->part(2);
    while (extensions && !extensions->isEmpty()) {
        const auto type = extensions->number(2);
        auto extension = extensions->part(2);
        if (!type || !extension)
            return std::nullopt;
        if (*type != preSharedKeyExtension)
            continue;
        auto offered = extension->part(2);
        Hello found{.random = *random, .identities = {}};
        while (offered && !offered->isEmpty()) {
            const auto identity = offered->part(2);
            if (!identity || !offered->bytes(4))
                return std::nullopt;
            found.identities.emplace_back(identity->rest());
        }
        return found;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> offeredIdentities(std::string_view bytes) {
    auto hello = helloIn(bytes);
    return hello ? std::move(hello->identities) : std::vector<std::string>();
}

/// The random bytes of the hellos that are being answered, and of the latest `capacity` hellos that matched the key.
/// Only a client with the key makes a hello that matches it, so no one else can push one out.
struct Listener::SeenHellos {
    static constexpr std::size_t capacity = 16'384;

    bool contains(std::string_view random) {
        const std::scoped_lock lock(mutex);
        const std::string key(random);
        return answering.contains(key) || matched.contains(key);
    }
    /// Takes `random` up for a connection; false when a hello with it is being answered or matched the key before.
    bool claim(const std::string& random) {
        const std::scoped_lock lock(mutex);
        return !matched.contains(random) && answering.insert(random).second;
    }
    /// The connection is done with the hello, which its binder matched or not.
    void settle(const std::string& random, bool hasMatched) {
        const std::scoped_lock lock(mutex);
        answering.erase(random);
        if (!hasMatched || !matched.insert(random).second)
            return;
        order.push_back(random);
        if (order.size() > capacity) {
            matched.erase(order.front());
            order.pop_front();
        }
    }

    std::mutex mutex;
    std::unordered_set<std::string> answering;
    std::unordered_set<std::string> matched;
    std::deque<std::string> order;
};

namespace {

/// A connection's claim on the random bytes of its hello, which a second connection with them is refused.
struct HelloClaim {
    Listener::SeenHellos* seen;
    std::string random;
    bool isClaimed = false;
    bool hasMatched = false;

    explicit HelloClaim(Listener::SeenHellos* seen) : seen(seen) {}
    HelloClaim(const HelloClaim&) = delete;
    HelloClaim& operator=(const HelloClaim&) = delete;
    ~HelloClaim() {
        if (isClaimed)
            seen->settle(random, hasMatched);
    }
};

int claimHello(SSL* ssl, int* alert, void*) {
    auto* claim = static_cast<HelloClaim*>(SSL_get_app_data(ssl));
    const unsigned char* bytes = nullptr;
    const auto size = SSL_client_hello_get0_random(ssl, &bytes);
    std::string random(reinterpret_cast<const char*>(bytes), size);
    // A second hello, after the server asked for another key share, has the first one's random bytes.
    if (claim->isClaimed ? random == claim->random : claim->seen->claim(random)) {
        claim->random = std::move(random);
        claim->isClaimed = true;
        return SSL_CLIENT_HELLO_SUCCESS;
    }
    *alert = SSL_AD_HANDSHAKE_FAILURE;
    return SSL_CLIENT_HELLO_ERROR;
}

} // namespace

Listener::Listener(int port, KeyLookup keys)
    : port_(port), keys_(std::move(keys)), seen_(std::make_unique<SeenHellos>()) {
    Descriptor socket{::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    const int yes = 1;
    const int no = 0;
    bool bound = false;
    if (socket.value >= 0) {
        setsockopt(socket.value, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(socket.value, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        sockaddr_in6 any{
            .sin6_family = AF_INET6, .sin6_port = htons(static_cast<std::uint16_t>(port)), .sin6_addr = in6addr_any};
        bound = ::bind(socket.value, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    }
    if (!bound && errno != EADDRINUSE) {
        // A system without IPv6.
        socket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        setsockopt(socket.value, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in any{
            .sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port)), .sin_addr = {INADDR_ANY}};
        bound = socket.value >= 0 && ::bind(socket.value, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    }
    // A connection is handed over once its first bytes are in, or after a second without: a client with the key,
    // which sends its hello at once, then takes its place with the hello to be read, and one that says nothing waits
    // that second in the system. Those that wait count in the backlog; past it, the system hands them over at once.
    const int deferredSeconds = 1;
    const int backlog = 512;
    setsockopt(socket.value, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferredSeconds, sizeof deferredSeconds);
    if (!bound || ::listen(socket.value, backlog) != 0) {
        if (errno == EADDRINUSE)
            throw Error(Error::Kind::addressInUse, "The port is in use.");
        throw Error(Error::Kind::unreachable, "The port could not be opened.");
    }
    // Port 0 lets the system choose.
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (getsockname(socket.value, reinterpret_cast<sockaddr*>(&local), &size) == 0)
        port_ = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                                  : reinterpret_cast<sockaddr_in&>(local).sin_port);
    auto context = newContext(TLS_server_method());
    SSL_CTX_set_psk_find_session_callback(context.get(), findSession);
    SSL_CTX_set_client_hello_cb(context.get(), claimHello, nullptr);
    static constexpr std::string_view sessionContext = "harnwick-link";
    SSL_CTX_set_session_id_context(context.get(), reinterpret_cast<const unsigned char*>(sessionContext.data()),
                                   sessionContext.size());
    SSL_CTX_set_app_data(context.get(), &keys_);
    // The same, but that it answers no hello: for trying a hello's binder before the hello takes a place.
    auto probeContext = newContext(TLS_server_method());
    SSL_CTX_set_psk_find_session_callback(probeContext.get(), findSession);
    SSL_CTX_set_session_id_context(probeContext.get(), reinterpret_cast<const unsigned char*>(sessionContext.data()),
                                   sessionContext.size());
    SSL_CTX_set_app_data(probeContext.get(), &keys_);
    context_ = context.release();
    probeContext_ = probeContext.release();
    socket_ = socket.release();
}

Listener::~Listener() {
    if (socket_ >= 0)
        ::close(socket_);
    SSL_CTX_free(context_);
    SSL_CTX_free(probeContext_);
}

bool Listener::matchesKey(std::string_view bytes) const {
    // The first record, which holds the hello whole, into a handshake of its own that answers into memory.
    const auto recordSize =
        5 + (std::size_t{static_cast<unsigned char>(bytes[3])} << 8 | static_cast<unsigned char>(bytes[4]));
    const Handle<SSL, SSL_free> probe(SSL_new(probeContext_));
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    if (!probe || !in || !out) {
        BIO_free(in);
        BIO_free(out);
        return false;
    }
    BIO_write(in, bytes.data(), static_cast<int>(std::min(recordSize, bytes.size())));
    // Past the hello it waits for more, as over the network.
    BIO_set_mem_eof_return(in, -1);
    SSL_set_bio(probe.get(), in, out);
    SSL_accept(probe.get());
    const bool matches = SSL_session_reused(probe.get()) == 1;
    ERR_clear_error();
    return matches;
}

std::optional<Listener::Accepted> Listener::acceptSocket() {
    while (true) {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        const int client = accept4(socket_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
        if (client >= 0) {
            // A hello fits in one packet, which the system has in before it hands the connection over.
            std::array<char, 4096> first{};
            const auto count = recv(client, first.data(), first.size(), MSG_PEEK | MSG_DONTWAIT);
            const auto hello = helloIn(std::string_view(first.data(), count > 0 ? static_cast<std::size_t>(count) : 0));
            if (hello && seen_->contains(hello->random)) {
                ::close(client);
                continue;
            }
            const bool known = hello && std::ranges::any_of(hello->identities, [this](const auto& each) {
                                   return keys_(each).has_value();
                               });
            // Anyone who has seen the key's identity can offer it; a hello whose binder does not match is no client
            // with the key.
            if (known && !matchesKey(std::string_view(first.data(), static_cast<std::size_t>(count)))) {
                ::close(client);
                continue;
            }
            return Accepted{client, digitsOfAddress(address), known};
        }
        if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE)
            continue;
        return std::nullopt;
    }
}

Connection Listener::handshake(int socket, Duration firstBytes, Duration timeout,
                               const std::function<void(HandshakeStep)>& stepped) {
    Descriptor owned{socket};
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size);
    sendAtOnce(socket);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
    const auto firstDeadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(firstBytes);
    // Waits for the socket until `until`; false once that has passed.
    const auto await = [socket](short events, std::chrono::steady_clock::time_point until) {
        while (true) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd wait{.fd = socket, .events = events};
            const int ready = poll(&wait, 1, static_cast<int>(left.count()));
            if (ready > 0)
                return true;
            if (ready == 0)
                return false;
            if (errno != EINTR)
                return true;
        }
    };
    const auto timedOut = [] {
        return Error(Error::Kind::timedOut, "The client did not finish the handshake in time.");
    };
    // A client that has the key sends its hello at once; one that sends nothing holds no place for long.
    if (!await(POLLIN, std::min(firstDeadline, deadline)))
        throw timedOut();

    const int flags = fcntl(socket, F_GETFL);
    fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    SSL* ssl = SSL_new(context_);
    if (!ssl)
        throw Error(Error::Kind::connectionLost, "No connection could be opened.");
    SSL_set_fd(ssl, socket);
    // A hello whose binder matches is the paired computer's, made now or captured and sent again: none is answered
    // twice.
    HelloClaim claim(seen_.get());
    SSL_set_app_data(ssl, &claim);
    Connection connection(owned.release(), ssl, digitsOfAddress(address));
    const auto step = [&](HandshakeStep each) {
        if (stepped)
            stepped(each);
    };
    while (true) {
        step(HandshakeStep::reading);
        const int result = SSL_accept(ssl);
        if (result == 1)
            break;
        const int reason = SSL_get_error(ssl, result);
        if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE)
            throw failure(ssl, result, Error::Kind::handshakeFailed, "The client did not have the key.");
        ERR_clear_error();
        claim.hasMatched = claim.hasMatched || SSL_session_reused(ssl);
        step(HandshakeStep::waiting);
        if (!await(reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline))
            throw timedOut();
    }
    fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
    setTimeouts(socket, timeout);
    // The client's Finished is verified: only now has the key been proved, and not by a certificate.
    if (!SSL_session_reused(ssl))
        throw Error(Error::Kind::handshakeFailed, "The client did not use the key.");
    claim.hasMatched = true;
    SSL_set_app_data(ssl, nullptr);
    step(HandshakeStep::keyProved);
    return connection;
}

void Listener::close() {
    ::shutdown(socket_, SHUT_RDWR);
}

} // namespace Harnwick::TLS

namespace Harnwick::Network {

std::vector<std::string> localAddresses() {
    ifaddrs* found = nullptr;
    if (getifaddrs(&found) != 0)
        return {"127.0.0.1"};
    const Handle<ifaddrs, freeifaddrs> list(found);
    std::vector<std::string> outward;
    std::vector<std::string> loopback;
    for (const auto* each = found; each; each = each->ifa_next) {
        if (!each->ifa_addr || !(each->ifa_flags & IFF_UP))
            continue;
        const auto family = each->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        sockaddr_storage address{};
        std::memcpy(&address, each->ifa_addr, family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        if (family == AF_INET6) {
            const auto& inet6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
            // A link-local address needs the name of an interface beside it, which the other computer's differs from.
            if (IN6_IS_ADDR_LINKLOCAL(&inet6))
                continue;
        }
        auto digits = digitsOfAddress(address);
        auto& into = (each->ifa_flags & IFF_LOOPBACK) ? loopback : outward;
        if (std::ranges::find(into, digits) == into.end())
            into.push_back(std::move(digits));
    }
    // IPv4 before IPv6, which fewer home networks route.
    const auto ipv4First = [](const std::string& a, const std::string& b) {
        return a.find(':') == std::string::npos && b.find(':') != std::string::npos;
    };
    std::ranges::stable_sort(outward, ipv4First);
    std::ranges::stable_sort(loopback, ipv4First);
    outward.insert(outward.end(), loopback.begin(), loopback.end());
    return outward;
}

std::string computerName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0')
        return "Computer";
    return name.data();
}

} // namespace Harnwick::Network
