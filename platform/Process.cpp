// Starting programs with posix_spawn.
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qm {

namespace {

// Waits for the child again when a signal interrupts the wait; returns the exit code, 128 plus the
// signal number when a signal ended the child (SIGTERM gives 143), and -1 otherwise.
int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

int SpawnProcess(const std::vector<std::string>& argv, SpawnMode mode) {
    if (argv.empty() || argv[0].empty()) {
        errno = EINVAL;
        return -1;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers point into argv's strings and stay valid for the spawn; the const_cast is
    // needed only because posix_spawnp takes char* const[].
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp searches PATH and reports failure through its return value rather than errno,
    // so the code copies it into errno.
    int error = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (error != 0) {
        errno = error;
        return -1;
    }
    if (mode == SpawnMode::Wait)
        return WaitFor(pid);
    // A child that nobody waits for stays a zombie; a small thread reaps it.
    std::thread([pid] { WaitFor(pid); }).detach();
    return static_cast<int>(pid);
}

namespace {
FileOpener* installedOpener = nullptr;
}

// Returns the opener it replaces, so a caller can put it back later.
FileOpener* Install(FileOpener* opener) {
    FileOpener* previous = installedOpener;
    installedOpener = opener;
    return previous;
}

void OpenAttachedFile(const std::string& path, bool web) {
    if (installedOpener != nullptr)
        installedOpener->OpenFile(path, web);
    else
        OpenWithDesktop(path);
}

bool OpenWithDesktop(const std::string& target) {
    return SpawnProcess({DesktopOpener(), target}, SpawnMode::NoWait) > 0;
}

ShellOpenCommand FindShellOpenCommand(const std::string& extension) {
    // A lone "." counts as no extension; the arguments stay empty because the opener takes the
    // file alone.
    if (extension.empty() || extension == ".")
        return {};
    return {DesktopOpener(), ""};
}

namespace {

// The first termination signal noted, and the pipe that wakes the program.
volatile std::sig_atomic_t noted = 0;
int wakeRead = -1;
int wakeWrite = -1;
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls: the note, one byte into the pipe, and on a
// second signal the default action.
extern "C" void OnTerminationSignal(int signal) {
    // A second signal restores the default action and raises the signal again, so the process ends
    // even when it never reaches its way out.
    if (noted != 0) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    noted = signal;
    // errno is saved because write may change it while the interrupted code depends on its value.
    const int saved = errno;
    const char byte = 1;
    // The result is ignored: the pipe is non-blocking, so a full pipe cannot block the handler,
    // and a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

} // namespace

int InstallTerminationHandlers() {
    if (wakeRead >= 0)
        return wakeRead;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    wakeRead = ends[0];
    wakeWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    // All three signals are blocked while the handler runs, so a second one waits until the first
    // has set noted.
    sigemptyset(&action.sa_mask);
    for (const int signal : kTerminationSignals)
        sigaddset(&action.sa_mask, signal);
    // SA_RESTART resumes system calls that the signal interrupted instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kTerminationSignals)
        ::sigaction(signal, &action, nullptr);
    return wakeRead;
}

int TerminationSignal() {
    return noted;
}

int TakeTerminationWakeUp() {
    char bytes[16];
    // Reads until the non-blocking pipe is empty and read returns -1, so several wake-ups become
    // one.
    while (wakeRead >= 0 && ::read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    return noted;
}

} // namespace qm
