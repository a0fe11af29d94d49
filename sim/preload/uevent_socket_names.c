// Preloaded in front of umockdev's library into every process under the testbed. umockdev turns
// a uevent netlink socket into a Unix socket named event<fd> in the testbed's root, and removes
// whatever has that name before binding. Two processes that bind the same descriptor number
// therefore take each other's socket: the earlier one never hears of a device again, or, when
// both bind at once, the later bind fails and libusb_init with it. Here each bind of such a
// socket runs under a lock on the testbed, and the socket is renamed to event<fd>-<pid> at once,
// a name of its own that fx2sim's uevent sender serves like the other.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

typedef int (*bind_function)(int, const struct sockaddr*, socklen_t);

int bind(int fd, const struct sockaddr* address, socklen_t length) {
    static bind_function next_bind;
    if (next_bind == NULL) next_bind = (bind_function)dlsym(RTLD_NEXT, "bind");
    const char* root = getenv("UMOCKDEV_DIR");
    if (root == NULL || address == NULL || length < (socklen_t)sizeof(sa_family_t) ||
        address->sa_family != AF_NETLINK) {
        return next_bind(fd, address, length);
    }

    char lock_path[PATH_MAX];
    snprintf(lock_path, sizeof lock_path, "%s/uevent-sockets.lock", root);
    const int lock = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) {
        while (flock(lock, LOCK_EX) < 0 && errno == EINTR) {
        }
    }
    const int result = next_bind(fd, address, length);
    const int bind_errno = errno;
    if (result == 0) {
        char shared_name[PATH_MAX];
        char own_name[PATH_MAX];
        snprintf(shared_name, sizeof shared_name, "%s/event%d", root, fd);
        snprintf(own_name, sizeof own_name, "%s/event%d-%ld", root, fd, (long)getpid());
        // Absent when umockdev did not take this socket over; then there is nothing to rename.
        rename(shared_name, own_name);
    }
    if (lock >= 0) close(lock);
    errno = bind_errno;
    return result;
}
