// progress.cpp - a one-line bar redrawn in place with a carriage return.
#include "host/progress.h"

#include "host/output.h"
#include "platform/process.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Shows the progress of one or more passes as a single bar on standard error, written directly and
// not through the Output buffer. update draws a known fraction, while expect starts a thread that
// estimates the pass from the time gone by. That thread shares the pass number and the drawing
// state under mutex_. The methods therefore call stopTicker before they lock mutex_, because
// joining the thread with the lock held would deadlock.
constexpr int kBarWidth = 30;

void writeError(const std::string& s) {
    platformWrite(StdStream::Error, s.data(), s.size(), true);
}
} // namespace

ProgressBar::ProgressBar(std::string label, int nPasses, bool bShow)
    : label_(printableText(label)), nPasses_(std::max(nPasses, 1)),
      bShown_(bShow && platformIsTerminal(StdStream::Error)) {}

ProgressBar::~ProgressBar() {
    done();
}

void ProgressBar::pass(int i) {
    stopTicker();
    std::lock_guard<std::mutex> lock(mutex_);
    nPass_ = std::clamp(i, 0, nPasses_ - 1);
}

void ProgressBar::update(double fraction) {
    if (!bShown_)
        return;
    stopTicker();
    std::lock_guard<std::mutex> lock(mutex_);
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Each pass has an equal share: with 2 passes, half of pass 1 (the second) gives (1 + 0.5) *
    // 100 / 2 = 75.
    const int nPercent = static_cast<int>((nPass_ + fraction) * 100 / nPasses_);
    draw(nPercent, false);
}

void ProgressBar::expect(double seconds) {
    stopTicker();
    if (!bShown_)
        return;
    const auto start = std::chrono::steady_clock::now();
    // The floor keeps the division below away from zero.
    const double tau = std::max(seconds, 0.1);
    // Set before the thread starts, or its loop could end at once.
    bTicking_ = true;
    ticker_ = std::thread([this, start, tau] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (bTicking_) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Rises quickly, then ever more slowly: about 63% after the expected time, 86% after
            // twice that. The factor 0.99 below keeps a slow pass short of its end.
            const double fraction = 1 - std::exp(-elapsed / tau);
            draw(static_cast<int>((nPass_ + fraction * 0.99) * 100 / nPasses_), false);
            // Gives up the mutex while waiting, which lets stopTicker clear the flag. An early
            // wake merely draws sooner.
            wake_.wait_for(lock, std::chrono::milliseconds(100));
        }
    });
}

void ProgressBar::stopTicker() {
    if (!ticker_.joinable())
        return;
    {
        // With the lock held, the flag cannot change between the thread's test and its wait, so
        // the notification is not missed. The block ends before join, as the thread needs the
        // mutex to finish.
        std::lock_guard<std::mutex> lock(mutex_);
        bTicking_ = false;
    }
    wake_.notify_all();
    ticker_.join();
}

void ProgressBar::draw(int nPercent, bool bForce) {
    nPercent = std::clamp(nPercent, 0, 100);
    if (!bShown_ || (nPercent == nLast_ && !bForce))
        return;
    const auto now = std::chrono::steady_clock::now();
    // At most one redraw in 50 ms; the first draw and 100% are exempt.
    if (!bForce && nPercent < 100 && nLast_ >= 0 && now - drawn_ < std::chrono::milliseconds(50))
        return;
    drawn_ = now;
    nLast_ = nPercent;
    const int nFilled = nPercent * kBarWidth / 100;
    std::string bar(static_cast<size_t>(nFilled), '#');
    bar.append(static_cast<size_t>(kBarWidth - nFilled), '.');
    char szPercent[16];
    std::snprintf(szPercent, sizeof szPercent, "%3d%%", nPercent);
    writeError("\r" + label_ + " [" + bar + "] " + szPercent);
}

void ProgressBar::clearLine() {
    if (!bShown_ || nLast_ < 0)
        return;
    // Covers exactly what draw wrote: the label, " [" and "] " (4), the bar and "100%" (4).
    writeError("\r" + std::string(label_.size() + kBarWidth + 8, ' ') + "\r");
    // Lets the next draw appear at once and makes a second clearLine do nothing.
    nLast_ = -1;
}

void ProgressBar::done() {
    stopTicker();
    std::lock_guard<std::mutex> lock(mutex_);
    clearLine();
}

void ProgressBar::hide() {
    done();
    // done() has released the mutex by now; locking it before that call would deadlock, as
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    bShown_ = false;
}
