// progress.cpp - a one-line bar redrawn in place with a carriage return.
#include "host/progress.h"

#include "platform/process.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kBarWidth = 30;
}

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), bShown_(platformStderrIsTerminal()) {}

ProgressBar::~ProgressBar() {
    done();
}

void ProgressBar::update(int nPercent) {
    nPercent = std::clamp(nPercent, 0, 100);
    if (!bShown_ || nPercent == nLast_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (nPercent < 100 && nLast_ >= 0 && now - drawn_ < std::chrono::milliseconds(50))
        return;
    drawn_ = now;
    nLast_ = nPercent;
    const int nFilled = nPercent * kBarWidth / 100;
    std::string bar(static_cast<size_t>(nFilled), '#');
    bar.append(static_cast<size_t>(kBarWidth - nFilled), '.');
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), nPercent);
    std::fflush(stderr);
}

void ProgressBar::done() {
    if (!bShown_ || nLast_ < 0)
        return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + kBarWidth + 8, "");
    std::fflush(stderr);
    nLast_ = -1;
}
