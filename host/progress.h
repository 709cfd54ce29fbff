// progress.h - the progress bar convert shows on a terminal.
#pragma once

#include <chrono>
#include <string>

class ProgressBar {
  public:
    // Shown only when standard error is a terminal.
    explicit ProgressBar(std::string label);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws when the percentage has changed, at most every 50 ms, and
    // always at 100.
    void update(int nPercent);
    // Clears the bar's line.
    void done();

  private:
    std::string label_;
    bool bShown_;
    int nLast_ = -1;
    std::chrono::steady_clock::time_point drawn_{};
};
