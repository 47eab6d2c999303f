// shape_scan_reference.h - a plain encoder of one row of pixels into the
// shape row format, for the tests and fuzz targets to compare the library's
// encoder with.
//
// It reads one pixel at a time and shares nothing with the library's
// encoder, so that a fault in that cannot hide in the reference too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The encoder as a three-state machine that reads one pixel at a time.
// P is the first pixel not yet written, S the pending transparent count.
class ReferenceRow {
  public:
    ReferenceRow(std::vector<uint8_t> &out, const uint8_t *row, int32_t n, uint8_t t)
        : out_(out), row_(row), n_(n), t_(t) {}

    void Encode() {
        enum { LITERAL, RUN, SKIP } state;
        int32_t start = 0; // first pixel of the current literal, run or skip
        state = row_[0] == t_ ? SKIP : LITERAL;
        for (int32_t i = 1; i < n_; i++) {
            const uint8_t px = row_[i];
            switch (state) {
            case LITERAL:
                if (i == start + 1 && px == row_[start]) {
                    state = RUN;
                } else if (px == t_) {
                    Flush(i - 1, false);
                    state = SKIP;
                    start = i;
                } else if (px == row_[i - 1] && i + 1 < n_ && row_[i + 1] == px) {
                    Flush(i - 2, false);
                    state = RUN;
                    start = i - 1;
                }
                break;
            case RUN:
                if (px != row_[start]) {
                    Flush(i - 1, true);
                    state = px == t_ ? SKIP : LITERAL;
                    start = i;
                }
                break;
            case SKIP:
                if (px != t_) {
                    s_ = i - start;
                    state = LITERAL;
                    start = i;
                }
                break;
            }
        }
        if (state != SKIP) {
            Flush(n_ - 1, state == RUN);
        }
        out_.push_back(0);
    }

  private:
    // Writes the pending skip, then the pixels from P to last (inclusive).
    void Flush(int32_t last, bool run) {
        while (s_ > 0) {
            int32_t k = std::min(s_, 255);
            out_.push_back(1);
            out_.push_back(uint8_t(k));
            p_ += k;
            s_ -= k;
        }
        while (p_ <= last) {
            int32_t k = std::min(last - p_ + 1, 127);
            if (run) {
                out_.push_back(uint8_t(2 * k));
                out_.push_back(row_[p_]);
            } else {
                out_.push_back(uint8_t(2 * k + 1));
                out_.insert(out_.end(), row_ + p_, row_ + p_ + k);
            }
            p_ += k;
        }
    }

    std::vector<uint8_t> &out_;
    const uint8_t *row_;
    int32_t n_;
    uint8_t t_;
    int32_t p_ = 0;
    int32_t s_ = 0;
};
