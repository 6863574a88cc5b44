// Each way a move fails, as the user reads it in either language: the
// system's error once, names as they are, and what to do next wherever
// the user can do something (free space or choose another target, close
// the program, connect the drive).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/message.h"
#include "core/relocate/move.h"
#include "core/relocate/journal/recorded_place.h"
#include "move_fixture.h"
#include "core/i18n/i18n.h"

namespace qv::test {

namespace {

bool has_chinese(const std::string& s) {
    // Every CJK ideograph and full-width mark is three UTF-8 bytes from 0xE3 up.
    for (unsigned char c : s)
        if (c >= 0xE3) return true;
    return false;
}

std::size_t count(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    for (auto at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
    return n;
}

// Braces and a percent sign would garble a text filled twice; cmd would
// read the percent sign on Windows, where the move refuses such a path.
#ifdef _WIN32
constexpr const char* name = "Qx{}";
#else
constexpr const char* name = "Qx{}%";
#endif

const Error no_space = Error::os(28, ErrorClass::no_space, "No space left on device");
const Error read_only = Error::os(30, ErrorClass::other, "Read-only file system");

}  // namespace

class FailureTexts : public MoveFixture {
public:  // for the cases' own steps
    // The one failure a move of `foo` to `root` reports.
    Message failure_of_move() {
        auto [tx, rx] = make_channel<WorkerEvent>();
        MoveOptions o;
        o.events = tx;
        o.items = {MoveItem{0, FolderItem{foo, path_text(foo.filename()), 100, RootKind::Local}}};
        o.target_root = root;
        o.pause_flag = make_pause_flag();
        tx.close();
        run_move(std::move(o));
        std::vector<Message> errors;
        for (const auto& e : drain(rx))
            if (const auto* error = std::get_if<MoveError>(&e)) errors.push_back(error->text);
        EXPECT_EQ(errors.size(), 1u);
        return errors.empty() ? Message() : errors.front();
    }

    // A new source and target root for each case: what one case left
    // behind never decides the next.
    void next_case(int n) {
        foo = make_source(disk / std::to_string(n) / "Local" / name);
        root = shm / std::to_string(n) / "AppData";
        fake.clear_faults();
        fake.set_volume_info({});
    }

    using MoveFixture::fake;
    using MoveFixture::report_free;
    TempDir shm = TempDir::on_shm();
    fs::path foo;
    fs::path root;  // the target root, on /dev/shm
};

TEST_F(FailureTexts, EachFailureShowsTheSystemsErrorOnceAndWhatToDoNext) {
    struct Case {
        const char* name;
        std::function<Message(FailureTexts&)> failure;
        std::string system;    // the system's own text, shown once; "" when no system error is behind it
        const char* chinese;   // a part of the next step, "" when there is none to take
        const char* english;
    };
    const Case cases[] = {
        {"the disk fills up during the copy",
         [](FailureTexts& t) {
             t.fake.fail_path(Op::file_write, {}, no_space);
             return t.failure_of_move();
         },
         no_space.message(), "请释放目标磁盘的空间，或另选目标根目录", "Free space on the target drive, or choose another target root"},
        {"too little room before the copy",
         [](FailureTexts& t) {
             t.report_free(10);
             return t.failure_of_move();
         },
         "", "请释放空间，或另选目标根目录", "Free some space, or choose another target root"},
        {"another program holds a file",
         [](FailureTexts& t) {
             t.fake.fail_path(Op::open_read, t.foo / "a.txt", ErrorClass::sharing_violation);
             return t.failure_of_move();
         },
         windows_error(ErrorClass::sharing_violation).message(), "请关闭使用它的程序后重试",
         "Close the program using it, then try again"},
        {"another program holds the folder",
         [](FailureTexts& t) {
             t.fake.fail_when(Op::rename_entry, [&t](const fs::path& p) -> std::optional<Error> {
                 if (p != t.foo) return std::nullopt;
                 return windows_error(ErrorClass::sharing_violation);
             });
             return t.failure_of_move();
         },
         windows_error(ErrorClass::sharing_violation).message(), "请关闭使用它的程序后重试",
         "Close the program using it, then try again"},
        {"the target is read-only",
         [](FailureTexts& t) {
             t.fake.set_volume_info([](const fs::path&) -> Result<VolumeInfo> {
                 VolumeInfo v{1ull << 40, 1ull << 41, "ext4", "/"};
                 v.read_only = true;
                 return v;
             });
             return t.failure_of_move();
         },
         "", "请另选一个可写的磁盘上的目标根目录", "Choose a target root on a writable disk"},
        {"the target root cannot be made",
         [](FailureTexts& t) {
             t.fake.fail_path(Op::make_folder_tree, t.root / "Local", read_only);
             return t.failure_of_move();
         },
         read_only.message(), "确认目标磁盘存在且可写", "check that the target drive exists and is writable"},
        {"the recorded drive is not connected",
         [](FailureTexts& t) { return absent_drive_text(t.root / "Local" / name, t.foo); }, "",
         "请连接那块磁盘后再试", "connect that drive and start again"},
        {"another drive stands where the recorded one was",
         [](FailureTexts& t) { return other_drive_text(t.root / "Local" / name, t.foo); }, "",
         "请连接那块磁盘后再试", "connect that drive and start again"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_case(n++);
        const Message failure = c.failure(*this);
        const std::string chinese = render(failure, Language::Chinese);
        const std::string english = render(failure, Language::English);
        EXPECT_FALSE(has_chinese(english)) << english;
        for (const std::string& shown : {chinese, english}) {
            EXPECT_EQ(count(shown, name), count(shown, "Qx")) << "a name cut: " << shown;
            if (!c.system.empty()) {
                EXPECT_EQ(count(shown, c.system), 1u) << shown;
            }
        }
        EXPECT_NE(chinese.find(c.chinese), std::string::npos) << chinese;
        EXPECT_NE(english.find(c.english), std::string::npos) << english;
    }
}

}  // namespace qv::test
