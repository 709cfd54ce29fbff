// dialogs.h - captures the support library's message boxes for a test and
// answers them.
#pragma once

#include "lib/ktsync/jumperrs.h"
#include "platform/testhooks.h"
#include "platform/win32.h"

#include <string>
#include <vector>

struct CapturedDialog {
    std::string text;
    std::string caption;
    UINT uType;
};

// While one exists, every message box is recorded and answered with
// `answer` (Ignore unless a test chooses otherwise).
class DialogCapture {
  public:
    DialogCapture() {
        state().boxes.clear();
        state().answer = IDIGNORE;
        platformTestSetMessageBoxHook(&DialogCapture::hook);
    }
    ~DialogCapture() { platformTestSetMessageBoxHook(nullptr); }
    DialogCapture(const DialogCapture&) = delete;
    DialogCapture& operator=(const DialogCapture&) = delete;

    void answerWith(int answer) { state().answer = answer; }
    const std::vector<CapturedDialog>& boxes() const { return state().boxes; }
    void clear() { state().boxes.clear(); }
    // The expression of each box, as "<expr>@<line>", in order.
    std::vector<std::string> expressions() const {
        std::vector<std::string> out;
        for (const CapturedDialog& b : state().boxes) {
            const size_t at = b.text.find("Expression  < ");
            const size_t end = b.text.find(" >  is FALSE", at);
            const size_t line = b.text.find("@ Line:  ");
            const size_t lineEnd = b.text.find('\r', line);
            if (at == std::string::npos || end == std::string::npos || line == std::string::npos)
                out.push_back(b.text);
            else
                out.push_back(b.text.substr(at + 14, end - at - 14) + "@" +
                              b.text.substr(line + 9, lineEnd - line - 9));
        }
        return out;
    }

    // The dialog text for a false expression without a message.
    static std::string expected(const std::string& expr, const std::string& path, int line) {
        return "Expression  < " + expr + " >  is FALSE\r\rin File:  " + path +
               "\r@ Line:  " + std::to_string(line) + "\r\rRetry breaks to the Debugger";
    }

  private:
    struct State {
        std::vector<CapturedDialog> boxes;
        int answer = IDIGNORE;
    };
    static State& state() {
        static State s;
        return s;
    }
    static int hook(const char* lpszText, const char* lpszCaption, UINT uType) {
        state().boxes.push_back({lpszText ? lpszText : "", lpszCaption ? lpszCaption : "", uType});
        return state().answer;
    }
};

// Runs f and returns the status it unwound to the guard with, or 0 when it
// returned normally.
template <class F> int32_t unwindStatus(F&& f) {
    try {
        f();
    } catch (const KtUnwind& unwind) {
        return unwind.lStatus;
    }
    return 0;
}
