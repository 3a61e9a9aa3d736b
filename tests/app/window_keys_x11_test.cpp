// labels: engine window
// Keys pressed on a real X server (Xvfb, faked through the XTest extension) reach the engine as
// keyboard messages with the text they type, and the held-key state follows them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_modules.hpp"
#include "app/window_settings.hpp"
#include "engine/window/native_window.hpp"
#include "engine/ecs.hpp"
#include "engine/input/keyboard.hpp"
#include "engine/input/module.hpp"
#include "fixtures/tools.hpp"
#include "fixtures/keyboard_print.hpp"
#include "fixtures/xvfb.hpp"

extern char** environ;
namespace fs = std::filesystem;
using namespace kelva_engine::input;


namespace {

// Xlib's types and the few constants used, spelled out: its header's macros clash with ours.
struct Display;
using Window = unsigned long;
using KeySym = unsigned long;
using Status = int;
constexpr int RevertToParent = 2;
constexpr unsigned long CurrentTime = 0;
constexpr KeySym XK_Shift_L = 0xffe1, XK_a = 0x61, XK_slash = 0x2f, XK_space = 0x20, XK_KP_Enter = 0xff8d,
                 XK_F12 = 0xffc9;

// The Xlib and XTest calls the test needs, loaded at run time so the test needs no link to X11.
struct Xlib {
    void* x11 = nullptr;
    void* xtst = nullptr;
    Display* (*open_display)(const char*) = nullptr;
    int (*set_input_focus)(Display*, Window, int, unsigned long) = nullptr;
    unsigned char (*keysym_to_keycode)(Display*, KeySym) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    int (*close_display)(Display*) = nullptr;
    int (*fake_key)(Display*, unsigned, int, unsigned long) = nullptr;

    bool load() {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) return false;
        auto get = [](void* lib, auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        return get(x11, open_display, "XOpenDisplay") &&
               get(x11, set_input_focus, "XSetInputFocus") && get(x11, keysym_to_keycode, "XKeysymToKeycode") &&
               get(x11, sync, "XSync") && get(x11, close_display, "XCloseDisplay") &&
               get(xtst, fake_key, "XTestFakeKeyEvent");
    }
    ~Xlib() {
        if (xtst) dlclose(xtst);
        if (x11) dlclose(x11);
    }
};

struct Seen {
    std::vector<KeyboardInput> keys;
    bool held_a = false;  // KeyA was held in some frame
};

void record(kelva_engine::MessageReader<KeyboardInput> messages, kelva_engine::Res<ButtonInput<KeyCode>> keys,
            kelva_engine::ResMut<Seen> seen) {
    for (const auto& m : messages.read()) seen->keys.push_back(m);
    if (keys->pressed(KeyCode::KeyA)) seen->held_a = true;
}

TEST(WindowKeys, KeysTypedOnTheWindowBecomeKeyboardMessages) {
    KELVA_REQUIRE_TOOL("Xvfb");
    Xlib x;
    if (!x.load()) GTEST_SKIP() << "libX11 or libXtst is not available";
    std::string why;
    auto server = kelva_fixtures::XvfbServer::start(200, "800x600x24", why);
    ASSERT_TRUE(server) << why;
    const std::string display = server->display();

    Display* d = nullptr;
    for (int i = 0; i < 250 && !d; ++i) {
        d = x.open_display(display.c_str());
        if (!d) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(d, nullptr) << "cannot connect to " << display;
    struct Close {
        Xlib& x;
        Display* d;
        ~Close() { x.close_display(d); }
    } close_display{x, d};

    setenv("DISPLAY", display.c_str(), 1);
    kelva_app::PrimaryWindow settings;
    settings.title = "kelva keys";
    settings.width = 320;
    settings.height = 200;
    auto opened = kelva_app::NativeWindow::open(settings);
    ASSERT_TRUE(opened.ok()) << opened.error().chained();
    {
        kelva_engine::App app;
        app.add_module(kelva_app::WindowModule(std::shared_ptr<kelva_app::NativeWindow>(std::move(*opened))));
        app.init_resource<Seen>();
        app.add_systems(kelva_engine::PreUpdate, KELVA_SYSTEM(record).after(kelva_engine::input::input_systems()));

        Window w = 0;
        for (int i = 0; i < 250 && !w; ++i) {
            app.update();
            w = kelva_fixtures::find_window_titled(display, settings.title);
            if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(w, 0u);
        x.set_input_focus(d, w, RevertToParent, CurrentTime);
        x.sync(d, 0);
        for (int i = 0; i < 10; ++i) {
            app.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        app.world().resource<Seen>().keys.clear();

        auto tap = [&](KeySym sym, bool down) { x.fake_key(d, x.keysym_to_keycode(d, sym), down ? 1 : 0, 0); };
        tap(XK_Shift_L, true);
        tap(XK_a, true);
        x.sync(d, 0);
        // A frame between press and release, so that the held state can be seen.
        for (int i = 0; i < 20 && app.world().resource<Seen>().keys.size() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            app.update();
        }
        tap(XK_a, false);
        tap(XK_Shift_L, false);
        tap(XK_slash, true);
        tap(XK_slash, false);
        tap(XK_space, true);
        tap(XK_space, false);
        tap(XK_KP_Enter, true);
        tap(XK_KP_Enter, false);
        tap(XK_F12, true);
        tap(XK_F12, false);
        x.sync(d, 0);
        for (int i = 0; i < 300 && app.world().resource<Seen>().keys.size() < 12; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            app.update();
        }

        const Seen& seen = app.world().resource<Seen>();
        struct Expect {
            KeyCode code;
            LogicalKey logical;
            ButtonState state;
        };
        const auto P = ButtonState::Pressed;
        const auto R = ButtonState::Released;
        const std::vector<Expect> expected = {
            {KeyCode::ShiftLeft, LogicalKey::named_key(NamedKey::Shift), P},
            {KeyCode::KeyA, LogicalKey::character("A"), P},
            {KeyCode::KeyA, LogicalKey::character("a"), R},
            {KeyCode::ShiftLeft, LogicalKey::named_key(NamedKey::Shift), R},
            {KeyCode::Slash, LogicalKey::character("/"), P},
            {KeyCode::Slash, LogicalKey::character("/"), R},
            {KeyCode::Space, LogicalKey::named_key(NamedKey::Space), P},
            {KeyCode::Space, LogicalKey::named_key(NamedKey::Space), R},
            {KeyCode::NumpadEnter, LogicalKey::named_key(NamedKey::Enter), P},
            {KeyCode::NumpadEnter, LogicalKey::named_key(NamedKey::Enter), R},
            {KeyCode::F12, LogicalKey::named_key(NamedKey::F12), P},
            {KeyCode::F12, LogicalKey::named_key(NamedKey::F12), R},
        };
        ASSERT_EQ(seen.keys.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(key_code_name(seen.keys[i].key_code), key_code_name(expected[i].code)) << i;
            EXPECT_EQ(seen.keys[i].logical_key, expected[i].logical) << i << " " << seen.keys[i].logical_key.characters;
            EXPECT_EQ(seen.keys[i].state, expected[i].state) << i;
            EXPECT_FALSE(seen.keys[i].repeat) << i;
        }
        EXPECT_TRUE(seen.held_a);
        EXPECT_TRUE(app.world().resource<ButtonInput<KeyCode>>().get_pressed().empty());
    }
}

}  // namespace
