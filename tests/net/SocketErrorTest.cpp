// A socket error: told apart by its number, not by its words, and written on one line where a line is all
// there is.
#include <gtest/gtest.h>

#include <cerrno>

#include "net/SocketError.h"

namespace corvane::net {
namespace {

TEST(SocketErrorTest, ABindInUseIsToldByItsNumberAlone) {
    EXPECT_TRUE(SocketError::BindInUse().IsBindInUse());
    EXPECT_EQ(SocketError::BindInUse().Number(), EADDRINUSE);
    // The same words without the number are some other failure.
    EXPECT_FALSE(SocketError(SocketError::BindInUse().what()).IsBindInUse());
    EXPECT_FALSE(SocketError::FromErrno(ENETUNREACH, "Network is unreachable.").IsBindInUse());
    EXPECT_EQ(SocketError::FromErrno(ENETUNREACH, "Network is unreachable.").Number(), ENETUNREACH);
    EXPECT_EQ(SocketError::PartialSend().Number(), 0);
}

TEST(SocketErrorTest, TheErrorBoxLineBreakBecomesTheJoint) {
    struct Case {
        std::string text;
        std::string joint;
        std::string line;
    };
    const Case cases[] = {
        {SocketError::FromErrno(101, "Network is unreachable.").what(), ": ",
         "Socket Error # 101: Network is unreachable."},
        {SocketError::FromErrno(101, "Network is unreachable.").what(), " ",
         "Socket Error # 101 Network is unreachable."},
        {"Not all bytes sent.", ": ", "Not all bytes sent."},
        {"a\r\nb\r\nc", ": ", "a: b: c"},
        // A joint that holds a line break of its own is not taken apart again.
        {"a\r\n\r\nb", "\r\n-", "a\r\n-\r\n-b"},
        {"a\rb\nc", ": ", "a\rb\nc"},
        {"", ": ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OneLineError(c.text, c.joint), c.line) << c.text;
    }
}

}  // namespace
}  // namespace corvane::net
