// progress.h - the progress bar of a long job, on standard error when it is
// a terminal. A job is one or more passes over a file; the bar covers them
// all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class ProgressBar {
  public:
    // Shown only when standard error is a terminal and bShow.
    ProgressBar(std::string label, int nPasses, bool bShow = true);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Starts pass i, counted from 0.
    void pass(int i);
    // The share of the current pass done, from 0 to 1. Redraws when the
    // figure has changed, at most every 50 ms, and always at the end.
    void update(double fraction);
    // For a pass that tells nothing until it ends (the engine's field map):
    // the bar moves on by the time the pass is expected to take, more and
    // more slowly, never reaching its end. Until the next call.
    void expect(double seconds);
    // Clears the bar's line.
    void done();
    // Clears the bar and shows it no more: standard output is about to be
    // written to the same terminal.
    void hide();

  private:
    void draw(int nPercent, bool bForce);
    void stopTicker();
    void clearLine();

    std::string label_;
    int nPasses_;
    bool bShown_;
    int nPass_ = 0;
    int nLast_ = -1;
    std::chrono::steady_clock::time_point drawn_{};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread ticker_;
    bool bTicking_ = false;
};
