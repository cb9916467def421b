// The diagram window as a person feels it: the program runs as a whole
// process on a virtual display (Xvfb) with a generated project of one class
// diagram of 200, 2,000 and 20,000 classes (1.5 links per class); keys are
// sent from outside through the X test extension, and each action is timed
// from its key press to the last change of the screen after it (the screen is
// grabbed through shared memory and compared with the grab before, about
// every millisecond, until it has stayed the same for two seconds). The key
// release is part of each action, so whatever the window does after it (the
// view looks again at what lies under the mouse) is in the time.
//
// Actions, in this order, in each round: a click on an empty spot of the
// diagram (not reported; it gives the diagram the keyboard and leaves
// nothing selected), Select All (Ctrl+A), an arrow key that nudges
// everything (Right), Delete, Undo (Ctrl+Z), Redo (Ctrl+Y), then an Undo
// that brings the diagram back for the next round (not reported), Zoom In
// (Ctrl+[), and a Zoom Out back (not reported); five rounds, or as many as
// QM_BENCH_ROUNDS says. Reported per action: the best and the median of the
// rounds in milliseconds, of the time to the last screen change and of the
// processor time the program spent on the action (user and system, from
// /proc, until the screen has stayed quiet), so that a slow figure on a
// loaded machine shows whether the program or the machine was busy; and the
// load average at the end of each size. When an action opens a question,
// "asked" is shown beside it and the question is answered No (Escape)
// before the next action. Goal: every action within 100 ms at 20,000
// classes. Before the actions, once per size: the time from the start of the
// program to the last change of the screen while it opens the project (before
// the screen stays the same for the quiet time), and the processor time it
// took, the quiet time included (the open to a shown window). The splash
// screen keeps itself up for a fixed time whatever the open takes: the open
// to window leaves out the changes within the splash's rectangle (what it
// covers shows when it closes), and the time to the screen's last change,
// the splash gone, is reported beside it.
//
// usage: bench_window <quillmark> [classes...]
#include "bench/ChildProcess.h"
#include "bench/document/ProjectGenerator.h"
#include "platform/Files.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;
constexpr auto kQuiet = 2s;
constexpr auto kActionTimeout = 60s;
constexpr int kDefaultRounds = 5;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

using bench::CpuMs;
using bench::Spawn;
using bench::Stop;

// The screen, grabbed whole into shared memory; Changed says whether it
// differs from the grab before.
class ScreenGrab {
  public:
    explicit ScreenGrab(Display* display) : display_(display) {
        const int screen = DefaultScreen(display);
        image_ = XShmCreateImage(display, DefaultVisual(display, screen),
                                 static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap,
                                 nullptr, &info_, kScreenWidth, kScreenHeight);
        const size_t bytes = size_t(image_->bytes_per_line) * size_t(image_->height);
        info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        info_.readOnly = False;
        XShmAttach(display, &info_);
        XSync(display, False);
        shmctl(info_.shmid, IPC_RMID, nullptr);
        last_.assign(bytes, 0);
    }
    ~ScreenGrab() {
        XShmDetach(display_, &info_);
        shmdt(info_.shmaddr);
        XDestroyImage(image_);
    }
    bool Changed() { return Changed(nullptr, nullptr); }
    // The same, and whether anything changed outside the area hidden (a
    // rectangle of the screen; none: the whole screen counts).
    bool Changed(const XRectangle* hidden, bool* outside) {
        XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes);
        if (std::memcmp(last_.data(), image_->data, last_.size()) == 0)
            return false;
        if (outside != nullptr)
            *outside = hidden == nullptr || ChangedOutside(*hidden);
        std::memcpy(last_.data(), image_->data, last_.size());
        return true;
    }

  private:
    bool ChangedOutside(const XRectangle& hidden) const {
        const size_t line = size_t(image_->bytes_per_line);
        const size_t pixel = size_t(image_->bits_per_pixel / 8);
        const int left = std::clamp<int>(hidden.x, 0, kScreenWidth);
        const int right = std::clamp<int>(hidden.x + hidden.width, 0, kScreenWidth);
        for (int y = 0; y < kScreenHeight; ++y) {
            const char* was = last_.data() + size_t(y) * line;
            const char* now = image_->data + size_t(y) * line;
            if (y < hidden.y || y >= hidden.y + hidden.height) {
                if (std::memcmp(was, now, line) != 0)
                    return true;
                continue;
            }
            if (std::memcmp(was, now, size_t(left) * pixel) != 0 ||
                std::memcmp(was + size_t(right) * pixel, now + size_t(right) * pixel,
                            size_t(kScreenWidth - right) * pixel) != 0)
                return true;
        }
        return false;
    }

    Display* display_;
    XShmSegmentInfo info_{};
    XImage* image_ = nullptr;
    std::vector<char> last_;
};

// Waits until the screen has stayed the same for the quiet time; returns the
// time of its last change (start when it did not change), or a negative
// duration when it kept changing past the timeout.
Clock::time_point Settle(ScreenGrab& screen, Clock::time_point start, Clock::duration timeout) {
    Clock::time_point lastChange = start;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (screen.Changed())
            lastChange = now;
        else if (now - lastChange >= kQuiet)
            return lastChange;
        if (now - start > timeout)
            return Clock::time_point{};
        std::this_thread::sleep_for(500us);
    }
}

// The splash screen's rectangle on the screen while it is shown: the
// frameless top-level window under the About box's title.
std::optional<XRectangle> SplashArea(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<XRectangle> area;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !area.has_value(); ++i) {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && XFetchName(display, children[i], &name) &&
                name != nullptr) {
                if (std::strcmp(name, "About Quillmark") == 0)
                    area = XRectangle{short(attributes.x), short(attributes.y),
                                      (unsigned short)(attributes.width),
                                      (unsigned short)(attributes.height)};
            }
            if (name != nullptr)
                XFree(name);
        }
        XFree(children);
    }
    return area;
}

// The opening settled as Settle does; besides the last change of the screen,
// the last change outside the splash screen (the window shown, as far as the
// splash, which keeps itself up for a fixed time, lets it be seen).
struct Opening {
    Clock::time_point settled;
    Clock::time_point shown;
};
Opening SettleOpening(Display* display, ScreenGrab& screen, Clock::time_point start,
                      Clock::duration timeout) {
    Opening opening{start, start};
    // Once seen, the splash's place stays left out: what it covered shows
    // when it closes.
    std::optional<XRectangle> splash = SplashArea(display);
    for (;;) {
        const Clock::time_point now = Clock::now();
        bool outside = false;
        if (screen.Changed(splash ? &*splash : nullptr, &outside)) {
            opening.settled = now;
            if (!splash.has_value())
                splash = SplashArea(display);
            if (outside)
                opening.shown = now;
        } else if (now - opening.settled >= kQuiet) {
            return opening;
        }
        if (now - start > timeout)
            return Opening{};
        std::this_thread::sleep_for(500us);
    }
}

// The top-level windows that are shown: a new one after an action is a
// question or a message.
int ShownWindows(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int shown = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 50 &&
                attributes.height > 50)
                ++shown;
        }
        XFree(children);
    }
    return shown;
}

void Key(Display* display, KeySym symbol, bool control) {
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (control)
        XTestFakeKeyEvent(display, ctrl, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (control)
        XTestFakeKeyEvent(display, ctrl, False, 0);
    XFlush(display);
}

// A click on the view's empty top-left corner, left of the first class: it
// gives the diagram the keyboard and clears the selection.
void ClickCorner(Display* display) {
    XTestFakeMotionEvent(display, -1, 246, 200, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
}

struct Action {
    const char* name;
    KeySym key; // NoSymbol: the click on the corner
    bool control;
    bool reported;
};

constexpr Action kActions[] = {
    {"(Click: none selected)", NoSymbol, false, false},
    {"Select All", XK_a, true, true},
    {"Nudge (Right)", XK_Right, false, true},
    {"Delete", XK_Delete, false, true},
    {"Undo", XK_z, true, true},
    {"Redo", XK_y, true, true},
    {"(Undo back)", XK_z, true, false},
    {"Zoom In", XK_bracketleft, true, true},
    {"(Zoom Out back)", XK_bracketright, true, false},
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <quillmark> [classes...]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {200, 2000, 20000};
    // QM_BENCH_ROUNDS sets the number of rounds (on a loaded machine more
    // rounds give a steadier best and median).
    const char* roundsText = std::getenv("QM_BENCH_ROUNDS");
    const int rounds =
        roundsText != nullptr && std::atoi(roundsText) > 0 ? std::atoi(roundsText) : kDefaultRounds;

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qm-bench-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "config");
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    int number = 90;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string name = ":" + std::to_string(number);
    const pid_t server =
        Spawn({"Xvfb", name, "-screen", "0",
               std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
               "-nolisten", "tcp"});
    Display* display = nullptr;
    for (int i = 0; i < 100 && display == nullptr; ++i) {
        std::this_thread::sleep_for(100ms);
        display = XOpenDisplay(name.c_str());
    }
    if (display == nullptr) {
        std::fprintf(stderr, "no virtual display (Xvfb)\n");
        Stop(server);
        return 1;
    }
    setenv("DISPLAY", name.c_str(), 1);
    int status = 0;
    {
        ScreenGrab screen(display);
        std::printf("%8s  %-16s %9s %9s %9s %9s\n", "classes", "action", "best ms", "median ms",
                    "cpu best", "cpu med");
        for (const int classes : sizes) {
            const qm::bench::ProjectShape shape = qm::bench::OneDiagramShape(classes);
            const std::string project =
                (folder / ("p" + std::to_string(classes) + ".pro")).string();
            qm::WriteFileReplacing(project, qm::bench::GenerateProject(shape));

            screen.Changed();
            const Clock::time_point opening = Clock::now();
            const pid_t app = Spawn({program, project});
            // The screen is watched from the start: the first change is the
            // window appearing, and it is settled from there.
            while (!screen.Changed() && Clock::now() - opening < 300s)
                std::this_thread::sleep_for(1ms);
            const Clock::time_point appeared = Clock::now();
            const Opening settledOpen = SettleOpening(display, screen, appeared, 300s);
            const Clock::time_point shown = settledOpen.settled;
            // Open to window: from the start of the program to the last change
            // of the screen while it opens the project (once per size).
            const double openCpu = CpuMs(app);
            if (shown == Clock::time_point{}) {
                std::fprintf(stderr, "the window did not settle at %d classes\n", classes);
                Stop(app);
                status = 1;
                continue;
            }
            // Ready when a Select All shows: the window may be drawn before
            // the diagram is.
            ClickCorner(display);
            Settle(screen, Clock::now(), kActionTimeout);
            Key(display, XK_a, true);
            const Clock::time_point probe = Clock::now();
            bool ready = false;
            while (!ready && Clock::now() - probe < 300s) {
                std::this_thread::sleep_for(1ms);
                ready = screen.Changed();
            }
            Settle(screen, Clock::now(), kActionTimeout);
            if (!ready) {
                std::fprintf(stderr, "the diagram did not answer at %d classes\n", classes);
                Stop(app);
                status = 1;
                continue;
            }
            const int baseWindows = ShownWindows(display);
            std::vector<std::vector<double>> times(std::size(kActions));
            std::vector<std::vector<double>> cpu(std::size(kActions));
            std::vector<bool> asked(std::size(kActions), false);
            for (int round = 0; round < rounds; ++round) {
                for (size_t a = 0; a < std::size(kActions); ++a) {
                    screen.Changed();
                    const double cpuStart = CpuMs(app);
                    const Clock::time_point start = Clock::now();
                    if (kActions[a].key == NoSymbol)
                        ClickCorner(display);
                    else
                        Key(display, kActions[a].key, kActions[a].control);
                    const Clock::time_point last = Settle(screen, start, kActionTimeout);
                    // The program is idle by the end of the quiet time.
                    cpu[a].push_back(CpuMs(app) - cpuStart);
                    times[a].push_back(last == Clock::time_point{} ? -1.0 : Ms(last - start));
                    if (ShownWindows(display) > baseWindows) {
                        asked[a] = true;
                        Key(display, XK_Escape, false);
                        Settle(screen, Clock::now(), kActionTimeout);
                    }
                }
            }
            std::printf("%8d  %-16s %9.1f %9s %9.0f %9s\n", classes, "Open to window",
                        Ms(settledOpen.shown - opening), "-", openCpu, "-");
            std::printf("%8d  %-16s %9.1f %9s %9s %9s\n", classes, "Open, no splash",
                        Ms(shown - opening), "-", "-", "-");
            for (size_t a = 0; a < std::size(kActions); ++a) {
                if (!kActions[a].reported)
                    continue;
                std::vector<double>& t = times[a];
                std::vector<double>& c = cpu[a];
                std::sort(t.begin(), t.end());
                std::sort(c.begin(), c.end());
                std::printf("%8d  %-16s %9.1f %9.1f %9.0f %9.0f%s\n", classes, kActions[a].name,
                            t.front(), t[t.size() / 2], c.front(), c[c.size() / 2],
                            asked[a] ? "  asked" : "");
            }
            double load[3] = {};
            if (getloadavg(load, 3) == 3)
                std::printf("%8d  load average %.1f %.1f %.1f\n", classes, load[0], load[1],
                            load[2]);
            std::fflush(stdout);
            Stop(app);
        }
    }
    XCloseDisplay(display);
    Stop(server);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
