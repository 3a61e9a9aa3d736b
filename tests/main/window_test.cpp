// labels: launch window
// A windowed run under Xvfb opens a window titled "kelva" and ends with status 0 once the window
// is asked to close, as a window manager's close button does.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/tools.hpp"
#include "fixtures/xvfb.hpp"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// The few Xlib calls the test needs, loaded at run time so the test needs no link to X11.
struct Xlib {
    void* lib = nullptr;
    Display* (*open_display)(const char*) = nullptr;
    Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
    Status (*send_event)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*close_display)(Display*) = nullptr;

    bool load() {
        lib = dlopen("libX11.so.6", RTLD_NOW);
        if (!lib) return false;
        auto get = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name)); return fn != nullptr; };
        return get(open_display, "XOpenDisplay") &&
               get(intern_atom, "XInternAtom") && get(send_event, "XSendEvent") && get(flush, "XFlush") &&
               get(close_display, "XCloseDisplay");
    }
    ~Xlib() {
        if (lib) dlclose(lib);
    }
};

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a child with a time limit; the exit status, or -1 when it did not end in time.
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

}  // namespace

TEST(WindowedRun, OpensTitledWindowAndEndsWhenClosed) {
    KELVA_REQUIRE_TOOL("Xvfb");
    Xlib x;
    if (!x.load()) GTEST_SKIP() << "libX11 is not available";
    std::string why;
    auto server = kelva_fixtures::XvfbServer::start(140, "1600x1000x24", why);
    ASSERT_TRUE(server) << why;
    const std::string display = server->display();
    kelva_fixtures::TempDir tmp;
    std::vector<std::string> base_env;
    for (char** e = environ; *e; ++e) base_env.emplace_back(*e);

    Display* d = nullptr;
    for (int i = 0; i < 250 && !d; ++i) {
        d = x.open_display(display.c_str());
        if (!d) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(d, nullptr) << "cannot connect to " << display;

    std::vector<std::string> env;
    for (auto& e : base_env) {
        if (e.rfind("DISPLAY=", 0) == 0 || e.rfind("KELVA_", 0) == 0 || e.rfind("SALTMERE_DIR=", 0) == 0 ||
            e.rfind("HOME=", 0) == 0)
            continue;
        env.push_back(e);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("KELVA_CONFIG_DIR=" + (tmp / "state").string());
    env.push_back("KELVA_LOG_DIR=" + (tmp / "logs").string());
    env.push_back("HOME=" + (tmp / "home").string());
    env.push_back("SDL_AUDIODRIVER=dummy");
    pid_t kelva = spawn({KELVA_BINARY}, env, tmp / "kelva.log");
    ASSERT_GT(kelva, 0);
    struct Guard {
        pid_t pid;
        bool done = false;
        ~Guard() {
            if (!done) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } guard{kelva};

    Window w = 0;
    for (int i = 0; i < 500 && !w; ++i) {
        w = kelva_fixtures::find_window_titled(display, "kelva");
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(w, 0u) << "no window titled kelva: " << kelva_fixtures::read_file(tmp / "kelva.log");
    // Still running while the window is open.
    EXPECT_EQ(wait_for(kelva, std::chrono::milliseconds(300)), -1);

    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = x.intern_atom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(x.intern_atom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    ASSERT_NE(x.send_event(d, w, False, NoEventMask, &ev), 0);
    x.flush(d);
    int status = wait_for(kelva, std::chrono::seconds(10));
    guard.done = status != -1;
    x.close_display(d);
    EXPECT_EQ(status, 0) << kelva_fixtures::read_file(tmp / "kelva.log");
}
