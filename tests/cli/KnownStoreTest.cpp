// The memory's file: private, replaced whole under a lock, a damaged one set aside, an unwritable folder
// told, never a crash.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>

#include "cli/memory/KnownStore.h"

namespace corvane::cli::memory {
namespace {

namespace fs = std::filesystem;

class KnownStoreTest : public ::testing::Test {
  protected:
    KnownStoreTest() {
        std::string pattern = (fs::temp_directory_path() / "known-store-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~KnownStoreTest() override { fs::remove_all(root_); }

    static void Add(KnownStore& store, const std::string& address, std::int64_t time = 1) {
        std::vector<std::string> warnings;
        store.Update(
            [&](KnownDevices& devices) {
                devices.Merge({"", address, "cv1", "", "D", time, time});
            },
            warnings);
    }
    static std::string Contents(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static unsigned Mode(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }
    static uid_t OwnerOf(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_uid;
    }
    static std::vector<std::string> Names(const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // A folder of a user of no account, such as a user's state folder that root runs for.
    fs::path UsersFolder(const char* name) const {
        const fs::path folder = root_ / name;
        fs::create_directories(folder);
        EXPECT_EQ(::chown(root_.c_str(), 0, 0), 0);
        fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec);
        EXPECT_EQ(::chown(folder.c_str(), User, User), 0);
        fs::permissions(folder, fs::perms::owner_all);
        return folder;
    }

    static constexpr uid_t User = 4242;

    fs::path root_;
};

TEST_F(KnownStoreTest, TheFolderIsMadePrivateAndTheFileReadableByItsOwnerAlone) {
    const fs::path folder = root_ / "state" / "corvane";
    KnownStore store(folder.string());
    Add(store, "10.0.0.2");
    EXPECT_EQ(Mode(root_ / "state"), 0700U);
    EXPECT_EQ(Mode(folder), 0700U);
    EXPECT_EQ(Mode(store.Path()), 0600U);
    // Nothing of the temporary file is left beside it.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"known-devices", "known-devices.lock"}));
    std::vector<std::string> warnings;
    EXPECT_EQ(store.Read(warnings).value().Entries().size(), 1U);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(KnownStoreTest, AFolderMadeWiderByHandIsNarrowedAgain) {
    fs::create_directories(root_ / "corvane");
    fs::permissions(root_ / "corvane", fs::perms::all);
    KnownStore store((root_ / "corvane").string());
    Add(store, "10.0.0.2");
    EXPECT_EQ(Mode(root_ / "corvane"), 0700U);
}

TEST_F(KnownStoreTest, ADamagedFileIsSetAsideWithAWarningAndKeptAsItWas) {
    KnownStore store(root_.string());
    Add(store, "10.0.0.2");
    std::ofstream(store.Path(), std::ios::trunc) << "corvane-cli known devices 1\nhalf a li";
    std::vector<std::string> warnings;
    EXPECT_TRUE(store.Read(warnings).value().Entries().empty());
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings.front().find("line 2: cut short"), std::string::npos) << warnings.front();
    std::vector<fs::path> aside;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
        if (entry.path().filename().string().starts_with("known-devices.damaged-")) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_NE(warnings.front().find(aside.front().string()), std::string::npos) << warnings.front();
    EXPECT_EQ(Contents(aside.front()), "corvane-cli known devices 1\nhalf a li");
    // The next run starts a new file.
    Add(store, "10.0.0.3");
    warnings.clear();
    EXPECT_EQ(store.Read(warnings).value().Entries().size(), 1U);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(KnownStoreTest, AFileOfAnEarlierVersionIsReadAndWrittenAnewInTheCurrentOne) {
    KnownStore store(root_.string());
    std::ofstream(store.Path()) << "corvane-cli known devices 2\n"
                                   "00:11:22:33:44:55\t10.0.0.2\tcv1\t\t1\t2\tA\t02:00:00:00:00:0a\n";
    Add(store, "10.0.0.3", 5);
    EXPECT_EQ(Contents(store.Path()),
              "corvane-cli known devices 3\n"
              "00:11:22:33:44:55\t10.0.0.2\tcv1\t\t1\t2\tA\t02:00:00:00:00:0a\t\n"
              "\t10.0.0.3\tcv1\t\t5\t5\tD\t\t\n");
}

TEST_F(KnownStoreTest, AFolderThatCannotBeMadeIsAnErrorWithItsReason) {
    std::ofstream(root_ / "a-file") << "x";
    KnownStore store((root_ / "a-file" / "corvane").string());
    std::vector<std::string> warnings;
    try {
        Add(store, "10.0.0.2");
        ADD_FAILURE() << "written";
    } catch (const KnownStoreError& error) {
        EXPECT_NE(std::string(error.what()).find("Not a directory"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(store.Read(warnings).value().Entries().empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(KnownStoreTest, TheBoundHoldsInTheFile) {
    KnownStore store(root_.string());
    std::vector<std::string> warnings;
    store.Update(
        [](KnownDevices& devices) {
            for (int n = 0; n <= static_cast<int>(KnownDevices::Bound); ++n) {
                devices.Merge({"", "10.1." + std::to_string(n / 256) + "." + std::to_string(n % 256), "cv1",
                               "", "D", n + 1, n + 1});
            }
        },
        warnings);
    const KnownDevices read = store.Read(warnings).value();
    ASSERT_EQ(read.Entries().size(), KnownDevices::Bound);
    EXPECT_EQ(read.NewestFirst().back().address, "10.1.0.1");  // the first of them went
}

TEST_F(KnownStoreTest, RunsAtOnceLoseNoneOfEachOthersUpdates) {
    constexpr int Runs = 6;
    constexpr int UpdatesEach = 15;
    std::vector<pid_t> children;
    for (int run = 0; run < Runs; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KnownStore store(root_.string());
            for (int update = 1; update <= UpdatesEach; ++update) {
                Add(store, "10.0." + std::to_string(run) + "." + std::to_string(update), update);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> warnings;
    EXPECT_EQ(KnownStore(root_.string()).Read(warnings).value().Entries().size(),
              static_cast<std::size_t>(Runs * UpdatesEach));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(KnownStoreTest, AFileThatCannotBeReadIsLeftAsItIsAndNothingIsWritten) {
    // Mode 000: unreadable to its owner. Root reads any file, so as root the store acts as a user.
    const bool root = ::geteuid() == 0;
    const fs::path folder = root ? UsersFolder("state") : root_;
    const std::optional<StateOwner> owner = root ? std::optional<StateOwner>({User, User}) : std::nullopt;
    KnownStore store(folder.string(), owner);
    const std::string text =
        "corvane-cli known devices 1\n\t10.0.0.2\tcv1\t\t1\t2\tA\n"
        "\t10.0.0.3\tcv1\t\t1\t2\tB\n\t10.0.0.4\tcv1\t\t1\t2\tC\n";
    std::ofstream(store.Path()) << text;
    ASSERT_EQ(::chown(store.Path().c_str(), root ? User : ::geteuid(), root ? User : ::getegid()), 0);
    fs::permissions(store.Path(), fs::perms::none);

    std::vector<std::string> warnings;
    EXPECT_FALSE(store.Read(warnings).has_value());
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings.front(), "cannot read " + store.Path() +
                                    ": Permission denied; it is left as it is, and "
                                    "nothing is written to it");
    EXPECT_THROW(Add(store, "10.0.0.9"), KnownStoreError);
    fs::permissions(store.Path(), fs::perms::owner_read);
    EXPECT_EQ(Contents(store.Path()), text);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"known-devices", "known-devices.lock"}));
}

TEST_F(KnownStoreTest, TheTemporaryFileOfAKilledWriterIsRemovedUnderTheLock) {
    KnownStore store(root_.string());
    Add(store, "10.0.0.2");
    // A writer killed between its temporary file and the rename leaves the temporary behind; a writer at
    // work holds the lock, so one found under the lock is a dead writer's.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string temporary = store.Path() + ".XXXXXX";
        const int fd = ::mkstemp(temporary.data());
        (void)!::write(fd, "corvane-cli known devices 2\nhalf a li", 37);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::ofstream(root_ / "known-devices.damaged-20270103T120000Z") << "kept";
    ASSERT_EQ(Names(root_).size(), 4U);
    Add(store, "10.0.0.3");
    EXPECT_EQ(Names(root_),
              (std::vector<std::string>{"known-devices", "known-devices.damaged-20270103T120000Z",
                                        "known-devices.lock"}));
    std::vector<std::string> warnings;
    EXPECT_EQ(store.Read(warnings).value().Entries().size(), 2U);
}

TEST_F(KnownStoreTest, RunAsRootForAUserTheMemoryIsTheUsers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to act for another user";
    }
    // The user's state folder, with no corvane folder yet.
    const fs::path state = UsersFolder("state");
    KnownStore fresh((state / "corvane").string());
    Add(fresh, "10.0.0.2");
    for (const fs::path& made :
         {state / "corvane", state / "corvane" / "known-devices", state / "corvane" / "known-devices.lock"}) {
        EXPECT_EQ(OwnerOf(made), User) << made;
    }
    EXPECT_EQ(Mode(state / "corvane"), 0700U);
    EXPECT_EQ(Mode(state / "corvane" / "known-devices"), 0600U);

    // What an earlier run as root left owned by root is the user's again, and read.
    const fs::path taken = UsersFolder("taken") / "corvane";
    fs::create_directories(taken);
    fs::permissions(taken, fs::perms::owner_all);
    std::ofstream(taken / "known-devices") << "corvane-cli known devices 1\n\t10.0.0.5\tcv1\t\t1\t2\tA\n";
    fs::permissions(taken / "known-devices", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(taken / "known-devices.lock");
    KnownStore store(taken.string());
    std::vector<std::string> warnings;
    EXPECT_EQ(store.Read(warnings).value().Entries().size(), 1U);
    Add(store, "10.0.0.6");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(store.Read(warnings).value().Entries().size(), 2U);
    for (const std::string& name : std::vector<std::string>{".", "known-devices", "known-devices.lock"}) {
        EXPECT_EQ(OwnerOf(taken / name), User) << name;
    }
    // A link among them is never followed, nor given away.
    fs::create_symlink("/etc/hostname", taken / "known-devices.link");
    Add(store, "10.0.0.7");
    EXPECT_EQ(OwnerOf("/etc/hostname"), 0U);
}

TEST_F(KnownStoreTest, RunAsRootForAUserOnlyWhatTheMemoryWroteIsGivenBack) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to act for another user";
    }
    // The user's own folder, where an earlier run as root left the memory root's; the user may also have
    // moved other root-owned files in under the memory's names, which must stay root's (and unread).
    const fs::path folder = UsersFolder("own") / "corvane";
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), User, User), 0);
    fs::permissions(folder, fs::perms::owner_all);
    std::ofstream(folder / "known-devices") << "corvane-cli known devices 1\n\t10.0.0.5\tcv1\t\t1\t2\tA\n";
    const std::vector<std::string> planted = {"known-devices.lock", "known-devices.damaged-1",
                                              "known-devices.Ab1234", "known-devices-secret"};
    for (const std::string& name : planted) {
        std::ofstream(folder / name) << "root's secret\n";
        fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write);
    }
    KnownStore store(folder.string());
    std::vector<std::string> warnings;
    (void)store.Read(warnings);
    EXPECT_EQ(OwnerOf(folder / "known-devices"), User);
    for (const std::string& name : planted) {
        EXPECT_EQ(OwnerOf(folder / name), 0U) << name;
    }
}

TEST(StateOwnerTest, RootActsForTheUserWhoseStateFolderItIs) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to own folders for another user";
    }
    std::string pattern = (fs::temp_directory_path() / "state-owner-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "home");
    ASSERT_EQ(::chown((root / "home").c_str(), 4242, 4343), 0);
    const passwd* nobody = ::getpwnam("nobody");
    const std::string nobodyHome = nobody != nullptr ? nobody->pw_dir : "/nonexistent";
    const uid_t nobodyUid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t nobodyGid = nobody != nullptr ? nobody->pw_gid : 65534;
    struct Case {
        const char* what;
        std::string folder;
        uid_t euid;
        std::map<std::string, std::string> environment;
        std::optional<StateOwner> owner;
    };
    const std::string sudoUid = std::to_string(nobodyUid);
    const std::vector<Case> cases = {
        {"a user's own run", (root / "home/.local/state/corvane").string(), 4242, {}, std::nullopt},
        {"root, in a folder of another user's",
         (root / "home/.local/state/corvane").string(),
         0,
         {},
         StateOwner{4242, 4343}},
        {"root, in a folder of root's",
         (root / "corvane").string(),
         0,
         {{"SUDO_UID", sudoUid}},
         std::nullopt},
        {"root for a sudo user, in that user's home",
         nobodyHome + "/.local/state/corvane",
         0,
         {{"SUDO_UID", sudoUid}},
         StateOwner{nobodyUid, nobodyGid}},
        {"root for a pkexec user, in that user's home",
         nobodyHome + "/.local/state/corvane",
         0,
         {{"PKEXEC_UID", sudoUid}},
         StateOwner{nobodyUid, nobodyGid}},
        {"root for a sudo user, in root's home",
         "/root/.local/state/corvane",
         0,
         {{"SUDO_UID", sudoUid}},
         std::nullopt},
        {"a SUDO_UID that is no number",
         nobodyHome + "/.local/state/corvane",
         0,
         {{"SUDO_UID", "x1"}},
         std::nullopt},
        {"a SUDO_UID of root", nobodyHome + "/.local/state/corvane", 0, {{"SUDO_UID", "0"}}, std::nullopt},
    };
    for (const Case& row : cases) {
        const std::optional<StateOwner> owner =
            ForeignOwner(row.folder, row.euid, [&](const char* name) -> const char* {
                const auto found = row.environment.find(name);
                return found == row.environment.end() ? nullptr : found->second.c_str();
            });
        EXPECT_EQ(owner, row.owner) << row.what;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace corvane::cli::memory
