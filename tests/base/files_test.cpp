// labels: base
#include "base/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/tools.hpp"

namespace fs = std::filesystem;
using kelva_fixtures::TempDir;

namespace {

// Runs a read on its own thread so that a read that blocks fails the test instead of hanging it.
kelva_base::Result<std::optional<std::string>> read_within(const fs::path& path, std::size_t max_bytes,
                                                           std::chrono::seconds limit) {
    auto task = std::make_shared<std::promise<kelva_base::Result<std::optional<std::string>>>>();
    auto done = task->get_future();
    std::thread([task, path, max_bytes] { task->set_value(kelva_base::read_file_if_exists(path, max_bytes)); })
        .detach();
    if (done.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << path << " blocked the reader";
        std::_Exit(1);  // the blocked thread cannot be stopped; end rather than hang the suite
    }
    return done.get();
}

}  // namespace

TEST(Files, ReaderRefusesWhatIsNoRegularFile) {
    TempDir dir;
    kelva_fixtures::write_file(dir / "plain", "text");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink("loop", dir / "loop");
    fs::create_symlink(dir / "plain", dir / "link");
    kelva_fixtures::write_file(dir / "large", std::string(65, 'x'));

    struct Case {
        const char* label;
        fs::path path;
        const char* error;  // nullptr: read
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"regular file", dir / "plain", nullptr, "text"},
        {"symlink to one", dir / "link", nullptr, "text"},
        {"absent", dir / "none", nullptr, std::nullopt},
        {"under a file", dir / "plain" / "x", nullptr, std::nullopt},
        {"FIFO without a writer", dir / "fifo", "not a regular file", {}},
        {"character device", "/dev/null", "not a regular file", {}},
        {"folder", dir / "folder", "Is a directory", {}},
        {"symlink loop", dir / "loop", "Too many levels of symbolic links", {}},
        {"over the limit", dir / "large", "file is too large (limit 64 bytes)", {}},
    };
    for (const auto& c : cases) {
        const auto r = read_within(c.path, 64, std::chrono::seconds(10));
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.label;
            EXPECT_EQ(r.error().chained(), c.error) << c.label;
        } else {
            ASSERT_TRUE(r.ok()) << c.label << ": " << r.error().chained();
            EXPECT_EQ(*r, c.bytes) << c.label;
        }
    }

    // The descriptor handed out reads normally, without the non-blocking flag left behind.
    const auto opened = kelva_base::open_regular_file(dir / "plain");
    ASSERT_TRUE(opened.ok() && opened->has_value());
    char buf[8] = {};
    EXPECT_EQ(::read(**opened, buf, sizeof buf), 4);
    ::close(**opened);
}
