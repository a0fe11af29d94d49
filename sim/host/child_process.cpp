#include "host/child_process.h"

#include <glib.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>

namespace fx2sim {

namespace {

constexpr const char* PRELOAD_LIBRARY = "libumockdev-preload.so.0";

std::vector<char*> nullTerminated(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the child between fork and exec. Without these in its bounding set, even root gets
// no way around file permissions after exec. An ordinary user has neither anyway, so a
// refused drop changes nothing.
void dropPermissionOverride(gpointer) {
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

}  // namespace

std::vector<std::string> commandEnvironment(const std::string& uevent_names_library) {
    gchar** environment = g_get_environ();
    const gchar* preload = g_environ_getenv(environment, "LD_PRELOAD");
    std::string new_preload = uevent_names_library + ":" + PRELOAD_LIBRARY;
    if (preload != nullptr && *preload != '\0') new_preload += std::string(":") + preload;
    environment = g_environ_setenv(environment, "LD_PRELOAD", new_preload.c_str(), TRUE);

    const gchar* asan_options = g_environ_getenv(environment, "ASAN_OPTIONS");
    std::string new_asan_options = asan_options != nullptr && *asan_options != '\0'
                                       ? std::string(asan_options) + ":verify_asan_link_order=0"
                                       : "verify_asan_link_order=0";
    environment = g_environ_setenv(environment, "ASAN_OPTIONS", new_asan_options.c_str(), TRUE);

    std::vector<std::string> result;
    for (gchar** entry = environment; *entry != nullptr; ++entry) result.emplace_back(*entry);
    g_strfreev(environment);
    return result;
}

int runCommand(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               FilePermissions permissions) {
    std::vector<char*> argv = nullTerminated(command);
    std::vector<char*> envp = nullTerminated(environment);
    GPid pid = 0;
    GError* error = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH_FROM_ENVP | G_SPAWN_DO_NOT_REAP_CHILD |
                                                G_SPAWN_CHILD_INHERITS_STDIN);
    const GSpawnChildSetupFunc child_setup =
        permissions == FilePermissions::Enforced ? &dropPermissionOverride : nullptr;
    if (!g_spawn_async(nullptr, argv.data(), envp.data(), flags, child_setup, nullptr, &pid, &error)) {
        std::string reason = error->message;
        g_error_free(error);
        throw std::runtime_error(reason);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("lost track of the command");
    }
    g_spawn_close_pid(pid);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace fx2sim
