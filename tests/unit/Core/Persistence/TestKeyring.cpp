#include "unit/Core/Persistence/TestKeyring.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gio/gio.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

namespace Harnwick {
namespace {

constexpr const char* secretService = "org.freedesktop.secrets";

/// Starts a program that dies with this process. `input` is written to its standard input, and what it writes
/// to its standard output before the first line break goes to `firstLine`, if given.
pid_t launch(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             std::string_view input, std::string* firstLine = nullptr) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(in[0], STDIN_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(firstLine ? out[1] : null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0)
        throw std::system_error(errno, std::generic_category(), "write");
    close(in[1]);
    if (firstLine) {
        for (char byte = 0; read(out[0], &byte, 1) == 1 && byte != '\n';)
            *firstLine += byte;
    }
    close(out[0]);
    return child;
}

void end(pid_t& process) {
    if (process > 0) {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
    }
    process = -1;
}

GDBusConnection* bus() {
    static GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return connection;
}

GVariant* call(const char* destination, const char* path, const char* interface, const char* method,
               GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus(), destination, path, interface, method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, &error);
    if (!reply) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    return reply;
}

bool hasSecretService() {
    GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                           g_variant_new("(s)", secretService));
    gboolean owned = false;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

void waitFor(bool serviceIsThere) {
    const auto deadline = std::chrono::steady_clock::now() + stretched(60s);
    while (hasSecretService() != serviceIsThere) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("The keyring did not start or stop in time.");
        usleep(10'000);
    }
}

} // namespace

TestKeyring& TestKeyring::shared() {
    static TestKeyring keyring;
    return keyring;
}

TestKeyring::TestKeyring() {
    const auto configuration = folder_.path() / "bus.conf";
    std::ofstream(configuration) << fmt::format(
        "<busconfig><type>session</type><listen>unix:path={}/bus</listen>"
        "<policy context=\"default\"><allow own=\"*\"/><allow send_destination=\"*\"/>"
        "<allow receive_sender=\"*\"/></policy></busconfig>",
        folder_.path().string());
    std::string address;
    bus_ = launch({"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + configuration.string()},
                  {"PATH=/usr/bin:/bin"}, "", &address);
    if (address.empty())
        throw std::runtime_error("The message bus did not start.");
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    start();
}

TestKeyring::~TestKeyring() {
    end(daemon_);
    end(bus_);
}

void TestKeyring::start() {
    stop();
    const auto home = folder_.path() / "home";
    const auto runtime = folder_.path() / "run";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    daemon_ = launch({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                     {"PATH=/usr/bin:/bin", "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                      "XDG_DATA_HOME=" + (home / "data").string(),
                      std::string("DBUS_SESSION_BUS_ADDRESS=") + getenv("DBUS_SESSION_BUS_ADDRESS")},
                     "test");
    waitFor(true);
}

void TestKeyring::stop() {
    end(daemon_);
    waitFor(false);
}

void TestKeyring::lock() {
    GVariant* alias = call(secretService, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                           g_variant_new("(s)", "default"));
    const char* collection = nullptr;
    g_variant_get(alias, "(&o)", &collection);
    const char* paths[] = {collection};
    g_variant_unref(call(secretService, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                         g_variant_new("(@ao)", g_variant_new_objv(paths, 1))));
    g_variant_unref(alias);
}

std::vector<std::string> TestKeyring::items() {
    GVariant* found = call(secretService, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
                           g_variant_new("(@a{ss})", g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0)));
    std::vector<std::string> items;
    for (const int list : {0, 1}) {
        GVariant* paths = g_variant_get_child_value(found, list);
        for (gsize index = 0; index < g_variant_n_children(paths); ++index) {
            const char* path = nullptr;
            g_variant_get_child(paths, index, "&o", &path);
            GVariant* reply = call(secretService, path, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Attributes"));
            GVariant* boxed = nullptr;
            g_variant_get(reply, "(v)", &boxed);
            const char* service = "";
            const char* account = "";
            g_variant_lookup(boxed, "service", "&s", &service);
            g_variant_lookup(boxed, "account", "&s", &account);
            items.push_back(fmt::format("{}/{}", service, account));
            g_variant_unref(boxed);
            g_variant_unref(reply);
        }
        g_variant_unref(paths);
    }
    g_variant_unref(found);
    std::ranges::sort(items);
    return items;
}

} // namespace Harnwick
