// The descriptor owner: exactly one close for each descriptor, whichever way its owner goes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "net/Descriptor.h"

namespace corvane::net {
namespace {

bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// A fresh descriptor, open on /dev/null.
int Opened() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
}

TEST(DescriptorTest, ItClosesWhenItsOwnerGoes) {
    const int fd = Opened();
    {
        const Descriptor owner(fd);
        EXPECT_TRUE(owner.Valid());
        EXPECT_EQ(owner.Get(), fd);
    }
    EXPECT_FALSE(IsOpen(fd));
}

TEST(DescriptorTest, AMoveHandsItOverAndTheOneMovedFromClosesNothing) {
    const int fd = Opened();
    Descriptor first(fd);
    Descriptor second(std::move(first));
    EXPECT_FALSE(first.Valid());  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    first.Reset();
    EXPECT_TRUE(IsOpen(fd));
    const int other = Opened();
    Descriptor third(other);
    third = std::move(second);  // closes what third held
    EXPECT_FALSE(IsOpen(other));
    EXPECT_EQ(third.Get(), fd);
}

TEST(DescriptorTest, ReleaseGivesItUpOpenAndResetKeepsErrno) {
    Descriptor owner(Opened());
    const int fd = owner.Release();
    EXPECT_FALSE(owner.Valid());
    EXPECT_TRUE(IsOpen(fd));
    owner.Reset(fd);
    errno = ENOENT;
    owner.Reset();
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(IsOpen(fd));
}

}  // namespace
}  // namespace corvane::net
