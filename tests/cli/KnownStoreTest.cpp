// The memory's file: private, replaced whole under a lock, a damaged one set aside, an unwritable folder
// told, never a crash.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    EXPECT_EQ(store.Read(warnings).Entries().size(), 1U);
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
    EXPECT_TRUE(store.Read(warnings).Entries().empty());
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
    EXPECT_EQ(store.Read(warnings).Entries().size(), 1U);
    EXPECT_TRUE(warnings.empty());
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
    EXPECT_TRUE(store.Read(warnings).Entries().empty());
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
    const KnownDevices read = store.Read(warnings);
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
    EXPECT_EQ(KnownStore(root_.string()).Read(warnings).Entries().size(),
              static_cast<std::size_t>(Runs * UpdatesEach));
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace corvane::cli::memory
