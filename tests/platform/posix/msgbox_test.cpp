// The message box without a window system, and the debugger break.
#include "platform/win32.h"

#include <string>

#include <gtest/gtest.h>

TEST(MessageBox, WritesToStandardErrorAndAnswers) {
    ::testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "Assertion failed\r\nline 30", "LIB\\KTIO\\fsnew",
                                   MB_ABORTRETRYIGNORE | MB_ICONHAND);
    const int ok = MessageBoxA(nullptr, "text", "caption", MB_OK);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDIGNORE) << "the program goes on";
    EXPECT_EQ(ok, IDOK);
    EXPECT_NE(err.find("LIB\\KTIO\\fsnew"), std::string::npos) << err;
    EXPECT_NE(err.find("Assertion failed\nline 30"), std::string::npos) << err;
    EXPECT_NE(err.find("caption\ntext"), std::string::npos) << err;
}

TEST(MessageBox, DebugBreakWithoutDebuggerGoesOn) {
    DebugBreak(); // would stop the program with SIGTRAP if it trapped
    SUCCEED();
}
