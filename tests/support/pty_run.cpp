// pty_run.cpp -- runs a command on a pseudo-terminal of its own and copies everything it writes
// there to standard output, to the last byte: the terminal's other side stays open here until the
// command has ended, and only then is the terminal read to its end, so no output is lost to the
// race between the command's end and the last read (which `script` loses now and then)
//
// Usage: pty_run COMMAND [ARGUMENT...]
// The command's standard input, output and error are the terminal; it is the leader of a session
// of its own, with the terminal as its controlling one. Exit code: the command's, 128 + N when
// signal N ended it, 127 when it could not be run, 126 when no terminal could be had.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Written by the SIGCHLD handler, so that the wait for output also wakes when the command ends.
static int child_ended[2] = {-1, -1};

static void on_child(int) {
    const int saved = errno;
    const char byte = 0;
    if (write(child_ended[1], &byte, 1) < 0) {
    }
    errno = saved;
}

// Copies what the terminal holds to standard output; false once it holds nothing more and no one
// has it open (EIO), or on an error.
static bool copy_some(int master) {
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    for (ssize_t done = 0; done < n;) {
        const ssize_t written = write(STDOUT_FILENO, buffer + done, size_t(n - done));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        done += written;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pty_run COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pty_run: no pseudo-terminal");
        return 126;
    }
    const char* slave_name = ptsname(master);
    const int slave = slave_name ? open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0 || pipe2(child_ended, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("pty_run: no pseudo-terminal");
        return 126;
    }
    struct sigaction action = {};
    action.sa_handler = on_child;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);

    const pid_t child = fork();
    if (child < 0) {
        std::perror("pty_run: fork");
        return 126;
    }
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
        signal(SIGCHLD, SIG_DFL);
        execvp(argv[1], argv + 1);
        std::perror("pty_run: cannot run the command");
        _exit(127);
    }

    // While the command runs, its output is copied as it comes (a full terminal would stop it).
    int status = 0;
    bool ended = false;
    while (!ended) {
        struct pollfd waits[2] = {{master, POLLIN, 0}, {child_ended[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 && errno != EINTR) break;
        if (waits[0].revents & POLLIN) copy_some(master);
        if (waits[1].revents & POLLIN) {
            char drained[64];
            while (read(child_ended[0], drained, sizeof drained) > 0) {
            }
        }
        const pid_t done = waitpid(child, &status, WNOHANG);
        ended = done == child;
    }
    // The command has ended: once this side is closed, the terminal is read to its end.
    close(slave);
    while (copy_some(master)) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
