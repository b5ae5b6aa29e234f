#pragma once

// A private Secret Service for the platform tests: a D-Bus session bus of its own that starts the
// desktop keyring daemon on demand, with an unlocked login keyring in the test's private home.
// Tests skip, with the reason, where that bus or daemon cannot start.

#include "Base/Environment.h"
#include "Platform/Linux/SecretItemSchema.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmo {

// A session bus whose only service is the keyring daemon, started on the first request for the
// Secret Service. Everything the daemons keep lives below `home`.
class PrivateSecretService {
public:
    ~PrivateSecretService() {
        if (busPid_ > 0) {
            // The keyring daemon leaves when its bus goes away.
            ::kill(busPid_, SIGTERM);
            int status = 0;
            ::waitpid(busPid_, &status, 0);
        }
    }

    // The service of this test program, started on first use and kept until the program ends. A
    // process's Secret Service client connects once, to the session bus it finds first, so every
    // test of the program shares this one; the program's session bus address points at it.
    static PrivateSecretService* shared(std::string& whyNot) {
        static std::string reason;
        static std::unique_ptr<PrivateSecretService> service = [] {
            auto started = start(Environment::homeFolder() / "keyring", reason);
            // Only the stores' own connection uses this bus: it is made on first use, after this.
            if (started) ::setenv("DBUS_SESSION_BUS_ADDRESS", started->address().c_str(), 1);
            return started;
        }();
        whyNot = reason;
        return service.get();
    }

    // Deletes every item of the vault's service and of the earlier program's, so that a test
    // starts without items of its own: the tests of one program share the keyring. The error's
    // text, empty on success.
    static std::string clearItems() {
        for (const char* itemService : {"Velmo", "Zub"}) {
            GError* error = nullptr;
            secret_password_clear_sync(&Platform::secretItemSchema(), nullptr, &error, "service", itemService,
                                       nullptr);
            if (error) {
                std::string text = error->message;
                g_error_free(error);
                return text;
            }
        }
        return {};
    }

    const std::string& address() const { return address_; }
    const std::filesystem::path& home() const { return home_; }

private:
    // The service, or the reason it cannot run here.
    static std::unique_ptr<PrivateSecretService> start(const std::filesystem::path& home,
                                                       std::string& whyNot) {
        std::unique_ptr<PrivateSecretService> service(new PrivateSecretService(home));
        whyNot = service->launch();
        if (!whyNot.empty()) return nullptr;
        return service;
    }

    // The password of the test's login keyring; it unlocks the keyring without asking anyone. Plain
    // letters and hyphens, since it goes into a command line.
    static constexpr const char* keyringPassword = "velmo-test-keyring";

    // Runs a program with the given environment; its standard output goes to `output` when given,
    // everything else to /dev/null. Nothing when it cannot be started.
    static std::optional<pid_t> spawn(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment, int output = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (output >= 0) {
            posix_spawn_file_actions_adddup2(&actions, output, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& variable : environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        pid_t pid = 0;
        int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) return std::nullopt;
        return pid;
    }

    explicit PrivateSecretService(std::filesystem::path home) : home_(std::move(home)) {}

    std::vector<std::string> environment() const {
        std::string path = Environment::value("PATH").value_or("/usr/bin:/bin");
        std::vector<std::string> variables{"PATH=" + path,
                                           "HOME=" + home_.string(),
                                           "XDG_DATA_HOME=" + (home_ / "share").string(),
                                           "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                                           "XDG_CACHE_HOME=" + (home_ / "cache").string(),
                                           "XDG_RUNTIME_DIR=" + (home_ / "run").string()};
        if (!address_.empty()) variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
        return variables;
    }

    std::string launch() {
        std::error_code error;
        for (const char* folder : {"share", "config", "cache", "run", "services"})
            std::filesystem::create_directories(home_ / folder, error);
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all, error);
        std::ofstream(home_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n"
               "  <listen>unix:path="
            << (home_ / "bus").string() << "</listen>\n  <servicedir>" << (home_ / "services").string()
            << "</servicedir>\n"
               "  <policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n"
               "</busconfig>\n";
        std::ofstream(home_ / "services" / "org.freedesktop.secrets.service")
            << "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sh -c \"printf " << keyringPassword
            << " | exec gnome-keyring-daemon --foreground --unlock --components=secrets 2>"
            << (home_ / "keyring.err").string() << "\"\n";

        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return "no pipe for the bus address";
        auto bus = spawn({"dbus-daemon", "--config-file=" + (home_ / "bus.conf").string(), "--nofork",
                          "--print-address=1"},
                         environment(), pipeEnds[1]);
        ::close(pipeEnds[1]);
        if (!bus) {
            ::close(pipeEnds[0]);
            return "dbus-daemon cannot be started (Debian package dbus)";
        }
        busPid_ = *bus;
        address_ = readLine(pipeEnds[0]);
        ::close(pipeEnds[0]);
        if (address_.empty()) return "dbus-daemon gave no address";

        // Starting the service by name waits until the daemon owns it, or fails.
        auto starter = spawn({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.StartServiceByName",
                              "string:org.freedesktop.secrets", "uint32:0"},
                             environment());
        int status = 0;
        if (!starter || ::waitpid(*starter, &status, 0) != *starter || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            return "gnome-keyring-daemon cannot be started on the private bus (Debian package gnome-keyring)";
        }
        return {};
    }

    // The first line the descriptor gives within ten seconds, without its line end.
    static std::string readLine(int descriptor) {
        std::string line;
        for (;;) {
            pollfd ready{descriptor, POLLIN, 0};
            if (::poll(&ready, 1, 10000) <= 0) return {};
            char c = 0;
            if (::read(descriptor, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line += c;
        }
    }

    std::filesystem::path home_;
    pid_t busPid_ = 0;
    std::string address_;
};

} // namespace velmo
